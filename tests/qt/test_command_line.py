"""The command line: help and the version, and every mistake, end before any window with
the right status on the right stream; the options that run the program reach it."""

import os
import subprocess
import time
import unittest

from xharness import CENTRE_SIZE, COLOURS, DesktopCase, wait_until

TITLE = "MIRAVEX ﾎﾟﾙｶﾞ  設定"
CLIENT = (338, 210, 338, 358)
OK = (CLIENT[0] + 235 + 48, CLIENT[1] + 24 + 17)


class Options(DesktopCase):
    # arguments, exit status, a word the first line must hold
    PRINTED = [
        (["--help"], "Usage: z_palto"), (["-h"], "Usage: z_palto"), (["-help"], "Usage: z_palto"),
        (["--version"], "z_palto "), (["-version"], "z_palto "), (["/c", "--help"], "Usage: z_palto"),
    ]
    MISTAKES = [
        (["--bogus"], "bogus"), (["-x"], "'-x'"), (["-window-id", "0xZZ"], "0xZZ"), (["-window-id", "0"], "'0'"),
        (["--window-id", "12abc"], "12abc"), (["-window-id", "-5"], "-5"), (["-window-id"], "window-id"),
        (["--speed", "3"], "'3'"), (["--speed", "fast"], "fast"), (["--speed", " 1"], "' 1'"), (["--speed"], "speed"),
        (["--settings"], "settings"), (["--settings", ""], "settings"),
        (["/s"], "/s"), (["/c:123"], "/c:123"), (["c"], "'c'"), (["/c", "x"], "'x'"), (["/c", ""], "''"),
        (["/c "], "'/c '"), (["/c", "-C"], "more than once"), (["-c", "-c"], "more than once"),
        (["--wayland", "--x11"], "exclude"), (["--output"], "output"), (["--output", ""], "output"),
        (["--pictures"], "pictures"), (["--pictures", ""], "pictures"),
        (["--add-to-xscreensaver", "--speed", "1"], "no other"), (["/c", "--add-to-xscreensaver"], "no other"),
        (["--screens", "all"], "'all'"), (["--screens", "Each"], "'Each'"), (["--screens"], "screens"),
    ]
    # Mistakes in the options' form, in the words of GNU programs, the option as written.
    FORM = [
        (["--bogus"], "unknown option '--bogus'"), (["-x"], "unknown option '-x'"),
        (["--bogus=1"], "unknown option '--bogus'"), (["/c", "--nope", "--speed"], "unknown option '--nope'"),
        (["--speed"], "option '--speed' requires an argument"),
        (["-window-id"], "option '-window-id' requires an argument"),
        (["--root=yes"], "option '--root' doesn't allow an argument"),
        (["--wayland=1"], "option '--wayland' doesn't allow an argument"),
        (["--", "--bogus"], "unexpected argument '--bogus'"),
        (["--speed", "--root"], "'--root' is not a speed (0 slow, 1 normal, 2 fast)"),
    ]
    HINT = "Try 'z_palto --help' for more information."

    def run_program(self, args):
        env = {k: v for k, v in os.environ.items() if k not in ("XSCREENSAVER_WINDOW", "WAYLAND_DISPLAY")}
        env.update(self.xs.env())
        env.update({"QT_QPA_PLATFORM": "xcb", "XDG_RUNTIME_DIR": self.runtime, "HOME": self.home})
        d = os.path.join(self.tmp, "prog")
        if not os.path.exists(d):
            d = self.program_dir()
        # With a display at hand a wrong path would open a window and keep running.
        return subprocess.run([os.path.join(d, "z_palto"), *args], env=env, stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE, text=True, timeout=10)

    def test_help_and_version_on_stdout_status_0(self):
        for args, word in self.PRINTED:
            with self.subTest(args=args):
                out = self.run_program(args)
                self.assertEqual(out.returncode, 0, out.stderr)
                self.assertEqual(out.stderr, "")
                self.assertIn(word, out.stdout.splitlines()[0])
                self.assertEqual(self.xs.windows(), [])
        version = self.run_program(["--version"]).stdout
        self.assertRegex(version, r"^z_palto \d+\.\d+\.\d+\nCopyright 2026 the Z_Palto developers\nMIT licence: .*\n$")
        usage = self.run_program(["--help"]).stdout
        for option in ("--speed", "--settings", "--root", "--window-id", "--wayland", "--x11", "--output", "--screens", "/c"):
            self.assertIn(option, usage)

    def test_a_mistake_says_what_is_wrong_then_where_help_is_status_2(self):
        for args, word in self.MISTAKES:
            with self.subTest(args=args):
                out = self.run_program(args)
                self.assertEqual(out.returncode, 2, out.stderr)
                self.assertEqual(out.stdout, "")
                lines = out.stderr.splitlines()
                self.assertTrue(lines[0].startswith("z_palto: "), lines[0])
                self.assertIn(word, lines[0])
                self.assertEqual(lines[1:], [self.HINT], "one line and the hint, no usage")
                self.assertEqual(self.xs.windows(), [])

    def test_mistakes_in_the_form_of_an_option(self):
        for args, line in self.FORM:
            with self.subTest(args=args):
                out = self.run_program(args)
                self.assertEqual((out.returncode, out.stdout), (2, ""))
                self.assertEqual(out.stderr, f"z_palto: {line}\n{self.HINT}\n")

    def test_speed_for_the_run_beats_the_file(self):
        # The file says fast (picture 0 gives way at 7 s); --speed 0 keeps it for 20 s.
        d = self.program_dir(speed=b"2\r\n")
        p = self.start(d, ["--speed", "0"])
        self.assertIsNotNone(p.window("Form1"))
        wait_until(lambda: p.elapsed() > 9.5, 12, step=0.5)
        cx, cy = (800 - CENTRE_SIZE[0]) // 2, (600 - CENTRE_SIZE[1]) // 2
        self.assertEqual(self.xs.colours(cx, cy, *CENTRE_SIZE), {COLOURS[0]})
        self.send_signal(p)
        self.assertIsNotNone(p.wait(2.0))

    def test_the_dialog_on_another_settings_file(self):
        d = self.program_dir(speed=b"1\r\n")
        other = os.path.join(self.tmp, "other.ini")
        with open(other, "wb") as f:
            f.write(b"0\r\n")
        p = self.start(d, ["--settings", other, "-C"])
        window = p.window(TITLE)
        self.assertIsNotNone(window)
        self.assertTrue(wait_until(lambda: self.xs.focused_window() == window))
        time.sleep(0.1)
        self.xs.xdotool("key", "Down")  # slow, as the other file says, to normal
        self.xs.xdotool("mousemove", str(OK[0]), str(OK[1]), "click", "1")
        self.assertEnds(p, within=2.0)
        with open(other, "rb") as f:
            self.assertEqual(f.read(), b"1\r\n")
        with open(os.path.join(d, "Z_Palto.ini"), "rb") as f:
            self.assertEqual(f.read(), b"1\r\n", "the usual file is untouched")


if __name__ == "__main__":
    unittest.main()
