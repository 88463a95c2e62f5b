"""The web page in a real headless Chromium, against the headless machine of
sfxtool: the same start and the same user actions leave the same screen and
the same bank bytes; the worklet plays the chip; the drive lasts; share
links carry a bank exactly; bad links and broken files change nothing.

    python3 tests/web/web_test.py WEB_BUILD HOST_BUILD
"""

import base64
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest
import urllib.parse
import zlib

import numpy as np
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.actions.action_builder import ActionBuilder
from selenium.webdriver.common.actions.mouse_button import MouseButton
from selenium.webdriver.common.keys import Keys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import browser  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(os.path.dirname(HERE))
WEB_BUILD = HOST_BUILD = ''
SFXTOOL = ''

# The corner pixel: the pointer's tip there covers one pixel, which is
# black in the pointer and on the screen, so the canvas and a screenshot
# of the screen memory agree everywhere.
CORNER = (639, 479)

# The script's key names as the keyboard gives them.
KEY_NAMES = {
    'enter': Keys.ENTER, 'esc': Keys.ESCAPE, 'backspace': Keys.BACKSPACE, 'tab': Keys.TAB, 'space': ' ',
    'up': Keys.ARROW_UP, 'down': Keys.ARROW_DOWN, 'left': Keys.ARROW_LEFT, 'right': Keys.ARROW_RIGHT,
    'home': Keys.HOME, 'end': Keys.END, 'pgup': Keys.PAGE_UP, 'pgdn': Keys.PAGE_DOWN,
    'ins': Keys.INSERT, 'del': Keys.DELETE,
}


def headless_run(directory, script=None, tail=None):
    """sfxtool run in the directory; the screenshot at its end as RGBA bytes
    decoded by the browser later: returns the PNG's bytes."""
    folder = tempfile.mkdtemp(prefix='sfxed-shot-')
    try:
        shot = os.path.join(folder, 'end.png')
        command = [SFXTOOL, 'run', '--dir', directory, '--screenshot', shot]
        if script:
            command += ['--script', script]
        if tail:
            command += [tail]
        subprocess.run(command, check=True, capture_output=True)
        with open(shot, 'rb') as f:
            return f.read()
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def share_fragment(name, data):
    packer = zlib.compressobj(9, zlib.DEFLATED, -15)
    packed = packer.compress(data) + packer.flush()
    return '#bank=' + name + ':' + base64.urlsafe_b64encode(packed).decode().rstrip('=')


def bytes_of_link(link):
    body = link.split('#bank=', 1)[1]
    name, data = body.split(':', 1)
    packed = base64.urlsafe_b64decode(data + '=' * (-len(data) % 4))
    return name, zlib.decompress(packed, -15)


def fundamental_hz(x, rate):
    """The first autocorrelation peak that reaches nine tenths of the
    highest one, refined by a parabola (as tests/export_test.cpp)."""
    x = x - np.mean(x)
    min_lag, max_lag = rate // 4000, rate // 40
    n = len(x) - max_lag - 1
    a = x[:n]
    r = np.zeros(max_lag + 2)
    for lag in range(min_lag, max_lag + 2):
        b = x[lag:lag + n]
        r[lag] = np.dot(a, b) / np.sqrt(np.dot(a, a) * np.dot(b, b))
    best = r[min_lag:].max()
    for lag in range(min_lag + 1, max_lag + 1):
        if r[lag] < 0.9 * best or r[lag] < r[lag - 1] or r[lag] < r[lag + 1]:
            continue
        d = r[lag - 1] - 2 * r[lag] + r[lag + 1]
        shift = 0.5 * (r[lag - 1] - r[lag + 1]) / d if d else 0
        return rate / (lag + shift)
    return 0


def heat_colours(v):
    """The colours of sfxtool plot's spectrograms at levels v (0 the floor,
    1 the loudest): black through purple, red and orange to pale yellow,
    straight between these, as 0 to 255 RGB."""
    at = [0, 0.35, 0.6, 0.8, 1]
    rgb = [(0, 0, 0), (0.35, 0, 0.47), (0.86, 0.12, 0.12), (1, 0.63, 0), (1, 1, 0.7)]
    return np.stack([np.interp(v, at, [c[i] for c in rgb]) for i in range(3)], axis=-1) * 255


