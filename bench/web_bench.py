"""The web page in headless Chromium: the first frame after the start click,
the CPU of an idle page next to a blank page in a second instance of the
same browser over the same time, how soon a register write reaches the
chip in the worklet, and the size of what a visitor downloads.

    python3 bench/web_bench.py WEB_BUILD [start|idle|latency|size ...]
"""

import gzip
import os
import re
import statistics
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(HERE), 'tests', 'web'))
import browser  # noqa: E402
import web_test  # noqa: E402
from selenium.webdriver.common.actions.mouse_button import MouseButton  # noqa: E402


def browser_threads(root_pid):
    """Every thread of the process and all its descendants: (pid, tid) ->
    (the process's kind, the thread's name, its time on a processor in ns).
    The kernel's schedstat counts nanoseconds, where the user and system
    times of /proc/PID/stat count hundredths of a second: an idle page
    costs a few of those in ten seconds."""
    parent, kinds = {}, {}
    for entry in os.listdir('/proc'):
        if not entry.isdigit():
            continue
        try:
            with open('/proc/%s/stat' % entry) as f:
                parent[int(entry)] = int(f.read().rsplit(')', 1)[1].split()[1])
        except OSError:
            continue
    todo = [root_pid]
    while todo:
        pid = todo.pop()
        try:
            with open('/proc/%d/cmdline' % pid) as f:
                command = f.read().replace('\0', ' ')
        except OSError:
            continue
        kinds[pid] = ' '.join(re.findall(r'--(?:type|utility-sub-type)=(\S+)', command)) or 'browser'
        todo.extend(p for p, pp in parent.items() if pp == pid)
    threads = {}
    for pid, kind in kinds.items():
        try:
            tids = os.listdir('/proc/%d/task' % pid)
        except OSError:
            continue
        for tid in tids:
            try:
                with open('/proc/%d/task/%s/schedstat' % (pid, tid)) as f:
                    ns = int(f.read().split()[0])
                with open('/proc/%d/task/%s/comm' % (pid, tid)) as f:
                    name = f.read().strip()
            except OSError:
                continue
            threads[(pid, int(tid))] = (kind, name, ns)
    return threads


def cpu_shares(browsers, seconds):
    """The share of one core each browser's own processes take over the same
    seconds (browser.py starts each beside its chromedriver), by kind of
    process, and how many of their threads ended meanwhile (their last
    moments are not counted)."""
    before, t0 = [browser_threads(b.process.pid) for b in browsers], time.monotonic()
    time.sleep(seconds)
    after = [browser_threads(b.process.pid) for b in browsers]
    elapsed = time.monotonic() - t0
    shares = []
    for was, now in zip(before, after):
        by_kind = {}
        for key, (kind, _, ns) in now.items():
            by_kind[kind] = by_kind.get(kind, 0) + (ns - was.get(key, (kind, '', 0))[2]) / 1e9 / elapsed
        shares.append((by_kind, sum(1 for key in was if key not in now)))
    return shares


def spread(values, unit='%'):
    return 'median %.3f %s (%.3f to %.3f)' % (statistics.median(values), unit, min(values), max(values))


def bench_start(server, runs=5):
    times = []
    for _ in range(runs):
        p = web_test.Page(server)
        try:
            p.start()
            times.append(p.state()['firstFrameMs'])
        finally:
            p.close()
    print('first frame after the start click: median %.0f ms, best %.0f, worst %.0f (%d fresh pages)' %
          (statistics.median(times), min(times), max(times), runs))


