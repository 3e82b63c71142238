"""The program in the settings it meets on Linux desktops: no display at all, XScreenSaver's
window, a scaled screen, several monitors, and an installed copy started through its link."""

import os
import shutil
import subprocess
import tempfile
import time
import unittest
import xml.etree.ElementTree as ElementTree

import xharness
from xharness import BIN, CENTRE_SIZE, COLOURS, DesktopCase, wait_until

BLACK = (0, 0, 0)


class NoDisplay(unittest.TestCase):
    RUN_SAVER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "run-saver")

    def run_without(self, args=(), command=None, **extra):
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}
        env.update(extra)
        with tempfile.TemporaryDirectory() as runtime:
            env["XDG_RUNTIME_DIR"] = runtime
            return subprocess.run([command or BIN, *args], env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                  text=True, timeout=10, cwd=runtime)

    def test_one_clear_line_and_status_1(self):
        for name, args, extra, word in (("nothing set", (), {}, "saver"),
                                        ("an unreachable display", (), {"DISPLAY": ":64999"}, "display"),
                                        ("the dialog", ("/c",), {}, "dialog")):
            with self.subTest(name):
                out = self.run_without(args, **extra)
                self.assertEqual(out.returncode, 1, "ends with status 1, not by a signal")
                lines = out.stderr.strip().splitlines()
                self.assertEqual(len(lines), 1, out.stderr)
                self.assertIn("display", lines[0])
                self.assertIn(word, lines[0])
                self.assertEqual(out.stdout, "")

    def test_the_line_names_the_cause(self):
        # name, arguments, environment, Qt's plug-ins gone, the line
        cases = [
            ("X asked for, DISPLAY unset", ["--x11"], {}, False,
             "z_palto: no X display to connect to (DISPLAY is unset)"),
            ("a display that is not there", [], {"DISPLAY": ":64999"}, False,
             "z_palto: the X display :64999 refused the connection (no X server there, or this user may not use it)"),
            ("Qt on Wayland with no compositor", [], {"DISPLAY": ":64999", "QT_QPA_PLATFORM": "wayland"}, False,
             "z_palto: the Wayland compositor wayland-0 refused the connection"),
            ("no X11 plug-in", [], {"DISPLAY": ":64999"}, True,
             "z_palto: Qt's X11 platform plug-in is not installed (Debian: libqt6gui6)"),
            ("no Wayland plug-in", [], {"DISPLAY": ":64999", "QT_QPA_PLATFORM": "wayland"}, True,
             "z_palto: Qt's Wayland platform plug-in is not installed (Debian: qt6-wayland)"),
        ]
        with tempfile.TemporaryDirectory() as bare:
            # A copy whose qt.conf points Qt at an empty plug-in folder: a system without them.
            program = os.path.join(bare, "z_palto")
            shutil.copy2(BIN, program)
            os.mkdir(os.path.join(bare, "plugins"))
            with open(os.path.join(bare, "qt.conf"), "w") as f:
                f.write(f"[Paths]\nPlugins={bare}/plugins\n")
            for name, args, extra, without_plugins, line in cases:
                with self.subTest(name):
                    out = self.run_without(args, command=program if without_plugins else None, **extra)
                    self.assertEqual(out.returncode, 1, out.stderr)
                    self.assertEqual(out.stderr, line + "\n")

    def test_run_saver_with_the_dialog_switch_says_it_needs_a_display(self):
        if os.path.realpath(BIN) != os.path.realpath(os.path.join(os.path.dirname(self.RUN_SAVER), "..", "build",
                                                                  "linux", "bin", "z_palto")):
            self.skipTest("scripts/run-saver runs build/linux/bin of this checkout, not ZP_QT_BIN")
        out = self.run_without(("/c",), command=self.RUN_SAVER)
        self.assertEqual(out.returncode, 1, out.stderr)
        self.assertIn("settings dialog", out.stderr)
        self.assertEqual(len(out.stderr.strip().splitlines()), 1, out.stderr)