class Page:
    """The page in a browser of its own (a fresh profile unless given)."""

    def __init__(self, server, profile=None, query='', fragment=''):
        self.b = browser.Browser(width=1000, height=800, profile=profile)
        self.server = server
        self.open(query, fragment)

    def open(self, query='', fragment=''):
        # A new load of the page each time, not a change of its fragment.
        self.b.driver.get('about:blank')
        self.b.driver.get(self.server.url + query + fragment)
        self.b.wait_for(lambda: (self.b.state() or {}).get('overlay', '').startswith('Click'), 'the start overlay')

    def close(self):
        self.b.close()

    def state(self):
        return self.b.state()

    def viewport_point(self, x, y):
        """A whole CSS pixel of the viewport that falls on screen pixel (x, y)."""
        r = self.b.js('const r = document.getElementById("screen").getBoundingClientRect();'
                      'return [r.left, r.top, r.width, r.height];')
        left, top, width, height = r

        def place(v, origin, size, count):
            for p in range(int(origin + v * size / count) - 1, int(origin + (v + 1) * size / count) + 2):
                if int((p - origin) * count // size) == v and p >= origin:
                    return p
            raise AssertionError('no viewport pixel for %d' % v)
        return place(x, left, width, 640), place(y, top, height, 480)

    def start(self, at=CORNER):
        before = self.state()['inputWaits']
        vx, vy = self.viewport_point(*at)
        actions = ActionBuilder(self.b.driver)
        actions.pointer_action.move_to_location(vx, vy).click()
        actions.perform()
        self.b.wait_for(lambda: self.state()['running'] and self.state()['framesShown'] > 0, 'the first frame')
        self.settle(before)

    def settle(self, before=None):
        """Waits until the editor has taken every event and polls for more."""
        if before is None:
            before = self.state()['inputWaits']

        # Idle: nothing queued, and the program waits for input again (an
        # idle page's waits are long, so their count alone says little).
        def idle():
            s = self.state()
            # (A page of before waitingForInput: three waits more.)
            waiting = s.get('waitingForInput', s['inputWaits'] >= before + 3)
            return (not s['running']) or (s['queued'] == 0 and waiting and s['inputWaits'] >= before + 1)
        self.b.wait_for(idle, 'the editor to take the input')
        time.sleep(0.05)

    def pointer(self, x, y, press=None):
        vx, vy = self.viewport_point(x, y)
        actions = ActionBuilder(self.b.driver)
        actions.pointer_action.move_to_location(vx, vy)
        if press is not None:
            actions.pointer_action.pointer_down(press).pointer_up(press)
        before = self.state()['inputWaits']
        actions.perform()
        self.settle(before)

    def keys(self, *keys):
        for k in keys:
            before = self.state()['inputWaits']
            ActionChains(self.b.driver).send_keys(k).perform()
            self.settle(before)

    def play(self, script_path):
        """The actions of an sfxtool script, through the browser's input."""
        with open(script_path) as f:
            lines = f.read().splitlines()
        for raw in lines:
            line = raw.strip()
            if not line or line.startswith('#'):
                continue
            word, _, rest = line.partition(' ')
            args = rest.split()
            if word == 'click':
                button = MouseButton.RIGHT if args[2:] == ['right'] else MouseButton.LEFT
                self.pointer(int(args[0]), int(args[1]), button)
            elif word == 'move':
                self.pointer(int(args[0]), int(args[1]))
            elif word == 'key':
                self.keys(*[KEY_NAMES.get(a.lower(), a) for a in args])
            elif word == 'type':
                self.keys(*rest)
            else:
                raise AssertionError('the web test does not play "%s"' % word)

    def canvas_matches_png(self, png):
        """'' when the canvas shows exactly the picture of the PNG (decoded
        by the browser), else where it first differs."""
        return self.b.js_async('''(async () => {
            const bytes = Uint8Array.from(atob(arguments[0]), c => c.charCodeAt(0));
            const image = await createImageBitmap(new Blob([bytes], {type: 'image/png'}));
            const c = new OffscreenCanvas(640, 480);
            const g = c.getContext('2d');
            g.drawImage(image, 0, 0);
            const want = g.getImageData(0, 0, 640, 480).data;
            const have = document.getElementById('screen').getContext('2d').getImageData(0, 0, 640, 480).data;
            if (image.width !== 640 || image.height !== 480) return 'the PNG is ' + image.width + 'x' + image.height;
            let differ = 0, first = '';
            for (let i = 0; i < want.length; i += 4)
                if (want[i] !== have[i] || want[i + 1] !== have[i + 1] || want[i + 2] !== have[i + 2]) {
                    if (!differ) first = 'pixel (' + (i / 4 % 640) + ', ' + Math.floor(i / 4 / 640) + ') is ' +
                        [have[i], have[i + 1], have[i + 2]] + ', not ' + [want[i], want[i + 1], want[i + 2]];
                    differ++;
                }
            return differ ? differ + ' pixels differ, the first ' + first : '';
        })()''', base64.b64encode(png).decode())

    def drive(self):
        files = self.b.js_async('window.sfxedPage.driveFiles()')
        self.assertNoError(files)
        return {name: bytes(v) for name, v in files.items()}

    @staticmethod
    def assertNoError(value):
        if isinstance(value, dict) and 'error' in value:
            raise AssertionError('the page says: ' + value['error'])

    def upload(self, name, data):
        self.b.js_async('window.sfxedPage.upload(arguments[0], arguments[1])', name, list(data))


class WebPage(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.server = browser.Server(WEB_BUILD)

    @classmethod
    def tearDownClass(cls):
        cls.server.close()

    def setUp(self):
        self.pages = []
        self.dir = tempfile.mkdtemp(prefix='sfxed-web-')

    def tearDown(self):
        for p in self.pages:
            p.close()
        shutil.rmtree(self.dir, ignore_errors=True)

    def page(self, **kw):
        p = Page(self.server, **kw)
        self.pages.append(p)
        return p

    def bank(self, name):
        with open(os.path.join(SOURCE, 'tests', 'golden', 'banks', name), 'rb') as f:
            return f.read()

    def test_start_shows_the_headless_start_screen(self):
        p = self.page()
        p.start()
        self.assertEqual(p.canvas_matches_png(headless_run(self.dir)), '')

    def test_user_actions_leave_the_headless_screen_and_bank(self):
        script = os.path.join(HERE, 'session.txt')
        p = self.page()
        p.start()
        p.play(script)
        want_png = headless_run(self.dir, script)
        self.assertEqual(p.canvas_matches_png(want_png), '')
        want_files = {}
        for n in os.listdir(self.dir):
            with open(os.path.join(self.dir, n), 'rb') as f:
                want_files[n] = f.read()
        self.assertEqual(sorted(want_files), ['WEB1.SFX'])
        self.assertEqual(p.drive(), want_files)

    def test_play_fx_gives_the_default_tone(self):
        # The name in any case, as SFXED_OPL takes it.
        for emulator in ('nuked', 'MAME', 'Woody'):
            with self.subTest(emulator=emulator):
                p = self.page(query='?opl=' + emulator)
                self.assertEqual(p.state()['emulator'], emulator.lower())
                p.start()
                time.sleep(1.2)  # the start-up's sound dies away
                p.pointer(110, 155, MouseButton.LEFT)  # Play Fx
                time.sleep(0.6)
                got = p.b.js_async('window.sfxedPage.lastSecond()')
                rate = got['rate']
                samples = np.array([got['samples'][str(i)] if isinstance(got['samples'], dict) else v
                                    for i, v in enumerate(got['samples'])], dtype=float)
                loud = np.abs(samples) > 0.01
                self.assertTrue(loud.any(), 'the worklet played nothing')
                first = int(np.argmax(loud))
                window = samples[first + rate // 20:first + rate // 20 + rate // 5]
                self.assertGreater(len(window), rate // 10)
                pitch = fundamental_hz(window, rate)
                want = 768.0 * 49716 / (1 << 15) * 0.5
                self.assertLess(abs(pitch - want) / want, 0.01, '%.1f Hz at %d Hz' % (pitch, rate))
                p.close()
                self.pages.remove(p)

    def test_an_unknown_emulator_is_named_beside_what_a_link_brought(self):
        varied = self.bank('VARIED.SFX')
        warning = 'Unknown OPL emulator "opl3" in ?opl= (nuked, mame or woody); using nuked.'
        p = self.page(query='?opl=opl3')
        self.assertEqual(p.state()['message'], warning)
        for fragment, said in [(share_fragment('VARIED.SFX', varied), 'VARIED.SFX from the link is in the drive.'),
                               ('#bank=VARIED.SFX', 'This share link is damaged (it has no bank in it): nothing was changed.')]:
            with self.subTest(said=said):
                p.open(query='?opl=opl3', fragment=fragment)
                self.assertEqual((p.state()['message'], p.state()['emulator']), (said + ' ' + warning, 'nuked'))

    def test_a_saved_bank_is_in_the_drive_after_a_reload(self):
        p = self.page()
        p.start()
        p.pointer(120, 5, MouseButton.LEFT)  # Save As
        p.keys(*'keep')
        p.keys(Keys.ENTER)
        saved = p.drive()
        self.assertEqual(sorted(saved), ['KEEP.SFX'])
        p.open()
        self.assertEqual(p.drive(), saved)
        p.start()
        p.pointer(10, 5, MouseButton.LEFT)  # Open lists it
        with open(os.path.join(self.dir, 'KEEP.SFX'), 'wb') as f:
            f.write(saved['KEEP.SFX'])
        script = os.path.join(self.dir, 'open.txt')
        with open(script, 'w') as f:
            f.write('click 10 5\nmove 639 479\n')
        p.pointer(*CORNER)
        self.assertEqual(p.canvas_matches_png(headless_run(self.dir, script)), '')

    def test_two_tabs_keep_each_others_banks(self):
        # Both tabs hold the drive as it was when they opened; a save in one
        # leaves in the storage what the other saved meanwhile, the old and
        # the new version of a bank the other replaced alike.
        p = self.page()
        varied = self.bank('VARIED.SFX')
        p.upload('OLD.SFX', varied)
        d = p.b.driver
        first = d.current_window_handle
        d.switch_to.new_window('tab')
        p.open()
        d.switch_to.window(first)
        p.open()
        p.start()
        p.pointer(120, 5, MouseButton.LEFT)  # Save As
        p.keys(*'alpha')
        p.keys(Keys.ENTER)
        alpha = p.drive()['ALPHA.SFX']
        self.assertNotEqual(alpha, varied)
        p.b.js('window.confirm = () => true;')
        p.upload('OLD.SFX', alpha)
        d.switch_to.window(d.window_handles[1])
        p.start()
        p.pointer(120, 5, MouseButton.LEFT)  # Save As
        p.keys(*'beta')
        p.keys(Keys.ENTER)
        p.open()
        self.assertEqual(p.drive(), {'ALPHA.SFX': alpha, 'BETA.SFX': alpha, 'OLD.SFX': alpha})

    def test_a_share_link_carries_a_bank_exactly(self):
        varied = self.bank('VARIED.SFX')
        p = self.page(fragment=share_fragment('VARIED.SFX', varied))
        self.assertEqual(p.drive(), {'VARIED.SFX': varied})
        self.assertEqual(p.state()['overlay'], 'Click to start on VARIED.SFX')
        p.start()
        # The editor started on it, as sfxtool run with the same tail.
        with open(os.path.join(self.dir, 'VARIED.SFX'), 'wb') as f:
            f.write(varied)
        self.assertEqual(p.canvas_matches_png(headless_run(self.dir, tail='VARIED.SFX')), '')
        self.assertEqual(p.state()['title'], 'sfxed - VARIED.SFX')
        link = p.b.js_async('window.sfxedPage.shareLink()')
        name, data = bytes_of_link(link)
        self.assertEqual((name, data), ('VARIED.SFX', varied))
        # And back through a second browser.
        q = self.page(fragment='#' + link.split('#', 1)[1])
        self.assertEqual(q.drive(), {'VARIED.SFX': varied})
        # The link is not taken again on a reload.
        self.assertNotIn('#', q.b.driver.current_url)

    def test_a_link_takes_every_name_the_drive_can_give_a_bank(self):
        # Share names the link after the bank (encodeURIComponent); each
        # character DOS allows in a name comes through.
        varied = self.bank('VARIED.SFX')
        p = self.page()
        drive = {}
        for name in ('A`B.SFX', "!#$%&'().SFX", '-@^_`{}~.SFX', 'low.sfx'):
            with self.subTest(name=name):
                p.open(fragment=share_fragment(urllib.parse.quote(name, safe=''), varied))
                drive[name.upper()] = varied
                self.assertEqual(p.state()['overlay'], 'Click to start on ' + name.upper())
                self.assertEqual(p.drive(), drive)

    def test_a_bad_link_or_a_broken_file_changes_nothing(self):
        varied = self.bank('VARIED.SFX')
        good = share_fragment('VARIED.SFX', varied)
        bad = {
            'cut data': good[:-12],
            'changed data': good[:-6] + ('A' if good[-6] != 'A' else 'B') + good[-5:],
            'no data': '#bank=VARIED.SFX',
            'not base64': '#bank=VARIED.SFX:%%%',
            'a path as the name': share_fragment('..%2FX.SFX', varied),
            'too few lines': share_fragment('SHORT.SFX', b'&H00\r\n' * 3),
            # 22 KB of link, 16 MB of lines
            'data inflating to megabytes': share_fragment('HUGE.SFX', b'\r\n' * (8 << 20)),
        }
        p = self.page()
        for what, fragment in bad.items():
            with self.subTest(what):
                p.open(fragment=fragment)
                s = p.state()
                self.assertIn('This share link is damaged', s['message'])
                self.assertEqual(s['overlay'], 'Click to start')
                self.assertEqual(p.drive(), {})
        p.upload('BROKEN.SFX', b'&H00&H01\r\n' * 3)
        self.assertIn('BROKEN.SFX is not put into the drive: it has 3 of the 26 lines of a bank',
                      p.state()['message'])
        self.assertEqual(p.drive(), {})
        p.upload('GOOD.SFX', varied)
        self.assertEqual(p.drive(), {'GOOD.SFX': varied})
        # Put into the address of the running editor, a damaged link says
        # so and leaves the editor as it is (no reload, nothing asked).
        p.start()
        p.b.js('window.asked = 0; window.confirm = () => { window.asked++; return true; };')
        for what in ('cut data', 'data inflating to megabytes'):
            with self.subTest('into the running editor: ' + what):
                # (The message of the case before is cleared first.)
                p.b.js('document.getElementById("message").textContent = ""; location.hash = arguments[0];', bad[what])
                p.b.wait_for(lambda: 'This share link is damaged' in p.state()['message'], 'the message')
                self.assertTrue(p.state()['running'])
                self.assertEqual(p.b.js('return window.asked'), 0)
                self.assertNotIn('#', p.b.driver.current_url)
                self.assertEqual(p.drive(), {'GOOD.SFX': varied})

    def test_files_dropped_together_are_each_taken_or_refused(self):
        varied = self.bank('VARIED.SFX')
        short = b'&H00\r\n' * 3
        other = varied.replace(b'&H', b'&h', 1)
        cases = [
            # (files dropped, replace agreed, the drive after, the message)
            ([('ONE.SFX', varied), ('BAD.SFX', short), ('TWO.SFX', varied)], True,
             {'ONE.SFX': varied, 'TWO.SFX': varied},
             'ONE.SFX, TWO.SFX are in the drive: Open lists them. '
             'BAD.SFX is not put into the drive: it has 3 of the 26 lines of a bank.'),
            ([('one.sfx', other), ('THREE.SFX', varied)], False,
             {'ONE.SFX': varied, 'TWO.SFX': varied, 'THREE.SFX': varied},
             'THREE.SFX is in the drive: Open lists it. ONE.SFX stays as before.'),
            # A folder is dropped as a file whose reading fails.
            ([('Banks', b''), ('FOUR.SFX', varied)], True,
             {'ONE.SFX': varied, 'TWO.SFX': varied, 'THREE.SFX': varied, 'FOUR.SFX': varied},
             'FOUR.SFX is in the drive: Open lists it. '
             'Banks is not put into the drive: it cannot be read (a folder is not a bank).'),
        ]
        p = self.page()
        p.b.js('''
            const read = Blob.prototype.arrayBuffer;
            File.prototype.arrayBuffer = function () {
                if (this.name !== 'Banks') return read.call(this);
                return Promise.reject(new DOMException('A requested file or directory could not be found', 'NotFoundError'));
            };''')
        for files, agree, drive, message in cases:
            with self.subTest(files=[f[0] for f in files]):
                p.b.js('''
                    window.confirm = () => arguments[1];
                    const dt = new DataTransfer();
                    for (const [name, bytes] of arguments[0]) dt.items.add(new File([Uint8Array.from(bytes)], name));
                    document.dispatchEvent(new DragEvent('drop', {dataTransfer: dt, cancelable: true}));
                ''', [[n, list(b)] for n, b in files], agree)
                p.b.wait_for(lambda: p.state()['message'] == message, 'the message ' + repr(message))
                self.assertEqual(p.drive(), drive)

    def test_an_upload_takes_only_names_the_editor_can_list(self):
        # A name of more than 255 bytes in UTF-8 is cut short where the
        # program reads the folder, so Open would never list the file.
        varied = self.bank('VARIED.SFX')
        p = self.page()
        drive = {}
        # Each name that is taken is named with the DOS alias Open lists.
        for name, taken in [('b' * 251 + '.sfx', 'BBBBBB~1.SFX'), ('\u00e9' * 125 + '.sfx', '______~1.SFX'),
                            ('\u00e9' * 126 + '.sfx', None), ('\U0001f3b5' * 64 + '.sfx', None), ('', None)]:
            with self.subTest(name=name[:8], bytes=len(name.encode())):
                p.upload(name, varied)
                if taken:
                    drive[name] = varied
                    self.assertEqual(p.state()['message'], name + ' (as ' + taken + ') is in the drive: Open lists it.')
                else:
                    self.assertEqual(p.state()['message'],
                                     name + ' is not put into the drive: the name is empty or too long.')
                self.assertEqual(p.drive(), drive)

    def test_an_upload_replaces_only_the_file_the_drive_calls_the_same(self):
        # The drive is blind to the case of a to z only, as DOS: a name that
        # only Unicode's case rules make the same is another file.
        varied = self.bank('VARIED.SFX')
        other = varied.replace(b'&H', b'&h', 1)
        p = self.page()
        p.b.js('window.confirm = () => true;')
        drive = {}
        for first, second, replaced in [('stra\u00dfe.sfx', 'STRASSE.SFX', False),
                                        ('\u00e9t\u00e9.sfx', '\u00c9T\u00c9.SFX', False),
                                        ('Mixed.Sfx', 'mIXED.sFX', True)]:
            with self.subTest(first=first, second=second):
                p.upload(first, varied)
                p.upload(second, other)
                drive[first] = other if replaced else varied
                if not replaced:
                    drive[second] = other
                self.assertEqual(p.drive(), drive)

    def test_quick_clicks_leave_no_backlog(self):
        # 20 clicks in a second on the right arrow of Modulator Attack, then
        # Esc: the editor ends within a second, having seen at most one press
        # it had not read yet at any time, not all 20 one after another.
        p = self.page()
        p.start()
        vx, vy = p.viewport_point(420, 270)
        actions = ActionBuilder(p.b.driver)
        actions.pointer_action.move_to_location(vx, vy)
        for _ in range(20):
            actions.pointer_action.pointer_down(MouseButton.LEFT).pause(0.02)
            actions.pointer_action.pointer_up(MouseButton.LEFT).pause(0.03)
        actions.perform()
        ActionChains(p.b.driver).send_keys(Keys.ESCAPE).perform()
        pressed = time.monotonic()
        p.b.wait_for(lambda: not p.state()['running'], 'the end')
        took = time.monotonic() - pressed
        print('Esc after 20 quick clicks: the editor ended in %.2f s' % took, file=sys.stderr)
        self.assertLess(took, 1.0)

    def test_the_pointer_moves_during_the_repeat_pause(self):
        # After a click on an arrow the editor only reads the time of day
        # for 0.15 s; the arrow on the canvas follows the mouse meanwhile
        # (where the mouse goes, the tip's pixel (x + 1, y + 5) turns white).
        p = self.page()
        p.start()
        far = (150, 440)  # the grey of the left panel
        fx, fy = p.viewport_point(*far)
        white = p.b.js('''
            const c = document.getElementById('screen'), g = c.getContext('2d');
            const [x, y, vx] = [arguments[0], arguments[1], arguments[2]];
            const isWhite = () => {
                const d = g.getImageData(x + 1, y + 5, 1, 1).data;
                return d[0] === 255 && d[1] === 255 && d[2] === 255;
            };
            const w = {moved: 0, shown: 0};
            window.pointerWatch = w;
            c.addEventListener('pointermove', e => {
                if (w.moved || Math.abs(e.clientX - vx) > 1) return;
                w.moved = performance.now();
                const look = () => {
                    if (isWhite()) w.shown = performance.now();
                    else if (performance.now() - w.moved < 2000) requestAnimationFrame(look);
                };
                look();
            });
            return isWhite();''', far[0], far[1], fx)
        self.assertFalse(white, 'the tip pixel is white before the pointer is there')
        vx, vy = p.viewport_point(420, 270)  # the right arrow of Modulator Attack
        actions = ActionBuilder(p.b.driver)
        actions.pointer_action.move_to_location(vx, vy).pointer_down(MouseButton.LEFT)
        actions.pointer_action.pointer_up(MouseButton.LEFT).pause(0.02).move_to_location(fx, fy)
        actions.perform()
        p.b.wait_for(lambda: p.b.js('return window.pointerWatch.shown'), 'the pointer at its new place')
        w = p.b.js('return window.pointerWatch')
        took = (w['shown'] - w['moved']) / 1000
        print('the pointer followed the mouse in %.3f s during the pause' % took, file=sys.stderr)
        self.assertLess(took, 0.1)

    def test_esc_ends_the_editor_and_it_starts_again(self):
        p = self.page()
        p.start()
        p.keys(Keys.ESCAPE)
        p.b.wait_for(lambda: not p.state()['running'], 'the end')
        self.assertEqual(p.state()['overlay'], 'The editor has ended.\nClick to start again.')
        p.b.wait_for(lambda: p.state()['loaded'], 'the next instance')
        p.start()
        self.assertEqual(p.canvas_matches_png(headless_run(self.dir)), '')

    # ------------------------------------------------ nothing lost, undo

    def edit_script(self, *lines):
        script = os.path.join(self.dir, 'edit.txt')
        with open(script, 'w') as f:
            f.write('\n'.join(lines) + '\n')
        return script

    def saved_by_headless(self, *clicks):
        """The bank sfxtool run leaves after the clicks and a Save As."""
        folder = tempfile.mkdtemp(prefix='sfxed-saved-')
        try:
            headless_run(folder, self.edit_script(*(list(clicks) + ['click 120 5', 'type edited', 'key Enter'])))
            with open(os.path.join(folder, 'EDITED.SFX'), 'rb') as f:
                return f.read()
        finally:
            shutil.rmtree(folder, ignore_errors=True)

    def bank_text(self, p):
        return p.b.js('return window.sfxedPage.bankText()').encode()

    def asks_before_leaving(self, p):
        """Whether the page would ask before it is left: its beforeunload
        handler (chromedriver answers the browser's prompt itself)."""
        return p.b.js("const e = new Event('beforeunload', {cancelable: true}); window.dispatchEvent(e);"
                      "return e.defaultPrevented;")

    def test_an_edit_then_a_reload_meets_the_prompt(self):
        p = self.page()
        p.start()
        self.assertFalse(self.asks_before_leaving(p))
        p.pointer(420, 270, MouseButton.LEFT)  # Modulator Attack up
        self.assertTrue(self.asks_before_leaving(p))
        # Saved, the bank leaves without a word; edited again, it asks.
        p.pointer(120, 5, MouseButton.LEFT)
        p.keys(*'kept')
        p.keys(Keys.ENTER)
        self.assertFalse(self.asks_before_leaving(p))
        p.pointer(420, 270, MouseButton.LEFT)
        self.assertTrue(self.asks_before_leaving(p))
        # Ended by Esc, the edit is still there to lose.
        p.keys(Keys.ESCAPE)
        p.b.wait_for(lambda: not p.state()['running'], 'the end')
        self.assertTrue(self.asks_before_leaving(p))

    def test_after_esc_download_gives_the_edited_bank_and_a_restart_offers_it(self):
        want = self.saved_by_headless('click 420 270', 'click 420 270')
        p = self.page()
        p.start()
        p.pointer(420, 270, MouseButton.LEFT)
        p.pointer(420, 270, MouseButton.LEFT)
        p.keys(Keys.ESCAPE)
        p.b.wait_for(lambda: not p.state()['running'], 'the end')
        self.assertIn('not saved', p.state()['overlay'])
        p.b.js('window.blobs = []; const make = URL.createObjectURL;'
               'URL.createObjectURL = b => { window.blobs.push(b); return make(b); };')
        p.b.driver.find_element('id', 'download').click()
        got = p.b.js_async('window.blobs[0].arrayBuffer().then(b => Array.from(new Uint8Array(b)))')
        self.assertEqual(bytes(got), want)
        self.assertEqual(p.drive(), {})
        # Started again on it: the editor holds the edited bank, unsaved.
        p.b.wait_for(lambda: p.state()['loaded'], 'the next instance')
        p.start()
        p.b.wait_for(lambda: not p.state()['offered'], 'the bank taken')
        p.settle()
        self.assertEqual(self.bank_text(p), want)
        self.assertTrue(p.state()['unsaved'])
        p.pointer(*CORNER)
        self.assertEqual(p.canvas_matches_png(headless_run(self.dir, self.edit_script(
            'click 420 270', 'click 420 270', 'move 639 479'))), '')

    def test_undo_and_redo_step_through_the_bank_and_leave_the_drive(self):
        once = self.saved_by_headless('click 420 270')
        twice = self.saved_by_headless('click 420 270', 'click 420 270')
        p = self.page()
        p.start()
        start = self.bank_text(p)
        p.pointer(420, 270, MouseButton.LEFT)
        p.pointer(420, 270, MouseButton.LEFT)
        for how, want in [('ctrl+z', once), ('button undo', start), ('ctrl+y', once), ('button redo', twice),
                          ('ctrl+z', once)]:
            with self.subTest(how):
                if how.startswith('ctrl'):
                    ActionChains(p.b.driver).key_down(Keys.CONTROL).send_keys(how[-1]).key_up(Keys.CONTROL).perform()
                else:
                    p.b.driver.find_element('id', how.split()[1]).click()
                    p.b.js('document.getElementById("screen").focus()')
                p.b.wait_for(lambda: self.bank_text(p) == want, 'the bank of ' + how)
        self.assertEqual(p.drive(), {})
        p.pointer(*CORNER)
        self.assertEqual(p.canvas_matches_png(headless_run(self.dir, self.edit_script(
            'click 420 270', 'move 639 479'))), '')
        # An edit after an undo ends the redo.
        p.pointer(530, 270, MouseButton.LEFT)
        self.assertEqual(p.state()['redoSteps'], 0)

    # ------------------------------------------------------- the drive

    def drive_rows(self, p):
        return [r.get_attribute('data-name') for r in p.b.driver.find_elements('css selector', '#drive-list tbody tr')]

    def test_the_drive_list_deletes_and_renames(self):
        varied = self.bank('VARIED.SFX')
        other = varied.replace(b'&H', b'&h', 1)
        p = self.page()
        p.upload('A.SFX', varied)
        p.upload('b.sfx', other)
        p.b.wait_for(lambda: self.drive_rows(p) == ['A.SFX', 'b.sfx'], 'the list')
        p.b.js('window.asked = []; window.confirm = m => { window.asked.push(m); return window.answer; };')
        cases = [
            # (typed, agreed, the drive after, how the message starts)
            ('b', False, {'A.SFX': varied, 'b.sfx': other}, None),
            ('bad name', True, {'A.SFX': varied, 'b.sfx': other}, 'A.SFX is not renamed: "bad name" is no DOS name'),
            ('c.txt', True, {'A.SFX': varied, 'b.sfx': other}, 'A.SFX is not renamed: Open lists only .SFX files.'),
            ('b', True, {'B.SFX': varied}, 'A.SFX is now B.SFX.'),
        ]
        for typed, agreed, drive, message in cases:
            with self.subTest(typed=typed, agreed=agreed):
                p.b.js('window.answer = arguments[0];', agreed)
                p.b.js_async('window.sfxedPage.renameFile(arguments[0], arguments[1])', 'A.SFX', typed)
                self.assertEqual(p.drive(), drive)
                if message:
                    self.assertTrue(p.state()['message'].startswith(message), p.state()['message'])
        self.assertEqual(p.b.js('return window.asked'), ['b.sfx is already in the drive. Replace it with A.SFX?'] * 2)
        # The list's own Delete button.
        p.b.wait_for(lambda: self.drive_rows(p) == ['B.SFX'], 'the list')
        p.b.driver.find_element('css selector', '#drive-list tr[data-name="B.SFX"] button[data-action="delete"]').click()
        p.b.wait_for(lambda: p.state()['message'] == 'B.SFX is deleted from the drive.', 'the deletion')
        self.assertEqual(p.drive(), {})
        p.open()
        self.assertEqual(p.drive(), {})

    def test_uploads_that_are_no_bank_are_refused_and_findings_named(self):
        varied = self.bank('VARIED.SFX')
        with open(os.path.join(SOURCE, 'docs', 'main-screen.png'), 'rb') as f:
            png = f.read()
        lines = varied.split(b'\r\n')
        garbage = b'\r\n'.join(lines[:2] + [b'garbage'] + lines[3:6] + [b'rubbish'] + lines[7:])
        cases = [
            # (name, bytes, how the message starts)
            ('picture.png', png, 'picture.png is not put into the drive: Open lists only .SFX files, and this one '
                                 'would be PICTURE.PNG.'),
            ('PICTURE.SFX', png, 'PICTURE.SFX is not put into the drive: '),
            ('README.SFX', b''.join(b'A line of a README, number %d\n' % i for i in range(40)),
             'README.SFX is not put into the drive: not a bank file (no line of it reads as an effect).'),
            ('HUGE.SFX', varied + b'\r\n' * (5 << 20), 'HUGE.SFX is not put into the drive: it is %d bytes, '
                                                      'far more than a bank (1690).' % (len(varied) + (10 << 20))),
            ('WIDE.SFX', varied.decode('ascii').encode('utf-16'),
             'WIDE.SFX is not put into the drive: not a bank file (UTF-16 text).'),
            ('GARBAGE.SFX', garbage, 'GARBAGE.SFX is in the drive: Open lists it. GARBAGE.SFX loads with findings: '
                                     'lines 3 and 7 are no effect (loaded as they read).'),
        ]
        p = self.page()
        drive = {}
        for name, data, message in cases:
            with self.subTest(name=name):
                p.upload(name, data)
                self.assertTrue(p.state()['message'].startswith(message), p.state()['message'])
                if 'is in the drive' in message:
                    drive[name] = data
                self.assertEqual(p.drive(), drive)
        # Many files at once: a short summary, and each in a list that folds.
        files = [('M%02d.SFX' % i, varied) for i in range(30)] + [('x.png', png)]
        p.b.js("""const dt = new DataTransfer();
            for (const [name, bytes] of arguments[0]) dt.items.add(new File([Uint8Array.from(bytes)], name));
            document.dispatchEvent(new DragEvent('drop', {dataTransfer: dt, cancelable: true}));""",
               [[n, list(b)] for n, b in files])
        p.b.wait_for(lambda: p.state()['message'].startswith('31 files'), 'the summary')
        s = p.state()
        self.assertEqual(s['message'], '31 files: 30 put into the drive, 0 as before, 1 refused (each below).')
        self.assertEqual(len(s['messageLines']), 31)
        self.assertFalse(p.b.js('return document.getElementById("message-details").open'))

    # ----------------------------------------------------- sound tools

    def test_exports_are_sfxtools_bytes_and_the_tools_make_sfxtools_effects(self):
        varied = self.bank('VARIED.SFX')
        bank = os.path.join(self.dir, 'VARIED.SFX')
        with open(bank, 'wb') as f:
            f.write(varied)
        p = self.page(fragment=share_fragment('VARIED.SFX', varied))
        p.start()
        p.b.js_async('window.sfxedPage.toolsReady()')
        commands = {
            'wav': ['wav', bank, '0', '{out}'], 'dro': ['dro', bank, '0', '{out}'], 'vgm': ['vgm', bank, '0', '{out}'],
            'sbi': ['sbi', 'export', bank, '0', '{out}'], 'header': ['header', bank, '{out}'],
        }
        for kind, command in commands.items():
            with self.subTest(kind):
                out = os.path.join(self.dir, 'out.' + kind)
                subprocess.run([SFXTOOL] + [a.format(out=out) for a in command], check=True, capture_output=True)
                with open(out, 'rb') as f:
                    want = f.read()
                got = p.b.js_async('window.sfxedPage.exportFile(arguments[0])', kind)
                self.assertEqual(bytes(got['bytes']), want)
        self.assertEqual(got['name'], 'VARIED.h')
        p.close()
        self.pages.remove(p)
        # Generate, mutate and random from a seed put sfxtool's effects into
        # the current effect, one after another.
        fresh = os.path.join(self.dir, 'FRESH.SFX')
        q = self.page()
        q.start()
        q.b.js_async('window.sfxedPage.toolsReady()')
        set_value = 'document.getElementById(arguments[0]).value = arguments[1];'
        for what, steps, command in [
            ('generate', [('category', 'laser'), ('seed', '42')], ['generate', 'laser', fresh, '0', '--seed', '42']),
            ('mutate', [('amount', '0.3'), ('seed', '7')],
             ['mutate', fresh, '0', '--amount', '0.3', '--lock', 'frequencyNumber,octave', '--seed', '7']),
            ('random', [('seed', '9')], ['random', fresh, '0', '--lock', 'frequencyNumber,octave', '--seed', '9']),
        ]:
            with self.subTest(what):
                subprocess.run([SFXTOOL] + command, check=True, capture_output=True)
                with open(fresh, 'rb') as f:
                    want = f.read()
                for field, value in steps:
                    q.b.js(set_value, field, value)
                if what == 'mutate':
                    q.b.js('for (const f of ["octave", "frequencyNumber"])'
                           '  document.querySelector("#locks input[value=" + f + "]").checked = true;')
                q.b.driver.find_element('id', what).click()
                q.b.wait_for(lambda: self.bank_text(q) == want, 'the bank sfxtool made; ' + repr(q.state()['message']))
        self.assertTrue(q.state()['unsaved'])
        self.assertEqual(q.drive(), {})
        # The picture is drawn again a moment after each change (changes
        # closer together than that are drawn once): it shows the last.
        q.b.wait_for(lambda: q.state()['pictureShowsTheBank'], 'the picture of the last effect')

    def test_the_spectrogram_is_sfxtools_and_shows_the_fundamental_where_sfxtool_puts_it(self):
        # Three tonal effects whose loudest partial is their note, in slots
        # 0 to 2, on plot's logarithmic axis, and the last on its linear one
        # too: sfxtool's numbers are FFTW's, the page's KISS FFT's.
        lines = self.bank('VARIED.SFX').split(b'\r\n')[:26]
        lines[0:3] = [lines[3], lines[11], lines[18]]
        data = b'\r\n'.join(lines) + b'\r\n'
        bank = os.path.join(self.dir, 'SPECTRA.SFX')
        with open(bank, 'wb') as f:
            f.write(data)
        p = self.page(fragment=share_fragment('SPECTRA.SFX', data))
        p.start()
        for n, linear in [(0, False), (1, False), (2, False), (2, True)]:
            with self.subTest(effect=n, linear=linear):
                if linear:
                    p.b.driver.find_element('id', 'linear-axis').click()
                elif n:
                    p.pointer(261, 100, MouseButton.LEFT)  # Fx number up
                key = '%d:' % n
                p.b.wait_for(lambda: (lambda s: s and s['drawn'].startswith(key) and
                                      s['drawn'].endswith(':linear') == linear)(
                    p.b.js('return window.sfxedPage.spectrogram(false)')), 'the picture of effect %d' % n)
                s = p.b.js('return window.sfxedPage.spectrogram(true)')
                self.assertEqual(s['log'], not linear)
                command = [os.path.join(HOST_BUILD, 'spectrogram_numbers'), bank, str(n)] + (['--linear'] * linear)
                out = subprocess.run(command, check=True, capture_output=True, text=True).stdout.split()
                columns, rows, bin_hz = int(out[0]), int(out[1]), float(out[2])
                want = np.array(out[3:], float).reshape(columns, rows)
                self.assertEqual((s['columns'], s['rows']), (columns, rows))
                self.assertAlmostEqual(s['binHz'], bin_hz, places=3)
                have = np.frombuffer(base64.urlsafe_b64decode(s['db'] + '=' * (-len(s['db']) % 4)),
                                     np.float32).reshape(columns, rows)
                # Two FFTs in double precision, the page's numbers carried
                # as 32-bit floats: a thousandth of a dB.
                self.assertLess(np.abs(have - want).max(), 1e-3)

                # The frequency of a row's middle, and of a height on the
                # panel (from its bottom, as a share of its height).
                def row_hz(r):
                    if not s['log']:
                        return r * s['binHz']
                    return s['lowHz'] * (s['topHz'] / s['lowHz']) ** ((r + 0.5) / rows)

                def height_hz(share):
                    if not s['log']:
                        return share * s['topHz']
                    return s['lowHz'] * (s['topHz'] / s['lowHz']) ** share
                info = subprocess.run([SFXTOOL, 'info', bank, str(n)], check=True, capture_output=True, text=True)
                note_hz = float(info.stdout.split('note', 1)[1].split()[0])
                loudest = int((10 ** (have / 10)).mean(axis=0).argmax())
                row_width_hz = abs(row_hz(loudest + 0.5) - row_hz(loudest - 0.5))
                self.assertLessEqual(abs(row_hz(loudest) - note_hz), s['binHz'] + row_width_hz)
                # On the canvas: the panel's colours read back as dB (plot's
                # colour map), the loudest line is at the note.
                panel = s['panel']
                height = panel['bottom'] - panel['top']
                pixels = np.frombuffer(base64.urlsafe_b64decode(s['pixels'] + '=' * (-len(s['pixels']) % 4)),
                                       np.uint8).reshape(height, -1, 4)
                shown = pixels[1:, 1::4, :3].astype(float)  # inside the frame
                levels = np.linspace(s['floorDb'], 0, 181)
                colours = heat_colours((levels - s['floorDb']) / -s['floorDb'])
                nearest = ((shown[:, :, None, :] - colours[None, None, :, :]) ** 2).sum(axis=3).argmin(axis=2)
                y = panel['top'] + 1 + int((10 ** (levels[nearest] / 10)).mean(axis=1).argmax()) + 0.5
                shown_hz = height_hz((panel['bottom'] - y) / height)
                pixel_hz = abs(height_hz((panel['bottom'] - y + 1) / height) - shown_hz)
                self.assertLessEqual(abs(shown_hz - note_hz), s['binHz'] + pixel_hz, (shown_hz, note_hz))

    def test_a_share_link_of_one_effect_goes_into_a_chosen_slot(self):
        varied = self.bank('VARIED.SFX')
        p = self.page(fragment=share_fragment('VARIED.SFX', varied))
        p.start()
        p.pointer(261, 100, MouseButton.LEFT)  # Fx number up: effect 1
        link = p.b.js_async('window.sfxedPage.effectLink()')
        self.assertIn('#effect=VARIED.SFX:1:', link)
        fragment = '#' + link.split('#', 1)[1]
        q = self.page(fragment=fragment)
        self.assertTrue(q.state()['message'].startswith('The link carries effect 1 of VARIED.SFX'), q.state()['message'])
        q.start()
        q.b.js('window.asked = 0; window.confirm = () => { window.asked++; return true; };')
        for slot, asks in [('5', 0), ('0', 1)]:
            with self.subTest(slot=slot):
                if slot == '0':
                    q.b.js('window.location.hash = arguments[0];', fragment)
                    q.b.wait_for(lambda: q.b.js('return !document.getElementById("incoming").hidden'), 'the offer')
                q.b.js('document.getElementById("incoming-slot").value = arguments[0];', slot)
                q.b.driver.find_element('id', 'incoming-put').click()
                q.b.wait_for(lambda: 'is effect ' + slot in q.state()['message'], 'the effect put in')
                q.b.wait_for(lambda: not q.state()['offered'], 'the bank taken')
                self.assertEqual(q.b.js('return window.asked'), asks)
        lines = self.bank_text(q).split(b'\r\n')
        effect1 = varied.split(b'\r\n')[1]
        self.assertEqual((lines[5], lines[0]), (effect1, effect1))
        self.assertEqual(q.drive(), {})
        # A damaged link changes nothing.
        q.b.js('window.location.hash = arguments[0];', fragment[:-3])
        q.b.wait_for(lambda: 'This share link is damaged' in q.state()['message'], 'the message')
        self.assertEqual(self.bank_text(q).split(b'\r\n')[5], effect1)

    # ---------------------------------------------- keyboard and phones

    def test_enter_and_space_on_the_overlay_start_the_editor(self):
        for key in (Keys.ENTER, ' '):
            with self.subTest(key=repr(key)):
                p = self.page()
                ActionChains(p.b.driver).send_keys(key).perform()
                p.b.wait_for(lambda: p.state()['running'] and p.state()['framesShown'] > 0, 'the first frame')
                # F6 takes the focus to the page's controls and back; Esc
                # there is not the editor's.
                p.settle()
                ActionChains(p.b.driver).send_keys(Keys.F6).perform()
                self.assertEqual(p.b.js('return document.activeElement.id'), 'upload')
                ActionChains(p.b.driver).send_keys(Keys.ESCAPE).perform()
                time.sleep(0.2)
                self.assertTrue(p.state()['running'])
                ActionChains(p.b.driver).send_keys(Keys.F6).perform()
                self.assertEqual(p.b.js('return document.activeElement.id'), 'screen')
                p.keys(Keys.ESCAPE)
                p.b.wait_for(lambda: not p.state()['running'], 'Esc to end the editor')
                p.close()
                self.pages.remove(p)

    def test_a_phone_shows_the_screen_across_its_width_and_a_long_press_plays(self):
        p = self.page()
        d = p.b.driver
        d.execute_cdp_cmd('Emulation.setDeviceMetricsOverride',
                          {'width': 390, 'height': 844, 'deviceScaleFactor': 3, 'mobile': True})
        d.execute_cdp_cmd('Emulation.setTouchEmulationEnabled', {'enabled': True, 'maxTouchPoints': 5})
        p.open()
        p.b.wait_for(lambda: p.state()['canvasCss'][2] >= 370, 'the screen across the width')
        self.assertLessEqual(p.state()['canvasCss'][2], 390)
        self.assertTrue(p.b.js('return !document.getElementById("turn-hint").hidden'))
        p.start(at=(150, 440))
        time.sleep(1.2)
        x, y = p.viewport_point(150, 440)  # the grey of the left panel: a left click does nothing there
        for hold, plays in [(0.05, False), (0.8, True)]:
            with self.subTest(hold=hold):
                before = p.state()['chipBatches']
                d.execute_cdp_cmd('Input.dispatchTouchEvent', {'type': 'touchStart', 'touchPoints': [{'x': x, 'y': y}]})
                time.sleep(hold)
                d.execute_cdp_cmd('Input.dispatchTouchEvent', {'type': 'touchEnd', 'touchPoints': []})
                p.settle()
                time.sleep(0.3)
                self.assertEqual(p.state()['chipBatches'] > before, plays)

    def test_in_a_small_window_nothing_is_cut_off(self):
        p = self.page()
        p.b.driver.set_window_size(800, 600)
        p.open()
        p.start(at=(320, 240))
        s = p.state()
        left, top, width, height = s['canvasCss']
        self.assertGreaterEqual(top, 0)
        self.assertLessEqual(top + height, s['innerHeight'] + 0.5)
        self.assertEqual(p.b.js('return window.scrollY'), 0)


def main():
    global WEB_BUILD, HOST_BUILD, SFXTOOL
    if len(sys.argv) < 3:
        print(__doc__.strip().splitlines()[-1].strip(), file=sys.stderr)
        return 2
    WEB_BUILD, HOST_BUILD = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    SFXTOOL = os.path.join(HOST_BUILD, 'sfxtool')
    why = browser.available()
    if why:
        print('web tests skipped: ' + why)
        return 77
    result = unittest.main(argv=[sys.argv[0]] + sys.argv[3:], exit=False, verbosity=2).result
    return 0 if result.wasSuccessful() else 1


if __name__ == '__main__':
    sys.exit(main())