def bench_idle(server, rounds=3, windows=5, seconds=30):
    """The idle page beside a blank page: in each round two fresh browsers
    of the same Chromium started together, one on the page (started, its
    start-up note died away, the audio device let go), one on about:blank,
    both measured over the same windows of seconds from then on, so that
    the machine's load and a fresh browser's own start-up work fall on both
    alike. A fresh browser works in bursts for a minute or two, on a blank
    page too: the windows are reported one by one, the later ones being
    what an idle page costs for as long as it is left."""
    pages = [[] for _ in range(windows)]
    blanks = [[] for _ in range(windows)]
    ended, kinds, settled = 0, {}, 0
    for _ in range(rounds):
        blank = browser.Browser(width=1000, height=800)
        try:
            p = web_test.Page(server)
        except BaseException:
            blank.close()
            raise
        try:
            blank.driver.get('about:blank')
            p.start()
            p.b.wait_for(lambda: p.state()['audio'] == 'suspended', 'the audio device to rest', timeout=30)
            for w in range(windows):
                (page, page_ended), (empty, blank_ended) = cpu_shares([p.b, blank], seconds)
                pages[w].append(100 * sum(page.values()))
                blanks[w].append(100 * sum(empty.values()))
                ended += page_ended + blank_ended
                if w < windows // 2:
                    continue
                settled += 1
                for kind in set(page) | set(empty):
                    k = kinds.setdefault(kind, [0.0, 0.0])
                    k[0] += 100 * page.get(kind, 0)
                    k[1] += 100 * empty.get(kind, 0)
        finally:
            p.close()
            blank.close()
    print('idle: the editor waits for input, the chip rests; the whole browser beside a blank page in another '
          'instance of it, over the same %d s windows from the audio device\'s rest on (%d rounds; %% of one '
          'core, median and range):' % (seconds, rounds))
    for w in range(windows):
        print('  %3d to %3d s: the page %s, blank %s; %.2f times' %
              (w * seconds, (w + 1) * seconds, spread(pages[w]), spread(blanks[w]),
               sum(pages[w]) / sum(blanks[w]) if sum(blanks[w]) > 0 else float('inf')))
    late = windows // 2
    page_late = sum(sum(v) for v in pages[late:])
    blank_late = sum(sum(v) for v in blanks[late:])
    print('  from %d s on: %.2f times; in all: %.2f times' %
          (late * seconds, page_late / blank_late, sum(map(sum, pages)) / sum(map(sum, blanks))))
    for kind, (page, empty) in sorted(kinds.items(), key=lambda k: -k[1][0]):
        print('    %-40s page %.3f %%, blank %.3f %% (means from %d s on)' %
              (kind, page / settled, empty / settled, late * seconds))
    if ended:
        print('  (%d threads ended during the measurements; their last moments are not counted)' % ended)


def bench_latency(server, plays=10):
    p = web_test.Page(server)
    try:
        p.start()
        for _ in range(plays):
            p.pointer(110, 155, MouseButton.LEFT)  # Play Fx
            time.sleep(0.2)
        got = p.b.js_async('window.sfxedPage.latency()')
        # A play after the page has let the audio device go.
        p.b.wait_for(lambda: p.state()['audio'] == 'suspended', 'the audio device to rest', timeout=30)
        p.pointer(110, 155, MouseButton.LEFT)
        p.b.wait_for(lambda: p.state()['resumeMs'] >= 0, 'the audio device again')
        resume = p.state()['resumeMs']
    finally:
        p.close()
    waits = [r['applied'] - r['posted'] for r in got['applyFrames'] if r.get('posted') is not None]
    print('last register write of a batch (the frame the context had rendered when it was posted) to the '
          'quantum that starts with it: mean %.0f, worst %d frames over %d batches '
          '(render quantum 128 frames at %d Hz)' %
          (statistics.mean(waits), max(waits), len(waits), got['rate']))
    print("the context's output queue: baseLatency %d frames, outputLatency %d frames" %
          (got['baseLatencyFrames'], got['outputLatencyFrames']))
    print('the first play after the audio device was let go waits for it: %.0f ms' % resume)


def bench_size(folder):
    total = packed = 0
    rows = []
    for name in sorted(os.listdir(folder)):
        path = os.path.join(folder, name)
        if name.startswith('.') or not os.path.isfile(path):
            continue
        data = open(path, 'rb').read()
        z = len(gzip.compress(data, 9))
        rows.append('  %-16s %8d bytes, %7d gzipped' % (name, len(data), z))
        total += len(data)
        packed += z
    print('downloaded files: %d bytes, %d gzipped' % (total, packed))
    print('\n'.join(rows))


def main():
    if len(sys.argv) < 2:
        print(__doc__.strip().splitlines()[-1].strip(), file=sys.stderr)
        return 2
    folder = os.path.abspath(sys.argv[1])
    which = sys.argv[2:] or ['start', 'idle', 'latency', 'size']
    why = browser.available()
    if why and which != ['size']:
        print('web bench skipped: ' + why)
        return 77
    server = browser.Server(folder)
    try:
        for w in which:
            {'start': lambda: bench_start(server), 'idle': lambda: bench_idle(server),
             'latency': lambda: bench_latency(server), 'size': lambda: bench_size(folder)}[w]()
    finally:
        server.close()
    return 0


if __name__ == '__main__':
    sys.exit(main())