class ArgumentText(DesktopCase):
    # A configure switch opens the dialog; the saver's own forms run it (anything else is a
    # mistake: test_command_line).
    CASES = [
        (["/c"], "dialog"), (["/C"], "dialog"), (["-c"], "dialog"), (["-C"], "dialog"),
        (["--speed", "1", "/c"], "dialog"),
        ([], "saver"), (["-root"], "saver"), (["--root"], "saver"), (["--speed", "2"], "saver"),
    ]

    def test_mode_by_argument_text(self):
        d = self.program_dir()
        for args, mode in self.CASES:
            with self.subTest(args=args):
                p = self.start(d, args)
                title = "Form1" if mode == "saver" else "MIRAVEX ﾎﾟﾙｶﾞ  設定"
                self.assertIsNotNone(p.window(title), f"no {mode} window")
                other = "MIRAVEX ﾎﾟﾙｶﾞ  設定" if mode == "saver" else "Form1"
                self.assertEqual(self.xs.windows(other), [])
                self.send_signal(p)
                self.assertEnds(p)


class XScreenSaverWindow(DesktopCase):
    def test_draws_into_the_given_window_and_leaves_input_alone(self):
        d = self.program_dir()
        # A host as large as the screen (the daemon's window) shows the frame as it is; a
        # smaller one (a preview) shows the whole screen's layout shrunk to fit, centred.
        # host size, how, shrink factor, where the shrunk screen lies in the host
        cases = [((800, 600), "environment", 1.0, (0, 0)), ((400, 300), "argument", 0.5, (0, 0)),
                 ((320, 180), "environment", 0.3, (40, 0))]
        for host_size, how, scale, (ax, ay) in cases:
            with self.subTest(host=host_size, how=how):
                hx, hy = (0, 0) if host_size == (800, 600) else (50, 40)
                host = self.xs.host_window(hx, hy, *host_size)
                if how == "environment":
                    p = self.start(d, ["-root"], env={"XSCREENSAVER_WINDOW": hex(host)})
                else:
                    p = self.start(d, ["-root", "-window-id", str(host)])
                self.assertTrue(self.shown_inside(host), "no window inside the host")
                wait_until(lambda: p.elapsed() > 2.6, 4)
                w, h = round(CENTRE_SIZE[0] * scale), round(CENTRE_SIZE[1] * scale)
                cx = hx + ax + round((800 - CENTRE_SIZE[0]) / 2 * scale)
                cy = hy + ay + round((600 - CENTRE_SIZE[1]) / 2 * scale)
                self.screenshot(f"xscreensaver-{host_size[0]}x{host_size[1]}")
                # Inside the shrunk picture, away from its blended edge, and black around it.
                self.assertEqual(self.xs.colours(cx + 1, cy + 1, w - 2, h - 2), {COLOURS[0]})
                self.assertEqual(self.xs.colours(cx - 4, cy, 3, 3), {BLACK})
                self.assertEqual(self.xs.colours(cx + w + 1, cy + h + 1, 3, 3), {BLACK})
                if host_size != (800, 600):
                    self.assertEqual(self.xs.colours(0, 0, 40, 30), {BLACK}, "nothing outside the host window")
                # Input is the daemon's: keys, clicks and movement leave the saver running.
                self.xs.xdotool("mousemove", str(cx), str(cy))
                self.xs.xdotool("key", "x")
                self.xs.xdotool("click", "1")
                self.xs.xdotool("mousemove_relative", "5", "5")
                time.sleep(0.4)
                self.assertTrue(p.running())
                self.send_signal(p)
                self.assertIsNotNone(p.wait(1.0))
                self.xs.destroy_window(host)

    def test_follows_the_host_window_when_it_is_resized(self):
        d = self.program_dir()

        def centre_shown(size, scale):
            # Where a host of `size` at the corner shows the centre picture: the layout of
            # the screen (800 x 600) or of a larger host, shrunk to fit a smaller one.
            layout = (max(800, size[0]), max(600, size[1])) if scale == 1.0 else (800, 600)
            ax, ay = (size[0] - round(layout[0] * scale)) // 2, (size[1] - round(layout[1] * scale)) // 2
            x = ax + round((layout[0] - CENTRE_SIZE[0]) / 2 * scale)
            y = ay + round((layout[1] - CENTRE_SIZE[1]) / 2 * scale)
            return x, y, round(CENTRE_SIZE[0] * scale), round(CENTRE_SIZE[1] * scale)

        # first size, its shrink factor, the size the host is given, its shrink factor
        cases = [((400, 300), 0.5, (800, 600), 1.0), ((800, 600), 1.0, (400, 300), 0.5),
                 ((400, 300), 0.5, (600, 450), 0.75)]
        for before, scale_before, after, scale_after in cases:
            with self.subTest(before=before, after=after):
                host = self.xs.host_window(0, 0, *before)
                p = self.start(d, ["-root", "-window-id", str(host)])
                self.assertTrue(self.shown_inside(host), "no window inside the host")
                wait_until(lambda: p.elapsed() > 2.6, 4)
                x, y, w, h = centre_shown(before, scale_before)
                self.assertEqual(self.xs.colours(x + 1, y + 1, w - 2, h - 2), {COLOURS[0]})

                self.xs.xdotool("windowsize", str(host), str(after[0]), str(after[1]))
                x, y, w, h = centre_shown(after, scale_after)
                shown = wait_until(lambda: self.xs.colours(x + 1, y + 1, w - 2, h - 2) == {COLOURS[0]}, 2)
                self.screenshot(f"host-resized-{before[0]}x{before[1]}-to-{after[0]}x{after[1]}")
                self.assertTrue(shown, "the centre picture is not centred in the resized host")
                self.assertEqual(self.xs.colours(x - 4, y, 3, 3), {BLACK})
                self.assertEqual(self.xs.colours(x + w + 1, y + h + 1, 3, 3), {BLACK})
                # Input stays the daemon's after the resize; a signal still ends it at once.
                self.xs.xdotool("mousemove", str(x), str(y))
                self.xs.xdotool("key", "x")
                time.sleep(0.3)
                self.assertTrue(p.running())
                self.send_signal(p)
                self.assertIsNotNone(p.wait(1.0))
                self.xs.destroy_window(host)

    def test_ends_when_its_window_goes(self):
        host = self.xs.host_window(0, 0, 300, 200)
        p = self.start(self.program_dir(), env={"XSCREENSAVER_WINDOW": str(host)})
        self.assertTrue(self.shown_inside(host))
        self.xs.destroy_window(host)
        self.assertEnds(p, within=1.0, status=0)

    def test_a_window_that_does_not_exist(self):
        p = self.start(self.program_dir(), env={"XSCREENSAVER_WINDOW": "0x7654321"})
        self.assertEnds(p, within=2.0, status=1)
        self.assertIn("0x7654321", p.output())


