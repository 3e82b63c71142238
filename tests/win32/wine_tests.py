#!/usr/bin/python3
"""Z_PALTO.SCR under Wine, driven as a user would: real X input through xdotool, screenshots
of a private Xvfb, the settings file read back byte by byte.

  wine_tests.py setup|cleanup PREFIX_FILE
  wine_tests.py TEST PREFIX_FILE SCR [HOST_EXE] [SCREENSHOT]
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import zipfile
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from wine_harness import (SCREEN, Failure, Session, check, ended_within, make_prefix, wait_for,  # noqa: E402
                          windows_path)
from harness.pictures import LANDSCAPE, PORTRAIT, bmp, crafted_png, gif, jpeg, png, write_photo_folder  # noqa: E402
from harness import trace  # noqa: E402
from pictures import flattened, turned, with_orientation  # noqa: E402

DIALOG_TITLE = 'MIRAVEX ﾎﾟﾙｶﾞ  設定'
# The dialog's client area at 96 dpi: 5070, 3150 twips on the screen, 5070 x 5370 twips
# (the speed's controls in the first 2550, the pictures' group under them).
CLIENT = (338, 210, 338, 358)
PICKER_TITLE = '画像のフォルダを選択'
# From the speed's options, Tab passes the pictures' group (the folder's text, two buttons,
# three check boxes) before it comes round to OK; Shift+Tab reaches OK in two.
OK_CENTRE = (338 + 235 + 48, 210 + 24 + 17)

# Picture 0: opaque on its left half, half transparent on its right, so the screen shows
# whether transparency is flattened onto black.
P0_SIZE = (120, 80)


def p0(x, y):
    return (200, 40 + x, 30 + y, 255 if x < 60 else 128)


def huge_png_header():
    """A PNG that claims 100000 x 100000 pixels: refused from its header."""
    return crafted_png(100000, 100000, 8, 6, zlib.compress(b'\0' * 64))


def install(session, scr, speed=b'0\r\n', where='ゾーン テスト'):
    """The saver in a directory whose name is not ASCII (by default), with small pictures of
    the test's own: PNG and BMP by content whatever the name, a file of garbage and an
    oversized one."""
    where = os.path.join(session.dir, where)
    os.makedirs(where)
    shutil.copy(scr, os.path.join(where, 'Z_PALTO.SCR'))
    files = {'Z_Palto0.dat': png(*P0_SIZE, p0, 'RGBA'), 'Z_Palto5.dat': b'not a picture at all',
             'Z_Palto6.dat': huge_png_header(),
             'Z_PaltoM.dat': png(310, 210, lambda x, y: (255, 255, 255, 255 if min(x, y) < 6 else 0), 'RGBA')}
    for n in range(1, 5):
        files['Z_Palto%d.dat' % n] = bmp(150, 100, lambda x, y, n=n: (50 * n, x, y))
    if speed is not None:
        files['Z_Palto.ini'] = speed
    for name, data in files.items():
        with open(os.path.join(where, name), 'wb') as f:
            f.write(data)
    return os.path.join(where, 'Z_PALTO.SCR')


def settings(scr):
    with open(os.path.join(os.path.dirname(scr), 'Z_Palto.ini'), 'rb') as f:
        return f.read()


def leftovers(scr):
    return [n for n in os.listdir(os.path.dirname(scr)) if n.endswith('.tmp')]


def start_saver(session, scr, *args):
    saver = session.wine(scr, *args)
    wid = wait_for('the saver window', lambda: session.window_named('Form1'))
    return saver, wid


def expected_run_frame(x, y):
    """The screen once picture 0 is fully drawn and before anything else shows."""
    left, top = (SCREEN[0] - P0_SIZE[0]) // 2, (SCREEN[1] - P0_SIZE[1]) // 2
    if left <= x < left + P0_SIZE[0] and top <= y < top + P0_SIZE[1]:
        return flattened(p0(x - left, y - top))
    return (0, 0, 0)


def differences(screen, expected, box):
    x0, y0, w, h = box
    return [(x, y, screen.pixel(x, y), expected(x, y)) for y in range(y0, y0 + h) for x in range(x0, x0 + w)
            if screen.pixel(x, y) != expected(x, y)]


def check_first_frame(s, wid):
    """The saver covers the screen, and picture 0 comes with the first tick at 1 s and is
    drawn within 1.5 s; at the slow speed nothing else happens before 21 s."""
    check(s.geometry(wid) == (0, 0) + SCREEN, 'the saver does not cover the screen: %s' % (s.geometry(wid),))
    time.sleep(2.6)
    wrong = []
    deadline = time.monotonic() + 16  # on a loaded machine; the next picture comes at 21 s
    while time.monotonic() < deadline:
        wrong = differences(s.screenshot(), expected_run_frame, (0, 0) + SCREEN)
        if not wrong:
            break
        time.sleep(0.3)
    check(not wrong, '%d pixels differ from picture 0 on black, the first: %s' % (len(wrong), wrong[:3]))


def test_run_mode(prefix, scr, *_):
    with Session(prefix, 'run') as s:
        scr = install(s, scr)
        s.xdotool('mousemove', '100', '100')  # the pointer rests where the window appears
        saver, wid = start_saver(s, scr, '/s')
        check_first_frame(s, wid)
        check(saver.poll() is None, 'the window appearing under the resting pointer ended the saver')
        s.xdotool('mousemove', '103', '100')
        check(ended_within(saver, 5), 'a real mouse movement did not end the saver')


def test_formats(prefix, scr, *_):
    """GIF (its first frame) and JPEG decode by content too, named .dat like the others."""
    left, top = (SCREEN[0] - P0_SIZE[0]) // 2, (SCREEN[1] - P0_SIZE[1]) // 2
    box = (left, top) + P0_SIZE
    with Session(prefix, 'formats') as s:
        scr = install(s, scr)
        picture0 = os.path.join(os.path.dirname(scr), 'Z_Palto0.dat')
        cases = [
            ('GIF', gif(*P0_SIZE, (200, 40, 30), (10, 200, 90)), (200, 40, 30), 0),
            ('JPEG', jpeg(*P0_SIZE, lambda x, y: (40, 90, 200)), (40, 90, 200), 3),
        ]
        for name, data, colour, tolerance in cases:
            with open(picture0, 'wb') as f:
                f.write(data)
            s.xdotool('mousemove', '10', '10')
            saver, _ = start_saver(s, scr, '/s')
            time.sleep(2.6)

            def shows():
                shot = s.screenshot()
                inside = [shot.pixel(x, y) for x in range(box[0], box[0] + box[2], 7)
                          for y in range(box[1], box[1] + box[3], 7)]
                outside = [shot.pixel(box[0] - 1, box[1]), shot.pixel(box[0] + box[2], box[1] + box[3] - 1)]
                return (all(all(abs(a - b) <= tolerance for a, b in zip(p, colour)) for p in inside) and
                        outside == [(0, 0, 0)] * 2)
            wait_for('the %s picture on the screen' % name, shows, timeout=8, step=0.3)
            s.xdotool('key', 'Escape')
            check(ended_within(saver, 5), 'a key did not end the saver')


def test_orientation(prefix, scr, *_):
    """A JPEG whose EXIF orientation asks for it to be turned is shown turned, for each of
    the eight orientations: a picture of four colours, 60 x 40 as stored."""
    cell = (30, 20)
    colours = [[(230, 30, 30), (30, 220, 40)], [(30, 40, 230), (250, 250, 250)]]
    with Session(prefix, 'orientation') as s:
        scr = install(s, scr)
        picture0 = os.path.join(os.path.dirname(scr), 'Z_Palto0.dat')
        stored = jpeg(2 * cell[0], 2 * cell[1], lambda x, y: colours[y // cell[1]][x // cell[0]])
        for orientation in range(1, 9):
            with open(picture0, 'wb') as f:
                f.write(with_orientation(stored, orientation))
            shown = turned(colours, orientation)
            cw, ch = cell if orientation < 5 else cell[::-1]
            left, top = (SCREEN[0] - cw * 2) // 2, (SCREEN[1] - ch * 2) // 2
            s.xdotool('mousemove', '10', '10')

            def right_way_up():
                shot = s.screenshot()
                centres = [[shot.pixel(left + cw * i + cw // 2, top + ch * j + ch // 2) for i in range(2)]
                           for j in range(2)]
                outside = [shot.pixel(left - 1, top), shot.pixel(left + 2 * cw, top + 2 * ch - 1)]
                near = all(all(abs(a - b) <= 8 for a, b in zip(got, want))
                           for row, wants in zip(centres, shown) for got, want in zip(row, wants))
                return near and outside == [(0, 0, 0)] * 2
            saver, _ = start_saver(s, scr, '/s')
            time.sleep(2.6)
            wait_for('orientation %d on the screen' % orientation, right_way_up, timeout=15, step=0.3)
            s.xdotool('key', 'Escape')
            check(ended_within(saver, 5), 'a key did not end the saver')
            # The next copy would find this one still running while its window lingers.
            wait_for('the saver window to go', lambda: not s.window_named('Form1'))


def read_ppm(path):
    """The size and rows of pixels of a binary PPM."""
    with open(path, 'rb') as f:
        data = f.read()
    magic, w, h, _, pixels = data.split(maxsplit=4)
    check(magic == b'P6', path + ' is no PPM')
    w, h = int(w), int(h)
    return w, h, [[tuple(pixels[(y * w + x) * 3:(y * w + x) * 3 + 3]) for x in range(w)] for y in range(h)]


def test_photos(prefix, scr, host, *_):
    """Photographs as the saver reads them from a folder, through the system's readers: PNG,
    BMP, GIF and JPEG in every EXIF orientation, landscape and portrait, fitted to a box
    whole or filled; WebP, HEIF and AVIF shown right where the system has their reader and
    otherwise no picture; and files cut short, no picture at all."""
    from PIL import Image
    decode = os.path.join(os.path.dirname(os.path.abspath(host)), 'zp_wic_decode.exe')
    colours = [[(220, 40, 40), (40, 200, 60)], [(40, 60, 220), (230, 220, 50)]]
    with Session(prefix, 'photos') as s:
        def picture(w, h):
            return Image.frombytes('RGB', (w, h), bytes(
                c for y in range(h) for x in range(w) for c in colours[y * 2 // h][x * 2 // w]))

        def exif(orientation):
            e = Image.Exif()
            e[0x0112] = orientation
            return e.tobytes()
        files = {}  # name: (orientation, stored size, whether the system may lack its reader)
        for shape, (w, h) in (('landscape', (64, 40)), ('portrait', (40, 64))):
            stored = picture(w, h)
            for fmt in ('png', 'bmp', 'gif'):
                stored.save(os.path.join(s.dir, '%s.%s' % (shape, fmt)))
                files['%s.%s' % (shape, fmt)] = (1, (w, h), False)
            for orientation in range(1, 9):
                name = '%s-%d.jpg' % (shape, orientation)
                stored.save(os.path.join(s.dir, name), quality=92, exif=exif(orientation))
                files[name] = (orientation, (w, h), False)
            for orientation in (1, 6):
                name = '%s-%d.webp' % (shape, orientation)
                stored.save(os.path.join(s.dir, name), quality=92, exif=exif(orientation))
                files[name] = (orientation, (w, h), True)
            for tool, ext in (('heif-enc', 'heic'), ('avifenc', 'avif')):
                if shutil.which(tool):
                    stored.save(os.path.join(s.dir, shape + '.png'))
                    subprocess.run([tool, os.path.join(s.dir, shape + '.png'), '-o',
                                    os.path.join(s.dir, '%s.%s' % (shape, ext))],
                                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                    files['%s.%s' % (shape, ext)] = (1, (w, h), True)
        cut = []
        for name in ('landscape.png', 'landscape-6.jpg', 'landscape.gif', 'landscape-1.webp'):
            with open(os.path.join(s.dir, name), 'rb') as f:
                data = f.read()
            for keep in (12, len(data) // 2):
                cut.append('cut-%d-%s' % (keep, name))
                with open(os.path.join(s.dir, cut[-1]), 'wb') as f:
                    f.write(data[:keep])

        def results(*box):
            out = os.path.join(s.dir, 'results.txt')
            proc = s.wine(decode, windows_path(out), *sorted(files) + cut, *box, cwd=s.dir)
            check(proc.wait(timeout=60) == 0, 'the decoder failed')
            with open(out, encoding='utf-8') as f:
                return {line.split()[0]: line.split()[1:] for line in f}
        for box in ((), ('32x32', 'whole'), ('20x20', 'fill')):
            got = results(*box)
            for name, (orientation, (w, h), optional) in files.items():
                shown = (h, w) if orientation >= 5 else (w, h)
                if optional and got[name] == ['none']:
                    continue  # the system has no reader for it: no picture, and nothing shown half
                check(got[name] != ['none'], '%s %s gave no picture' % (name, box))
                want = {(): shown, ('20x20', 'fill'): (20, 20)}.get(box) or tuple(
                    round(v * 32 / max(shown)) for v in shown)
                gw, gh, rows = read_ppm(os.path.join(s.dir, name + '.ppm'))
                check((gw, gh) == want, '%s %s is %d x %d, not %d x %d' % ((name, box, gw, gh) + want))
                if box == ('20x20', 'fill'):
                    continue
                wanted = turned(colours, orientation)
                for j in range(2):
                    for i in range(2):
                        pixel = rows[(2 * j + 1) * gh // 4][(2 * i + 1) * gw // 4]
                        check(all(abs(a - b) <= 40 for a, b in zip(pixel, wanted[j][i])),
                              '%s %s: quarter %d,%d is %s, not %s' % (name, box, i, j, pixel, wanted[j][i]))
            for name in cut:
                check(got[name] == ['none'], '%s %s gave a picture' % (name, box))


def test_folder(prefix, scr, *_):
    """--pictures on the command line: a folder of photographs (some in formats WIC lacks
    under Wine, some cut short) shown fitted to the layout; at 800 x 600 that is the bundled
    set's own, the centre slot 480 x 300 in the middle."""
    with Session(prefix, 'folder') as s:
        scr = install(s, scr)
        photos = os.path.join(s.dir, 'My Photos')
        os.makedirs(photos)
        write_photo_folder(photos)
        s.xdotool('mousemove', '10', '10')
        saver, _ = start_saver(s, scr, '/s', '--pictures', windows_path(photos))
        time.sleep(3.0)
        left, top = (SCREEN[0] - 480) // 2, (SCREEN[1] - 300) // 2

        def shows():
            shot = s.screenshot()
            middle = shot.pixel(SCREEN[0] // 2, SCREEN[1] // 2)
            photo = any(all(abs(a - b) <= 12 for a, b in zip(middle, c)) for c in LANDSCAPE + PORTRAIT)
            beside = {shot.pixel(left + 2, top + 150), shot.pixel(left + 477, top + 150), shot.pixel(left - 2, top + 150)}
            return photo and beside == {(0, 0, 0)}
        wait_for('a photograph whole in the centre slot, black beside it', shows, timeout=8, step=0.3)
        check(saver.poll() is None, 'the saver ended')
        s.xdotool('key', 'Escape')
        check(ended_within(saver, 5), 'a key did not end the saver')


def test_copies(prefix, scr, host, *_):
    with Session(prefix, 'copies') as s:
        scr = install(s, scr)
        first, _ = start_saver(s, scr, '/s')
        for args in (['/s'], ['/c'], []):
            second = s.wine(scr, *args)
            check(ended_within(second, 10), 'a second copy (%s) kept running' % ' '.join(args))
            check(list(s.windows().values()) == ['Form1'], 'a second copy showed a window: %s' % s.windows())
        check(first.poll() is None, 'the first copy ended')
        s.xdotool('key', 'space')
        check(ended_within(first, 5), 'a key press did not end the saver')
        # With no copy running, the next one runs; a mouse button ends it.
        again, _ = start_saver(s, scr, '/s')
        s.xdotool('click', '3')
        check(ended_within(again, 5), 'a button press did not end the saver')
        # The window system closing the window ends it too.
        again, _ = start_saver(s, scr, '/s')
        closer = s.wine(os.path.join(os.path.dirname(host), 'zp_close_saver.exe'))
        check(ended_within(closer, 10) and closer.returncode == 0, 'no saver window to close')
        check(ended_within(again, 5), 'closing the window did not end the saver')


def test_wheel(prefix, scr, *_):
    """A turn of the wheel, either way and sideways, ends the saver as a button does."""
    with Session(prefix, 'wheel') as s:
        scr = install(s, scr)
        s.xdotool('mousemove', '100', '100')
        for button in ('4', '5', '6', '7'):
            # On a loaded machine the window may not be under the pointer yet when the first
            # turn comes, and the turn is lost to the root window: a saver that ignores the
            # wheel never ends, however often it turns.
            saver, _ = start_saver(s, scr, '/s')
            time.sleep(0.3)
            check(saver.poll() is None, 'the saver ended before the wheel turned')
            for _ in range(5):
                s.xdotool('click', button)
                if ended_within(saver, 1):
                    break
            check(ended_within(saver, 1), 'the wheel (X button %s) did not end the saver' % button)
            wait_for('the saver window to go', lambda: not s.window_named('Form1'))


def test_screens(prefix, scr, *_):
    """A cycle asked for on every monitor, on a desktop of one: the run is the usual one, its
    frame pixel for pixel, and ends as ever. Which monitors get a cycle of their own, where
    and at what DPI, is the unit test's (tests/win32/monitors_test.cpp); two of them side by
    side, test_monitors'."""
    with Session(prefix, 'screens') as s:
        scr = install(s, scr)
        s.xdotool('mousemove', '100', '100')
        saver, wid = start_saver(s, scr, '/s', '--screens', 'each')
        check_first_frame(s, wid)
        check(saver.poll() is None, 'the saver ended on its own')
        s.xdotool('click', '1')
        check(ended_within(saver, 5), 'a button over black did not end the saver')


def test_monitors(prefix, scr, _host=None, screenshot=None):
    """Two monitors side by side, as Wine takes them from Xinerama: each plays its own cycle,
    picture 0 centred in its own pixels, the second one's first tick 4 s / 2 after the
    first one's; a button over black on the second ends both."""
    second = (640, 480)
    with Session(prefix, 'monitors', heads=(SCREEN, second)) as s:
        scr = install(s, scr)
        s.xdotool('mousemove', str(SCREEN[0] + 10), '10')  # resting on the second monitor
        log = os.path.join(s.dir, 'trace.txt')
        saver = s.wine(scr, '/s', '--screens', 'each', env={'ZP_TRACE': log})
        wait_for('the second monitor\'s cycle', lambda: trace.screens(log))
        check(trace.screens(log) == [(1, *second)], 'cycles started: %s' % trace.screens(log))
        wait_for('its first tick', lambda: 1 in trace.ticks(log))
        ticks = trace.ticks(log)
        check(ticks[1][0][1] - ticks[0][0][1] == 2000, 'not staggered: %s' % ticks)

        def two_monitors(x, y):
            if x < SCREEN[0]:
                return expected_run_frame(x, y)
            left, top = SCREEN[0] + (second[0] - P0_SIZE[0]) // 2, (second[1] - P0_SIZE[1]) // 2
            if left <= x < left + P0_SIZE[0] and top <= y < top + P0_SIZE[1]:
                return flattened(p0(x - left, y - top))
            return (0, 0, 0)
        box = (0, 0, SCREEN[0] + second[0], SCREEN[1])
        wait_for('picture 0 on both monitors', lambda: not differences(s.screenshot(), two_monitors, box))
        if screenshot:
            s.screenshot(os.path.join(os.path.dirname(screenshot), 'monitors-wine.png'))
        check(saver.poll() is None, 'the saver ended on its own')
        s.xdotool('click', '1')
        check(ended_within(saver, 5), 'a button over black on the second monitor did not end the saver')


def test_alone(prefix, scr, *_):
    """Z_PALTO.SCR copied by itself shows the pictures it carries; with some of its picture
    files beside it, those are shown and a missing one stays empty."""
    from PIL import Image
    bundled = Image.open(os.path.join(os.path.dirname(scr), 'Z_Palto0.dat')).convert('RGB')
    width, height = bundled.size
    left, top = (SCREEN[0] - width) // 2, (SCREEN[1] - height) // 2

    def carried_frame(x, y):
        if left <= x < left + width and top <= y < top + height:
            return bundled.getpixel((x - left, y - top))
        return (0, 0, 0)

    def shows(session, copy, expected, what):
        """Runs the copy, compares the screen once picture 0 is drawn, and ends it by a key."""
        saver, _ = start_saver(session, copy, '/s')
        time.sleep(2.6)
        wrong = []
        for _ in range(20):
            wrong = differences(session.screenshot(), expected, (0, 0) + SCREEN)
            if not wrong:
                break
            time.sleep(0.3)
        check(not wrong, '%s: %d pixels differ from picture 0, the first %s' % (what, len(wrong), wrong[:3]))
        session.xdotool('key', 'space')
        check(ended_within(saver, 5), '%s: the saver did not end on a key' % what)

    with Session(prefix, 'alone') as s:
        alone = os.path.join(s.dir, 'System32 copy')
        os.makedirs(alone)
        shutil.copy(scr, os.path.join(alone, 'Z_PALTO.SCR'))
        s.xdotool('mousemove', '100', '100')
        shows(s, os.path.join(alone, 'Z_PALTO.SCR'), carried_frame, 'the lone copy and the picture it carries')
        # Only picture 0 of the test's own beside it: that one shows, not the carried one.
        few = install(s, scr, where='few')
        for n in range(1, 7):
            os.remove(os.path.join(os.path.dirname(few), 'Z_Palto%d.dat' % n))
        shows(s, few, expected_run_frame, 'a copy with one picture file beside it')


def dialog_pixels_white(screen):
    x0, y0 = CLIENT[0], CLIENT[1]
    for dx, dy in ((5, 5), (330, 5), (5, 165), (330, 165), (210, 120)):
        if screen.pixel(x0 + dx, y0 + dy) != (255, 255, 255):
            return 'the dialog is not white at client (%d, %d): %s' % (dx, dy, screen.pixel(x0 + dx, y0 + dy))
    return None


def test_dialog(prefix, scr, _host=None, screenshot=None):
    with Session(prefix, 'dialog') as s:
        scr = install(s, scr, speed=b'0 and more')
        s.xdotool('mousemove', '700', '550')
        dialog = s.wine(scr, '/C:131072')  # owned by a window that does not exist: no matter
        wid = wait_for('the dialog', lambda: s.window_named(DIALOG_TITLE))
        x, y, w, h = s.geometry(wid)
        check(x < CLIENT[0] and y < CLIENT[1] and x + w > CLIENT[0] + CLIENT[2] and y + h > CLIENT[1] + CLIENT[3],
              'the dialog is not at its place: %s' % ((x, y, w, h),))
        time.sleep(0.5)
        shot = s.screenshot(screenshot)
        problem = dialog_pixels_white(shot)
        check(problem is None, problem or '')
        # Esc clicks nothing (neither button is the cancel button), nor does Enter on the
        # focused option.
        for key in ('Escape', 'Return'):
            s.xdotool('key', key)
            time.sleep(0.4)
            check(dialog.poll() is None, '%s ended the dialog' % key)
            check(settings(scr) == b'0 and more', '%s wrote the settings file' % key)
        # The stored "0" is selected and focused: Down moves to normal. Tab goes round the
        # pictures' group, OK and Cancel, back into the speed's group at the selected option
        # (selecting no other); Shift+Tab goes back to Cancel and to OK.
        s.xdotool('key', 'Down')
        time.sleep(0.2)
        for key in ['Tab'] * 9 + ['shift+Tab'] * 2:
            s.xdotool('key', key)
            time.sleep(0.1)
        check(dialog.poll() is None and settings(scr) == b'0 and more', 'Tab did more than move the focus')
        # Enter clicks the focused button, OK.
        s.xdotool('key', 'Return')
        check(ended_within(dialog, 5), 'Enter on the focused OK did not end the program')
        check(settings(scr) == b'1\r\n', 'OK wrote %r' % settings(scr))
        check(not leftovers(scr), 'temporary files were left behind: %s' % leftovers(scr))

        # The close box ends without writing, whatever was chosen.
        with open(os.path.join(os.path.dirname(scr), 'Z_Palto.ini'), 'wb') as f:
            f.write(b'2\r\n')
        dialog = s.wine(scr, '-c')
        wait_for('the dialog', lambda: s.window_named(DIALOG_TITLE))
        s.xdotool('key', 'Up')
        time.sleep(0.3)
        s.xdotool('key', 'alt+F4')
        check(ended_within(dialog, 5), 'closing the dialog did not end the program')
        check(settings(scr) == b'2\r\n', 'closing the dialog wrote %r' % settings(scr))


CANCEL_CENTRE = (338 + 234 + 48, 210 + 73 + 17)


def test_dialog_pictures(prefix, scr, _host=None, screenshot=None):
    """The pictures' group by keyboard: Tab to 参照..., Space opens the system's folder
    picker, a folder typed there and chosen shows in the dialog, and OK writes it after the
    speed; a check box turned over by Space is written too."""
    shots = os.path.dirname(screenshot) if screenshot else None
    with Session(prefix, 'dialog-pictures') as s:
        scr = install(s, scr, speed=b'0\r\n')
        photos = os.path.join(s.dir, 'photos', '2026')
        os.makedirs(photos)
        s.xdotool('mousemove', '700', '550')
        dialog = s.wine(scr, '/c')
        wait_for('the dialog', lambda: s.window_named(DIALOG_TITLE))
        time.sleep(0.5)
        s.xdotool('key', 'Tab', 'Tab', 'space')
        wait_for('the folder picker', lambda: s.window_named(PICKER_TITLE), timeout=10)
        time.sleep(1.0)
        s.screenshot(shots and os.path.join(shots, 'dialog-wine-picker.png'))
        s.xdotool('type', '--delay', '20', windows_path(photos))
        time.sleep(0.3)
        s.xdotool('key', 'Return')
        wait_for('the picker to go', lambda: not s.window_named(PICKER_TITLE), timeout=10)
        time.sleep(0.5)
        s.screenshot(shots and os.path.join(shots, 'dialog-wine-folder.png'))
        check(dialog.poll() is None and settings(scr) == b'0\r\n', 'the picker wrote the settings file')
        # On to 周りの写真を切らずに表示, Space; back round to OK, Space.
        for key in ['Tab', 'Tab', 'space'] + ['shift+Tab'] * 6 + ['space']:
            s.xdotool('key', key)
            time.sleep(0.1)
        check(ended_within(dialog, 5), 'OK did not end the program')
        written = b'0\r\nPictures=' + windows_path(photos).encode() + b'\r\nCells=whole\r\n'
        check(settings(scr) == written, 'OK wrote %r, not %r' % (settings(scr), written))
        # Esc in the picker chooses nothing: OK then writes the file as it was.
        dialog = s.wine(scr, '/c')
        wait_for('the dialog', lambda: s.window_named(DIALOG_TITLE))
        time.sleep(0.5)
        s.xdotool('key', 'Tab', 'Tab', 'space')
        wait_for('the folder picker', lambda: s.window_named(PICKER_TITLE), timeout=10)
        time.sleep(0.5)
        s.xdotool('key', 'Escape')
        wait_for('the picker to go', lambda: not s.window_named(PICKER_TITLE), timeout=10)
        time.sleep(0.3)
        for key in ['shift+Tab'] * 4 + ['space']:
            s.xdotool('key', key)
            time.sleep(0.1)
        check(ended_within(dialog, 5), 'OK did not end the program')
        check(settings(scr) == written, 'after a cancelled picker OK wrote %r' % settings(scr))


def test_dialog_enter(prefix, scr, *_):
    """Enter on each control the focus can be on: the stored option (nothing), OK (writes,
    status 0), Cancel (leaves the file, status 0)."""
    # (Shift+Tabs from the option the dialog opens on, the control then focused, whether
    # Enter ends the program, the file after it)
    cases = [(0, 'the option', False, b'2 as before'), (2, 'OK', True, b'2\r\n'),
             (1, 'Cancel', True, b'2 as before')]
    with Session(prefix, 'dialog-enter') as s:
        scr = install(s, scr)
        s.xdotool('mousemove', '700', '550')
        for tabs, focused, ends, after in cases:
            with open(os.path.join(os.path.dirname(scr), 'Z_Palto.ini'), 'wb') as f:
                f.write(b'2 as before')
            dialog = s.wine(scr, '/c')
            wait_for('the dialog', lambda: s.window_named(DIALOG_TITLE))
            time.sleep(0.3)
            for _ in range(tabs):
                s.xdotool('key', 'shift+Tab')
                time.sleep(0.1)
            s.xdotool('key', 'Return')
            check(ended_within(dialog, 3) == ends, 'Enter on %s %s the program' % (focused, 'kept' if ends else 'ended'))
            if not ends:
                s.xdotool('key', 'alt+F4')
                check(ended_within(dialog, 5), 'the close box did not end the program')
            check(dialog.returncode == 0, 'Enter on %s: the program ended with status %d' % (focused, dialog.returncode))
            check(settings(scr) == after, 'Enter on %s left the file as %r' % (focused, settings(scr)))


def host_lines(status):
    return open(status).read().split('\n') if os.path.exists(status) else []


def test_configure(prefix, scr, host, *_):
    """The desktop's settings asking for the dialog: with its window's handle, with none
    (the foreground window owns it) and the shell's Configure verb, an empty command line.
    The owner takes no input while the dialog is up and gets it back after."""
    settings_host = os.path.join(os.path.dirname(host), 'zp_settings_host.exe')
    cases = [('/c:#', CANCEL_CENTRE, b'2 as before'), ('/c', OK_CENTRE, b'2\r\n'), ('', OK_CENTRE, b'2\r\n'),
             ('-C #', CANCEL_CENTRE, b'2 as before')]
    with Session(prefix, 'configure') as s:
        scr = install(s, scr)
        for n, (args, button, written) in enumerate(cases):
            with open(os.path.join(os.path.dirname(scr), 'Z_Palto.ini'), 'wb') as f:
                f.write(b'2 as before')
            status = os.path.join(s.dir, 'status%d' % n)
            s.xdotool('mousemove', '700', '550')
            proc = s.wine(settings_host, windows_path(scr), windows_path(status), args, cwd=s.dir)
            wait_for('the dialog for "%s"' % args, lambda: s.window_named(DIALOG_TITLE))
            wait_for('the owner disabled for "%s"' % args, lambda: 'enabled 0' in host_lines(status), timeout=5)
            time.sleep(0.3)
            s.xdotool('mousemove', *map(str, button), 'click', '1')
            ended = wait_for('the saver to end for "%s"' % args,
                             lambda: next((l for l in host_lines(status) if l.startswith('saver-ended')), None),
                             timeout=10)
            check(ended == 'saver-ended 0 1', '"%s": the saver ended as "%s" (status, owner enabled)' % (args, ended))
            check(ended_within(proc, 5), 'the settings host did not end')
            check(settings(scr) == written, '"%s" left the settings file as %r' % (args, settings(scr)))


def test_refused(prefix, scr, *_):
    """A preview request with no window to draw in ends at once, showing nothing."""
    with Session(prefix, 'refused') as s:
        scr = install(s, scr)
        for args in (['/p'], ['/p', '0'], ['/p', 'abc'], ['/l:']):
            proc = s.wine(scr, *args)
            shown = []
            while proc.poll() is None:
                shown += s.windows().values()
                time.sleep(0.05)
            check(proc.returncode == 2, '"%s" ended with status %d' % (' '.join(args), proc.returncode))
            check(not shown, '"%s" showed %s' % (' '.join(args), shown))


def test_deactivate(prefix, scr, host, *_):
    """Another program taking the foreground ends the run."""
    taker = os.path.join(os.path.dirname(host), 'zp_take_foreground.exe')
    with Session(prefix, 'deactivate') as s:
        scr = install(s, scr)
        s.xdotool('mousemove', '100', '100')
        saver, _ = start_saver(s, scr, '/s')
        time.sleep(1.5)
        check(saver.poll() is None, 'the saver ended by itself')
        proc = s.wine(taker)
        check(ended_within(proc, 10) and proc.returncode == 0, 'the helper did not get the foreground')
        check(ended_within(saver, 5), 'the saver kept running without the foreground')


# A user who reads Japanese: Wine takes the user's language from the locale's name.
JAPANESE_USER = {'LANG': 'ja_JP.UTF-8', 'LC_ALL': 'ja_JP.UTF-8'}
ERROR_ACCESS_DENIED = 5


def user_settings_dir(prefix):
    """The prefix's %APPDATA%\\Z_Palto for the one user Wine runs as."""
    users = [u for u in os.listdir(os.path.join(prefix, 'drive_c', 'users')) if u != 'Public']
    check(len(users) == 1, 'the prefix has users %s' % users)
    return os.path.join(prefix, 'drive_c', 'users', users[0], 'AppData', 'Roaming', 'Z_Palto')


def ok_in_dialog(session, scr, *keys):
    dialog = session.wine(scr, '/c')
    wait_for('the dialog', lambda: session.window_named(DIALOG_TITLE))
    time.sleep(0.3)
    for key in keys:
        session.xdotool('key', key)
        time.sleep(0.2)
    session.xdotool('mousemove', *map(str, OK_CENTRE), 'click', '1')
    check(ended_within(dialog, 5), 'OK did not end the program')


def test_user_settings(prefix, scr, *_):
    """A copy in Program Files, in a directory the user may not write, keeps its settings in
    the user's %APPDATA%\\Z_Palto, read before the installed file next to the program; the
    file next to it is never written."""
    user_dir = user_settings_dir(prefix)
    installed = os.path.join(prefix, 'drive_c', 'Program Files', 'Z Palto test')
    shutil.rmtree(user_dir, ignore_errors=True)
    shutil.rmtree(installed, ignore_errors=True)
    with Session(prefix, 'user-settings') as s:
        try:
            shutil.copytree(os.path.dirname(install(s, scr, speed=b'0\r\n')), installed)
            scr = os.path.join(installed, 'Z_PALTO.SCR')
            os.chmod(installed, 0o555)
            files = sorted(os.listdir(installed))
            user_file = os.path.join(user_dir, 'Z_Palto.ini')
            s.xdotool('mousemove', '700', '550')
            # No file of the user's yet: the installed "0" is selected, and OK writes it there.
            ok_in_dialog(s, scr)
            check(open(user_file, 'rb').read() == b'0\r\n', 'OK wrote %r for the user' % open(user_file, 'rb').read())
            # The user's file comes first: "2" is selected, Up picks normal.
            with open(user_file, 'wb') as f:
                f.write(b'2 before')
            ok_in_dialog(s, scr, 'Up')
            check(open(user_file, 'rb').read() == b'1\r\n', 'OK wrote %r for the user' % open(user_file, 'rb').read())
            check(settings(scr) == b'0\r\n', 'the installed settings file changed')
            check(sorted(os.listdir(installed)) == files, 'files were added next to the installed program: %s' %
                  sorted(set(os.listdir(installed)) - set(files)))
        finally:
            os.chmod(installed, 0o755)
            shutil.rmtree(installed, ignore_errors=True)
            shutil.rmtree(user_dir, ignore_errors=True)


def registry_values(session, key):
    """The string and number values of a registry key as {name: text}; None without the key."""
    out = os.path.join(session.dir, 'export.reg')
    if os.path.exists(out):
        os.remove(out)
    done = subprocess.run(['wine', 'reg', 'export', key, windows_path(out), '/y'], env=session.env(),
                          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    if done.returncode != 0 or not os.path.exists(out):
        return None
    values = {}
    for line in open(out, encoding='utf-16').read().splitlines():
        if line.startswith('"') and '=' in line:
            name, _, value = line.partition('"=')
            if value.startswith('"') and value.endswith('"'):
                value = re.sub(r'\\(.)', r'\1', value[1:-1])
            values[name[1:]] = value
    return values


UNINSTALL_KEY = r'HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Z_Palto'
DESKTOP_KEY = r'HKCU\Control Panel\Desktop'


def test_installer(prefix, scr, *_):
    """The setup program, silently: it installs for the user alone (by default into
    %LOCALAPPDATA%\\Programs\\Z_Palto), registers the uninstaller, makes the saver the user's
    screen saver by its short path; the installed saver runs and keeps its settings per
    user; the uninstaller leaves nothing behind. The portable zip keeps them next to it."""
    setup = os.path.join(os.path.dirname(os.path.dirname(scr)), 'Z_Palto-setup.exe')
    portable = os.path.join(os.path.dirname(os.path.dirname(scr)), 'Z_Palto-win64.zip')
    user_settings = user_settings_dir(prefix)
    app_data = os.path.dirname(os.path.dirname(user_settings))
    home, name = os.path.dirname(app_data), os.path.basename(os.path.dirname(app_data))
    bundled = sorted(['Z_PALTO.SCR', 'Z_Palto.ini', 'Z_PaltoM.dat', 'LICENSE.txt'] + ['Z_Palto%d.dat' % n for n in range(7)])
    # (arguments, where the files go, the recorded location, the short path of the saver as a
    # pattern: Wine makes up its 8.3 names from a hash)
    cases = [
        ([], os.path.join(app_data, 'Local', 'Programs', 'Z_Palto'), r'C:\users\%s\AppData\Local\Programs\Z_Palto' % name,
         re.escape(r'C:\users\%s\AppData\Local\Programs\Z_Palto\Z_PALTO.SCR' % name)),
        # /D=, last, chooses the directory; Wine would quote a blank in it, which the setup
        # program does not take, so its long names have none.
        ([r'/D=C:\users\%s\SaverCollection\ZPaltoInstalled' % name], os.path.join(home, 'SaverCollection', 'ZPaltoInstalled'),
         r'C:\users\%s\SaverCollection\ZPaltoInstalled' % name,
         re.escape(r'C:\users\%s' % name) + r'(\\[^\\ .]{1,6}~[^\\ .]{1,6}){2}\\Z_PALTO\.SCR'),
    ]
    with Session(prefix, 'installer') as s:
        for args, where, location, short in cases:
            shutil.rmtree(user_settings, ignore_errors=True)
            saver_before = (registry_values(s, DESKTOP_KEY) or {}).get('SCRNSAVE.EXE')
            check(ended_within(s.wine(setup, '/S', *args), 60), 'the setup program did not end')
            check(sorted(os.listdir(where)) == sorted(bundled + ['Uninstall.exe']),
                  'installed %s' % sorted(os.listdir(where)))
            record = registry_values(s, UNINSTALL_KEY) or {}
            want = {'InstallLocation': location, 'DisplayName': 'MIRAVEX ﾎﾟﾙｶﾞ',
                    'UninstallString': '"%s\\Uninstall.exe"' % location,
                    'QuietUninstallString': '"%s\\Uninstall.exe" /S' % location}
            check(all(record.get(k) == v for k, v in want.items()), 'the uninstall record is %s' % record)
            saver = (registry_values(s, DESKTOP_KEY) or {}).get('SCRNSAVE.EXE', '')
            check(re.fullmatch(short, saver, re.IGNORECASE), 'SCRNSAVE.EXE is %r, not the short path' % saver)

            installed = os.path.join(where, 'Z_PALTO.SCR')
            s.xdotool('mousemove', '100', '100')
            running, _ = start_saver(s, installed, '/s')
            s.xdotool('key', 'space')
            check(ended_within(running, 5), 'the installed saver did not end on a key')
            default = settings(installed)
            s.xdotool('mousemove', '700', '550')
            ok_in_dialog(s, installed)
            user_file = os.path.join(user_settings, 'Z_Palto.ini')
            check(os.path.exists(user_file) and open(user_file, 'rb').read() == default,
                  'the installed saver did not keep its settings for the user')
            check(settings(installed) == default, 'the installed settings file changed')

            check(int(record.get('EstimatedSize', 'dword:0').split(':')[1], 16) > 500,
                  'EstimatedSize is %r' % record.get('EstimatedSize'))
            uninstaller = s.wine(os.path.join(where, 'Uninstall.exe'), '/S')
            check(ended_within(uninstaller, 30) and uninstaller.returncode == 0, 'the uninstaller did not succeed')
            # It returns once it is done, so that a script may go on at once.
            check(not os.path.exists(where), 'the directory was still there when the uninstaller returned')
            check(registry_values(s, UNINSTALL_KEY) is None, 'the uninstall record stayed')
            check((registry_values(s, DESKTOP_KEY) or {}).get('SCRNSAVE.EXE') == saver_before,
                  'the screen saver setting did not go back to %r' % saver_before)
            check(not os.path.exists(user_settings), 'the user settings stayed')

        shutil.rmtree(os.path.join(home, 'SaverCollection'), ignore_errors=True)

        # The portable copy: unzipped anywhere, it keeps its settings next to itself.
        zipfile.ZipFile(portable).extractall(os.path.join(s.dir, 'portable'))
        copy = os.path.join(s.dir, 'portable', 'Z_Palto', 'Z_PALTO.SCR')
        check(sorted(os.listdir(os.path.dirname(copy))) == sorted(bundled + ['PolicyDefinitions']),
              'the zip holds %s' % os.listdir(os.path.dirname(copy)))
        policies = os.path.join(os.path.dirname(copy), 'PolicyDefinitions')
        check(all(os.path.exists(os.path.join(policies, *p)) for p in
                  (['Z_Palto.admx'], ['en-US', 'Z_Palto.adml'], ['ja-JP', 'Z_Palto.adml'])),
              'the zip lacks a policy template')
        with open(os.path.join(os.path.dirname(copy), 'Z_Palto.ini'), 'wb') as f:
            f.write(b'2 portable')
        ok_in_dialog(s, copy)
        check(settings(copy) == b'2\r\n', 'the portable copy wrote %r' % settings(copy))
        check(not os.path.exists(user_settings), 'the portable copy wrote settings for the user')


def test_policy(prefix, scr, *_):
    """The machine's policy locks the speed over the user's policy and file: the run keeps
    picture 0 for the slow speed's 20 s though the file says fast, and the dialog's OK
    leaves the file as it was."""
    policy = r'Software\Policies\Z_Palto'
    with Session(prefix, 'policy') as s:
        def reg(*args):
            subprocess.run(['wine', 'reg', *args], env=s.env(), check=True, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL)
        scr = install(s, scr, speed=b'2\r\n')
        reg('add', 'HKLM\\' + policy, '/v', 'Speed', '/t', 'REG_DWORD', '/d', '0', '/f')
        reg('add', 'HKCU\\' + policy, '/v', 'Speed', '/t', 'REG_SZ', '/d', '2', '/f')
        try:
            s.xdotool('mousemove', '100', '100')
            saver, _ = start_saver(s, scr, '/s')
            # At the fast speed the next picture would begin 7 s in.
            time.sleep(9)
            wrong = differences(s.screenshot(), expected_run_frame, (0, 0) + SCREEN)
            check(not wrong, 'the locked slow speed did not hold: %d pixels differ from picture 0' % len(wrong))
            s.xdotool('key', 'space')
            check(ended_within(saver, 5), 'the saver did not end on a key')
            s.xdotool('mousemove', '700', '550')
            ok_in_dialog(s, scr, 'Up', 'Down', 'Tab', 'Down')
            check(settings(scr) == b'2\r\n', 'OK wrote %r over the locked speed' % settings(scr))
        finally:
            reg('delete', 'HKLM\\' + policy, '/f')
            reg('delete', 'HKCU\\' + policy, '/f')


def test_signing(prefix, scr, *_):
    """scripts/sign-windows (make sign) with a throwaway self-signed certificate: the saver,
    the uninstaller, the setup program and the package each carry a signature that verifies
    against it and not against another; a key that does not fit leaves a file as it was; the
    signed setup program still installs a saver that runs."""
    build = os.path.dirname(os.path.dirname(scr))
    sign = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'scripts', 'sign-windows')
    with Session(prefix, 'signing') as s:
        def certificate(name):
            cert, key = os.path.join(s.dir, name + '.pem'), os.path.join(s.dir, name + '.key')
            subprocess.run(['openssl', 'req', '-x509', '-newkey', 'rsa:2048', '-nodes', '-days', '2', '-subj',
                            '/CN=Z_Palto test ' + name, '-keyout', key, '-out', cert], check=True,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            return cert, key

        def verifies(path, cert):
            return subprocess.run(['osslsigncode', 'verify', '-CAfile', cert, '-in', path],
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode == 0

        cert, key = certificate('signer')
        other, other_key = certificate('other')
        files = []
        for source in (scr, os.path.join(os.path.dirname(scr), 'Uninstall.exe'),
                       os.path.join(build, 'Z_Palto-setup.exe'), os.path.join(build, 'Z_Palto.msi')):
            files.append(os.path.join(s.dir, os.path.basename(source)))
            shutil.copy(source, files[-1])
        check(not any(verifies(f, cert) for f in files), 'an unsigned file verified')
        # A key of another certificate: nothing is signed, nothing changes.
        before = open(files[0], 'rb').read()
        refused = subprocess.run(['bash', sign, cert, other_key, files[0]], stdout=subprocess.DEVNULL,
                                 stderr=subprocess.DEVNULL)
        check(refused.returncode != 0 and open(files[0], 'rb').read() == before,
              'signing with a key that does not fit the certificate went on')
        done = subprocess.run(['bash', sign, cert, key, *files], capture_output=True)
        check(done.returncode == 0, 'sign-windows failed: %s' % done.stderr.decode(errors='replace'))
        for f in files:
            check(verifies(f, cert), '%s does not verify' % os.path.basename(f))
            check(not verifies(f, other), '%s verifies against another certificate' % os.path.basename(f))

        where = os.path.join(s.dir, 'signed')
        check(run_setup(s, files[2], '/S', '/SAVER=0', '/D=' + windows_path(where)) == 0,
              'the signed setup program failed')
        check(os.path.exists(os.path.join(where, 'Z_PALTO.SCR')), 'the signed setup program installed nothing')
        s.xdotool('mousemove', '100', '100')
        saver, _ = start_saver(s, files[0], '/s')
        s.xdotool('key', 'space')
        check(ended_within(saver, 5), 'the signed saver did not run')
        check(run_setup(s, os.path.join(where, 'Uninstall.exe'), '/S') == 0, 'the uninstaller failed')


def run_setup(session, program, *args):
    """Runs a setup program or an uninstaller to its end; its exit status."""
    process = session.wine(program, *args)
    check(ended_within(process, 60), '%s %s did not end' % (os.path.basename(program), ' '.join(args)))
    return process.returncode


def set_desktop(session, **values):
    for name, value in values.items():
        subprocess.run(['wine', 'reg', 'add', DESKTOP_KEY, '/v', name.replace('_', '.'), '/t', 'REG_SZ', '/d', value,
                        '/f'], env=session.env(), check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def test_installer_upgrade(prefix, scr, host, *_):
    """Setup and the uninstaller never leave a mix: a running preview is asked to end, and a
    copy that holds the saver's file stops them before they change anything (exit 3). An
    upgrade goes where the last install went; each uninstaller removes only its own copy
    and record, the user's settings only with the last copy; /SAVER=0 keeps the user's
    screen saver, and removing the copy that replaced it brings the previous one back."""
    setup = os.path.join(os.path.dirname(os.path.dirname(scr)), 'Z_Palto-setup.exe')
    holder = os.path.join(os.path.dirname(host), 'zp_hold_file.exe')
    user_settings = user_settings_dir(prefix)
    app_data = os.path.dirname(os.path.dirname(user_settings))
    home, name = os.path.dirname(app_data), os.path.basename(os.path.dirname(app_data))
    default = os.path.join(app_data, 'Local', 'Programs', 'Z_Palto')
    built = {n: open(os.path.join(os.path.dirname(scr), n), 'rb').read() for n in ('Z_PALTO.SCR', 'Z_Palto0.dat')}
    other = r'C:\windows\system32\other.scr'

    def files(where):
        return {n: open(os.path.join(where, n), 'rb').read() for n in built}

    def make_old(where):
        """Marks the installed copy so that a replaced file shows."""
        with open(os.path.join(where, 'Z_PALTO.SCR'), 'ab') as f:
            f.write(b'old copy')
        with open(os.path.join(where, 'Z_Palto0.dat'), 'wb') as f:
            f.write(b'old picture')
        return files(where)

    def desktop():
        values = registry_values(s, DESKTOP_KEY) or {}
        return values.get('SCRNSAVE.EXE'), values.get('ScreenSaveActive')

    with Session(prefix, 'upgrade') as s:
        set_desktop(s, SCRNSAVE_EXE=other, ScreenSaveActive='0')
        # /SAVER=0: installed, the user's screen saver untouched.
        check(run_setup(s, setup, '/S', '/SAVER=0') == 0, 'setup /SAVER=0 failed')
        check(desktop() == (other, '0'), '/SAVER=0 changed the screen saver: %s' % (desktop(),))
        check(run_setup(s, os.path.join(default, 'Uninstall.exe'), '/S') == 0, 'the uninstaller failed')
        check(desktop() == (other, '0'), 'the uninstaller changed a screen saver it had not set: %s' % (desktop(),))

        check(run_setup(s, setup, '/S') == 0, 'setup failed')
        check(desktop()[0].upper().endswith('Z_PALTO.SCR') and desktop()[1] == '1', 'not the screen saver: %s'
              % (desktop(),))
        installed = os.path.join(default, 'Z_PALTO.SCR')

        # A preview runs while setup upgrades: it is asked to end, and every file is new.
        make_old(default)
        status = os.path.join(s.dir, 'status')
        s.xdotool('mousemove', '700', '550')
        preview = s.wine(host, windows_path(installed), windows_path(status), cwd=s.dir)
        wait_for('the preview', lambda: os.path.exists(status) and 'window ' in open(status).read())
        time.sleep(0.5)
        check(run_setup(s, setup, '/S') == 0, 'setup failed while a preview ran')
        check(files(default) == built, 'the upgrade left a mix of old and new files')
        check('saver-ended' in open(status).read(), 'the preview did not end for the upgrade')
        open(status + '.close', 'w').close()
        ended_within(preview, 10)

        # A copy that will not end (it holds the saver's file): setup and the uninstaller
        # change nothing and say so by their exit status.
        old = make_old(default)
        record = registry_values(s, UNINSTALL_KEY)
        hold = s.wine(holder, windows_path(installed))
        time.sleep(1)
        check(hold.poll() is None, 'the test could not hold the saver file')
        check(run_setup(s, setup, '/S') == 3, 'setup did not fail with 3 while the saver was held')
        check(files(default) == old, 'setup changed files while the saver was held')
        check(run_setup(s, os.path.join(default, 'Uninstall.exe'), '/S') == 3,
              'the uninstaller did not fail with 3 while the saver was held')
        check(files(default) == old and os.path.exists(os.path.join(default, 'Uninstall.exe')),
              'the uninstaller removed files while the saver was held')
        check(registry_values(s, UNINSTALL_KEY) == record, 'the uninstaller changed the record while the saver was held')
        hold.kill()
        hold.wait()

        # The upgrade goes where the copy is, not to the default; a second copy elsewhere
        # takes the record, and each uninstaller removes only its own.
        check(run_setup(s, os.path.join(default, 'Uninstall.exe'), '/S') == 0, 'the uninstaller failed')
        check(desktop() == (other, '0'), 'the previous screen saver did not come back: %s' % (desktop(),))
        first = os.path.join(home, 'SaverA')
        second = os.path.join(home, 'SaverB')
        check(run_setup(s, setup, '/S', r'/D=C:\users\%s\SaverA' % name) == 0, 'setup /D= failed')
        make_old(first)
        check(run_setup(s, setup, '/S') == 0, 'the upgrade failed')
        check(files(first) == built and not os.path.exists(default), 'the upgrade did not go where the copy was')
        check(run_setup(s, setup, '/S', r'/D=C:\users\%s\SaverB' % name) == 0, 'a second copy failed')
        os.makedirs(user_settings, exist_ok=True)
        with open(os.path.join(user_settings, 'Z_Palto.ini'), 'wb') as f:
            f.write(b'2\r\n')
        check(run_setup(s, os.path.join(first, 'Uninstall.exe'), '/S') == 0, 'removing the first copy failed')
        record = registry_values(s, UNINSTALL_KEY) or {}
        check(record.get('InstallLocation') == r'C:\users\%s\SaverB' % name,
              'removing one copy took the other\'s record: %s' % record)
        check(not os.path.exists(first) and files(second) == built, 'removing one copy touched the other')
        check(os.path.exists(os.path.join(user_settings, 'Z_Palto.ini')), 'the settings went while a copy stays')
        check(run_setup(s, os.path.join(second, 'Uninstall.exe'), '/S') == 0, 'removing the last copy failed')
        check(registry_values(s, UNINSTALL_KEY) is None and registry_values(s, r'HKCU\Software\Z_Palto') is None,
              'the records stayed after the last copy')
        check(not os.path.exists(user_settings), 'the settings stayed after the last copy')
        check(desktop() == (other, '0'), 'the screen saver setting changed: %s' % (desktop(),))


def products(session):
    """The machine's uninstall records named Z_Palto, as {key: {value: text}}."""
    done = subprocess.run(['wine', 'reg', 'query', r'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall', '/s'],
                          env=session.env(), capture_output=True)
    found, key = {}, None
    for line in done.stdout.decode('utf-8', 'replace').splitlines():
        if line.startswith('HKEY_'):
            key = line.strip()
        elif line.strip() and key:
            parts = line.split(None, 2)
            if len(parts) == 3:
                found.setdefault(key, {})[parts[0]] = parts[2].strip()
    return {k: v for k, v in found.items() if v.get('DisplayName') == 'Z_Palto'}


def test_msi(prefix, scr, host, *_):
    """The per-machine package under Wine's msiexec: installed into Program Files for every
    user without touching anyone's screen saver, upgraded by the next version (one record
    left), repaired, and removed with nothing left behind."""
    build = os.path.dirname(os.path.dirname(scr))
    msi, next_msi = os.path.join(build, 'Z_Palto.msi'), os.path.join(build, 'tests', 'Z_Palto-next.msi')
    program_files = os.path.join(prefix, 'drive_c', 'Program Files')
    where = os.path.join(program_files, 'Z_Palto')
    user_settings = user_settings_dir(prefix)
    want = sorted(['Z_PALTO.SCR', 'Z_Palto.ini', 'Z_PaltoM.dat', 'LICENSE.txt', 'PolicyDefinitions'] +
                  ['Z_Palto%d.dat' % n for n in range(7)])
    other = r'C:\windows\system32\other.scr'

    def msiexec(*args):
        process = subprocess.Popen(['wine', 'msiexec', *args], env=s.env(), stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL)
        check(ended_within(process, 120), 'msiexec %s did not end' % ' '.join(args))
        return process.returncode

    with Session(prefix, 'msi') as s:
        set_desktop(s, SCRNSAVE_EXE=other, ScreenSaveActive='0')
        before = sorted(os.listdir(program_files))
        check(msiexec('/i', windows_path(msi), '/qn') == 0, 'msiexec /i failed')
        check(sorted(os.listdir(where)) == want, 'installed %s' % sorted(os.listdir(where)))
        check(sorted(os.listdir(os.path.join(where, 'PolicyDefinitions'))) == ['Z_Palto.admx', 'en-US', 'ja-JP'],
              'the policy templates are not all there')
        records = products(s)
        check([r.get('DisplayVersion') for r in records.values()] == ['1.0.0'], 'records: %s' % records)
        values = registry_values(s, DESKTOP_KEY) or {}
        check((values.get('SCRNSAVE.EXE'), values.get('ScreenSaveActive')) == (other, '0'),
              'the package changed the screen saver: %s' % values)
        # An installed copy keeps each user's settings in their profile.
        shutil.rmtree(user_settings, ignore_errors=True)
        s.xdotool('mousemove', '700', '550')
        ok_in_dialog(s, os.path.join(where, 'Z_PALTO.SCR'))
        check(os.path.exists(os.path.join(user_settings, 'Z_Palto.ini')), 'the installed copy kept no user settings')
        shutil.rmtree(user_settings, ignore_errors=True)

        check(msiexec('/i', windows_path(next_msi), '/qn') == 0, 'the upgrade failed')
        records = products(s)
        check([r.get('DisplayVersion') for r in records.values()] == ['1.0.1'], 'after the upgrade: %s' % records)
        check(sorted(os.listdir(where)) == want, 'after the upgrade: %s' % sorted(os.listdir(where)))

        for name in ('Z_PALTO.SCR', 'Z_Palto3.dat'):
            os.remove(os.path.join(where, name))
        # Repair as the maintenance run does it (Wine's msiexec has no working /f).
        check(msiexec('/i', windows_path(next_msi), 'REINSTALL=ALL', 'REINSTALLMODE=omus', '/qn') == 0,
              'the repair failed')
        check(sorted(os.listdir(where)) == want, 'after the repair: %s' % sorted(os.listdir(where)))
        check(open(os.path.join(where, 'Z_PALTO.SCR'), 'rb').read() == open(scr, 'rb').read(),
              'the repair did not bring the saver back')

        check(msiexec('/x', windows_path(next_msi), '/qn') == 0, 'msiexec /x failed')
        check(sorted(os.listdir(program_files)) == before, 'left in Program Files: %s' % sorted(os.listdir(program_files)))
        check(products(s) == {}, 'records left: %s' % products(s))


# The dialog's controls in twips, by native id: left and top in the client area (the
# options' inside the frame at 345, 165), width and height.
DIALOG_TWIPS = {100: (3525, 360, 1440, 500), 101: (3510, 1095, 1440, 500), 102: (345, 165, 2445, 2145),
                103: (345 + 255, 165 + 480, 1890, 300), 104: (345 + 255, 165 + 1005, 1785, 285),
                105: (345 + 255, 165 + 1505, 1695, 300),
                # The pictures' group, under them.
                106: (345, 2475, 4620, 2730), 107: (345 + 255, 2475 + 390, 4110, 375),
                108: (345 + 255, 2475 + 885, 1440, 450), 109: (345 + 1845, 2475 + 885, 2520, 450),
                110: (345 + 255, 2475 + 1485, 4110, 300), 111: (345 + 255, 2475 + 1875, 4110, 300),
                112: (345 + 255, 2475 + 2265, 4110, 300)}


def twips_at(dpi):
    def px(t):
        return int(t * dpi / 1440 + 0.5)
    return {i: (px(x), px(y), px(x + w) - px(x), px(y + h) - px(y)) for i, (x, y, w, h) in DIALOG_TWIPS.items()}


def test_dpi(prefix, scr, host, *_):
    """Moved to a monitor of another DPI, the dialog lays its twips out again in that
    monitor's pixels and takes the rectangle the system suggests; it still works after."""
    mover = os.path.join(os.path.dirname(host), 'zp_dpi_change.exe')

    def set_system_dpi(session, dpi):  # for the programs started after
        subprocess.run(['wine', 'reg', 'add', r'HKCU\Control Panel\Desktop', '/v', 'LogPixels', '/t', 'REG_DWORD',
                        '/d', str(dpi), '/f'], env=session.env(), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    with Session(prefix, 'dpi') as s:
        scr = install(s, scr, speed=b'2 before')
        s.xdotool('mousemove', '700', '550')
        # Made on a monitor of 144 dpi, the dialog is laid out in its pixels from the start.
        set_system_dpi(s, 144)
        try:
            dialog = s.wine(scr, '/c')
            wait_for('the dialog', lambda: s.window_named(DIALOG_TITLE))
        finally:
            set_system_dpi(s, 96)
        previous = 144
        for dpi in (192, 96, 144):
            out = os.path.join(s.dir, 'dpi%d.txt' % dpi)
            moving = s.wine(mover, DIALOG_TITLE, str(dpi), windows_path(out))
            check(ended_within(moving, 10) and moving.returncode == 0, 'could not move the dialog to %d dpi' % dpi)
            lines = [l.split() for l in open(out).read().splitlines()]
            suggested = next(l[1:] for l in lines if l[0] == 'suggested')
            window = next(l[2:] for l in lines if l[:2] == ['after', 'window'])
            def controls(when):
                return {int(l[2]): tuple(map(int, l[3:])) for l in lines if l[:2] == [when, 'control']}
            check(controls('before') == twips_at(previous), 'at %d dpi the controls were at %s' % (previous, controls('before')))
            check(window == suggested, 'at %d dpi the dialog is at %s, not at the suggested %s' % (dpi, window, suggested))
            check(controls('after') == twips_at(dpi), 'at %d dpi the controls are at %s, not %s' %
                  (dpi, controls('after'), twips_at(dpi)))
            previous = dpi
        check(dialog.poll() is None, 'the dialog ended')
        s.xdotool('key', 'Down')
        time.sleep(0.3)
        s.xdotool('key', 'shift+Tab', 'shift+Tab', 'space')  # from the options back to OK
        check(ended_within(dialog, 5), 'OK did not end the program after the moves')
        check(settings(scr) == b'0\r\n', 'OK wrote %r' % settings(scr))


def test_power(prefix, scr, *_):
    """The 1 ms system timer is held only while a transition runs: from the first tick,
    which starts picture 0's transition, to its end; at the slow speed nothing else happens
    before 21 s."""
    with Session(prefix, 'power') as s:
        scr = install(s, scr)
        trace = os.path.join(s.dir, 'trace')
        s.xdotool('mousemove', '100', '100')
        saver = s.wine(scr, '/s', env={'ZP_TRACE': windows_path(trace)})

        def events():
            lines = open(trace).read().split('\n') if os.path.exists(trace) else []
            return [l.split()[1:] for l in lines if l]
        wait_for('the first transition to end', lambda: any(e[0] == 'done' for e in events()), timeout=10)
        time.sleep(1.0)
        timer = [(e[0], e[1]) for e in events() if e[0] in ('tick', 'fine-timer', 'done')]
        check(timer == [('tick', '1'), ('fine-timer', '1'), ('done', '0'), ('fine-timer', '0')],
              'the fine timer is not held for the transition alone: %s' % timer)
        s.xdotool('mousemove', '105', '100')
        check(ended_within(saver, 5), 'a real mouse movement did not end the saver')


def test_dialog_write_fails(prefix, scr, host, *_):
    """OK on a settings file that cannot be replaced: a message box gives the reason in the
    system's words and the user's language, the program ends once it is read, and nothing
    is touched."""
    reader = os.path.join(os.path.dirname(host), 'zp_read_message.exe')

    def directory(ini):
        os.mkdir(ini)  # a directory where the file should be

    def read_only(ini):
        with open(ini, 'wb') as f:
            f.write(b'0 kept')
        os.chmod(ini, 0o444)  # Wine gives it the read-only attribute; root could write it

    with Session(prefix, 'dialog-fail') as s:
        for name, make in (('directory', directory), ('read-only', read_only)):
            scr = install(s, scr, speed=None, where=name)
            ini = os.path.join(os.path.dirname(scr), 'Z_Palto.ini')
            make(ini)
            before = open(ini, 'rb').read() if os.path.isfile(ini) else None
            s.xdotool('mousemove', '700', '550')
            dialog = s.wine(scr, '/c', env=JAPANESE_USER)
            wait_for('the dialog', lambda: s.window_named(DIALOG_TITLE))
            time.sleep(0.3)
            s.xdotool('mousemove', *map(str, OK_CENTRE), 'click', '1')
            # The reason comes in a message box; the program ends when it is dismissed.
            text_file = os.path.join(s.dir, name + '.txt')
            reading = s.wine(reader, windows_path(text_file), str(ERROR_ACCESS_DENIED), env=JAPANESE_USER)
            check(ended_within(reading, 15) and reading.returncode == 0, '%s: no message box' % name)
            box, _, system = open(text_file, encoding='utf-8').read().partition('\n--system--\n')
            check(box.startswith('設定を保存できませんでした。') and system and system in box and
                  'Permission denied' not in box, '%s: the message box says %r, not %r' % (name, box, system))
            check(dialog.poll() is None, 'the program ended before the message box was read')
            s.xdotool('key', 'Return')
            check(ended_within(dialog, 5), 'the program did not end after the message box')
            check(dialog.returncode == 1, '%s: a failed save ended with status %d, not 1' % (name, dialog.returncode))
            if before is None:
                check(os.path.isdir(ini) and not os.listdir(ini), 'the settings directory was touched')
            else:
                check(open(ini, 'rb').read() == before, 'the read-only file was written')
            check(not leftovers(scr), 'temporary files were left behind: %s' % leftovers(scr))


def test_preview(prefix, scr, host, *_):
    with Session(prefix, 'preview') as s:
        scr = install(s, scr)
        status = os.path.join(s.dir, 'status')
        s.xdotool('mousemove', '700', '550')
        proc = s.wine(host, windows_path(scr), windows_path(status), cwd=s.dir)

        def lines():
            return open(status).read().split('\n') if os.path.exists(status) else []
        first = wait_for('the preview host', lambda: next((l for l in lines() if l.startswith('window ')), None))
        _, _, cx, cy = first.split()
        cx, cy = int(cx), int(cy)
        # The 800 x 600 frame in 320 x 240: scale 0.4, picture 0 (120 x 80) as 48 x 32 at 136, 104.
        left, top = cx + 136, cy + 104

        def near(c, want, tolerance=12):
            return all(abs(a - b) <= tolerance for a, b in zip(c, want))

        def preview_shows():
            shot = s.screenshot()
            return (near(shot.pixel(left + 12, top + 16), flattened(p0(30, 40))) and
                    near(shot.pixel(left + 36, top + 16), flattened(p0(90, 40))) and
                    shot.pixel(cx + 20, cy + 20) == (0, 0, 0) and shot.pixel(cx + 300, cy + 220) == (0, 0, 0))
        time.sleep(2.6)
        wait_for('picture 0 in the preview', preview_shows, timeout=8, step=0.3)
        # Input over the preview does not end it.
        s.xdotool('mousemove', str(cx + 100), str(cy + 100))
        s.xdotool('mousemove', str(cx + 160), str(cy + 120), 'click', '1')
        s.xdotool('key', 'a', 'Escape')
        time.sleep(1.0)
        check('saver-ended' not in lines(), 'input ended the preview')
        check(preview_shows(), 'the preview went away after input')
        # The preview ends with its parent window.
        open(status + '.close', 'w').close()
        closed = wait_for('the host to close', lambda: next((l for l in lines() if l.startswith('closed')), None))
        check(closed != 'closed still-running', 'the preview outlived its parent window')
        check(ended_within(proc, 5), 'the preview host did not end')


def setup(prefix_file):
    path = tempfile.mkdtemp(prefix='zp-wineprefix-')
    with open(prefix_file, 'w') as f:
        f.write(path)
    make_prefix(path)


def cleanup(prefix_file):
    if not os.path.exists(prefix_file):
        return
    path = open(prefix_file).read().strip()
    if path.startswith(tempfile.gettempdir()) and 'zp-wineprefix-' in path:
        os.system('WINEPREFIX=%s wineserver -k >/dev/null 2>&1' % path)
        shutil.rmtree(path, ignore_errors=True)
    os.remove(prefix_file)


TESTS = {'run-mode': test_run_mode, 'formats': test_formats, 'copies': test_copies, 'dialog': test_dialog,
         'dialog-write-fails': test_dialog_write_fails, 'preview': test_preview, 'configure': test_configure,
         'refused': test_refused, 'deactivate': test_deactivate, 'power': test_power,
         'user-settings': test_user_settings, 'installer': test_installer,
         'dpi': test_dpi, 'dialog-enter': test_dialog_enter,
         'orientation': test_orientation, 'wheel': test_wheel, 'alone': test_alone, 'photos': test_photos,
         'dialog-pictures': test_dialog_pictures, 'screens': test_screens, 'monitors': test_monitors,
         'installer-upgrade': test_installer_upgrade, 'msi': test_msi, 'folder': test_folder,
         'policy': test_policy, 'signing': test_signing}


def main(argv):
    if argv[1] == 'setup':
        return setup(argv[2])
    if argv[1] == 'cleanup':
        return cleanup(argv[2])
    prefix = open(argv[2]).read().strip()
    check(os.path.exists(argv[3]), 'the program is not built: ' + argv[3])
    started = time.monotonic()
    TESTS[argv[1]](prefix, *argv[3:])
    print('%s passed in %.1f s' % (argv[1], time.monotonic() - started))


if __name__ == '__main__':
    try:
        main(sys.argv)
    except Failure as e:
        print('FAILED:', e, file=sys.stderr)
        sys.exit(1)
