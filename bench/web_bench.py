"""The web page in headless Chromium: the first frame after the start click,
the CPU of an idle page next to a blank page in the same browser, how soon
a register write reaches the chip in the worklet, and the size of what a
visitor downloads.

    python3 bench/web_bench.py WEB_BUILD [start|idle|latency|size ...]
"""

import gzip
import os
import statistics
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(HERE), 'tests', 'web'))
import browser  # noqa: E402
import web_test  # noqa: E402
from selenium.webdriver.common.actions.mouse_button import MouseButton  # noqa: E402

TICKS = os.sysconf('SC_CLK_TCK')


def tree_cpu_seconds(root_pid):
    """User and system time of the process and all its descendants."""
    parent, times = {}, {}
    for entry in os.listdir('/proc'):
        if not entry.isdigit():
            continue
        try:
            with open('/proc/%s/stat' % entry) as f:
                fields = f.read().rsplit(')', 1)[1].split()
        except OSError:
            continue
        parent[int(entry)] = int(fields[1])
        times[int(entry)] = (int(fields[11]) + int(fields[12])) / TICKS
    total, todo = 0.0, [root_pid]
    while todo:
        pid = todo.pop()
        total += times.get(pid, 0.0)
        todo.extend(p for p, pp in parent.items() if pp == pid)
    return total


def cpu_share(b, seconds):
    # The browser's own processes (browser.py starts it beside chromedriver).
    pid = b.process.pid
    before, t0 = tree_cpu_seconds(pid), time.monotonic()
    time.sleep(seconds)
    return (tree_cpu_seconds(pid) - before) / (time.monotonic() - t0)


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


def bench_idle(server, seconds=10):
    p = web_test.Page(server)
    try:
        p.start()
        # The start-up note dies away, the chip rests, the page lets the
        # audio device go.
        p.b.wait_for(lambda: p.state()['audio'] == 'suspended', 'the audio device to rest', timeout=30)
        page = cpu_share(p.b, seconds)
        p.b.driver.get('about:blank')
        time.sleep(1)
        blank = cpu_share(p.b, seconds)
    finally:
        p.close()
    print('idle: the editor waits for input, over %d s: %.2f %% of one core (the whole browser); '
          'the same browser on a blank page: %.2f %% (%.1f times)' %
          (seconds, 100 * page, 100 * blank, page / blank if blank > 0 else float('inf')))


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