class HiDpi(DesktopCase):
    screen = (1600, 1200)

    def test_scaled_twice_covers_the_screen_and_stays_sharp(self):
        # A one-pixel checkerboard shows whether any smoothing crept into the scaling.
        def checker(x, y):
            return COLOURS[0] if (x + y) % 2 == 0 else COLOURS[1]
        p = self.start_saver(self.program_dir(centre=checker), env={"QT_SCALE_FACTOR": "2"})
        self.assertEqual(self.xs.geometry(p.saver), (0, 0, 1600, 1200))
        wait_until(lambda: p.elapsed() > 2.8, 4)
        self.screenshot("hidpi")
        # 800 x 600 logical pixels; the picture's 100 x 80 become 200 x 160 device pixels.
        x0, y0 = 2 * (800 - CENTRE_SIZE[0]) // 2, 2 * (600 - CENTRE_SIZE[1]) // 2
        rows = self.xs.pixels(x0, y0, 2 * CENTRE_SIZE[0], 2 * CENTRE_SIZE[1])
        for y, row in enumerate(rows):
            for x, colour in enumerate(row):
                expected = checker(x // 2, y // 2)
                if colour != expected:
                    self.fail(f"device pixel {x},{y} of the picture is {colour}, expected {expected}")
        self.assertEqual(self.xs.colours(x0 - 2, y0, 2, 2), {BLACK})
        self.xs.xdotool("key", "x")
        self.assertEnds(p)

    def test_the_dialog_scales_with_it(self):
        p = self.start(self.program_dir(), ["/c"], env={"QT_SCALE_FACTOR": "2"})
        window = p.window("MIRAVEX ﾎﾟﾙｶﾞ  設定")
        self.assertIsNotNone(window)
        self.assertEqual(self.xs.geometry(window), (676, 420, 676, 716))


class SeveralMonitors(DesktopCase):
    screen = (1040, 480)
    MONITORS = (("LEFT", 1, 0, 0, 640, 480), ("RIGHT", 0, 640, 0, 400, 300))

    def setUp(self):
        super().setUp()
        # Xvfb keeps a monitor of its own over the whole screen (it cannot be removed), so
        # the program sees three.
        for monitor in self.MONITORS:
            self.xs.add_monitor(*monitor)

    def test_a_monitor_plugged_in_is_covered_too(self):
        p = self.start_saver(self.program_dir())
        self.xs.add_monitor("PLUGGED", 0, 640, 300, 400, 180)
        self.assertTrue(wait_until(lambda: (640, 300, 400, 180) in
                                   {self.xs.geometry(w) for w in self.xs.windows("Form1")}))
        self.assertEqual(self.xs.focused_window(), p.saver, "the primary window keeps the focus")
        self.assertEqual(self.xs.colours(640, 300, 400, 180), {BLACK})
        tree = self.xs.run("xwininfo", "-root", "-children").stdout
        topmost = next(line for line in tree.splitlines() if '"Form1"' in line)
        self.assertEqual(int(topmost.split()[0], 16), p.saver, "the primary window stays on top")
        self.xs.xdotool("key", "x")
        self.assertEnds(p)

    def test_every_monitor_covered_the_animation_on_the_primary(self):
        self.xs.xdotool("mousemove", "900", "100")  # rests on the right-hand monitor
        p = self.start_saver(self.program_dir())
        wait_until(lambda: p.elapsed() > 2.8, 4)
        self.screenshot("monitors")
        geometries = {self.xs.geometry(w) for w in self.xs.windows("Form1")}
        self.assertEqual(geometries, {(0, 0, 640, 480), (640, 0, 400, 300), (0, 0, 1040, 480)})
        cx, cy = (640 - CENTRE_SIZE[0]) // 2, (480 - CENTRE_SIZE[1]) // 2
        self.assertEqual(self.xs.colours(cx, cy, *CENTRE_SIZE), {COLOURS[0]}, "centred on the primary monitor")
        self.assertEqual(self.xs.colours(640, 0, 400, 300), {BLACK})
        self.assertTrue(p.running())
        self.xs.xdotool("mousemove_relative", "1", "0")
        self.assertEnds(p)


class Installed(DesktopCase):
    def test_make_install_then_run_through_each_way_in(self):
        build = os.environ.get("ZP_BUILD_DIR")
        if not build:
            self.skipTest("ZP_BUILD_DIR is not set")
        prefix = os.path.join(self.tmp, "prefix")
        out = subprocess.run(["cmake", "--install", build, "--prefix", prefix], stdout=subprocess.PIPE,
                             stderr=subprocess.STDOUT, text=True)
        self.assertEqual(out.returncode, 0, out.stdout)
        data = os.path.join(prefix, "share", "z_palto")
        with open(os.path.join(prefix, "share", "applications", "z_palto.desktop"), encoding="utf-8") as f:
            entry = f.read().splitlines()
        self.assertIn("Name=Z_Palto", entry)
        self.assertIn("Exec=z_palto /c", entry)
        xml = ElementTree.parse(os.path.join(prefix, "share", "xscreensaver", "config", "z_palto.xml"))
        self.assertEqual(xml.getroot().get("name"), "z_palto")

        # Started from bin or through XScreenSaver's link, it finds its data in share/z_palto.
        xharness.write_pictures(data)
        for way in ("bin", os.path.join("libexec", "xscreensaver")):
            with self.subTest(way):
                p = self.started(xharness.Program(self.xs, os.path.join(prefix, way), (),
                                                  {"XDG_RUNTIME_DIR": self.runtime, "HOME": self.home}))
                self.assertIsNotNone(p.window("Form1"))
                wait_until(lambda: p.elapsed() > 2.8, 4)
                cx, cy = (800 - CENTRE_SIZE[0]) // 2, (600 - CENTRE_SIZE[1]) // 2
                self.assertEqual(self.xs.colours(cx, cy, *CENTRE_SIZE), {COLOURS[0]})
                self.send_signal(p)
                self.assertIsNotNone(p.wait(2.0))


class WindowIcon(DesktopCase):
    def test_both_windows_carry_the_program_icon(self):
        if os.environ.get("ZP_QT_HAVE_ICON") != "1":
            self.skipTest("this build has no program icon yet")
        d = self.program_dir()
        for args, title in (([], "Form1"), (["/c"], "MIRAVEX ﾎﾟﾙｶﾞ  設定")):
            with self.subTest(title):
                p = self.start(d, args)
                window = p.window(title)
                self.assertIsNotNone(window)
                icon = self.xs.run("xprop", "-id", str(window), "_NET_WM_ICON").stdout
                self.assertIn("Icon (32 x 32)", icon)
                self.send_signal(p)
                self.assertEnds(p)


if __name__ == "__main__":
    unittest.main()
