"""The saver on a real X server: its window, its pictures at their times, the exit on real
input, the pointer, the single copy and the termination signals."""

import os
import signal
import subprocess
import time
import unittest

from xharness import CELL_SIZE, CENTRE_SIZE, COLOURS, DesktopCase, wait_until

BLACK = (0, 0, 0)
W, H = 800, 600
CX, CY = (W - CENTRE_SIZE[0]) // 2, (H - CENTRE_SIZE[1]) // 2          # the centre picture
GL, GT = (W - 2 * CELL_SIZE[0]) // 2, (H - 2 * CELL_SIZE[1]) // 2      # the block of cells


def cell(n):
    """Top-left corner of cell n (1 to 4)."""
    return GL + CELL_SIZE[0] * ((n - 1) % 2), GT + CELL_SIZE[1] * ((n - 1) // 2)


class SaverTimeline(DesktopCase):
    def test_window_pictures_and_a_resting_pointer(self):
        # The pointer rests where the centre picture and then the first cell appear: a
        # picture coming under it is no movement.
        rest = (CX + 25, GT + CELL_SIZE[1] - 10)
        self.xs.xdotool("mousemove", str(rest[0]), str(rest[1]))
        p = self.start_saver(self.program_dir(speed=b"2\r\n"))

        self.assertEqual(self.xs.geometry(p.saver), (0, 0, W, H), "the window covers the screen")
        self.assertEqual(len(self.xs.windows("Form1")), 1)
        if p.elapsed() < 0.8:
            self.assertEqual(self.xs.colours(GL - 10, GT - 10, 2 * CELL_SIZE[0] + 20, 2 * CELL_SIZE[1] + 20),
                             {BLACK}, "nothing shows before the first tick")

        # Step 1 at 1 s: picture 0 in the centre, with a transition of at most 1.5 s.
        wait_until(lambda: p.elapsed() > 2.8, 4)
        self.screenshot("saver-centre")
        self.assertEqual(self.xs.colours(CX, CY, *CENTRE_SIZE), {COLOURS[0]})
        self.assertEqual(self.xs.colours(CX - 3, CY - 3, 3, 3) | self.xs.colours(CX + CENTRE_SIZE[0], CY, 3, 3),
                         {BLACK}, "the picture stands exactly in the centre")

        # Between transitions nothing runs: no frame, no timer, the process sleeps.
        before = p.wakeups()
        wait_until(lambda: p.elapsed() > 8.0, 6, step=0.5)
        self.assertLess(p.wakeups() - before, 10, "the saver woke up while nothing changed")

        # Step 3 at 9 s: picture 5 replaces it, and the centre empties once it is drawn.
        wait_until(lambda: p.elapsed() > 11.0, 10)
        self.assertEqual(self.xs.colours(CX, CY, *CENTRE_SIZE), {BLACK})

        # Step 5 at 13 s: the top-left cell, and nothing else.
        wait_until(lambda: p.elapsed() > 15.0, 6)
        self.screenshot("saver-cell1")
        self.assertEqual(self.xs.colours(*cell(1), *CELL_SIZE), {COLOURS[1]})
        for n in (2, 3, 4):
            self.assertEqual(self.xs.colours(*cell(n), *CELL_SIZE), {BLACK}, f"cell {n} is still empty")
        self.assertTrue(p.running(), "the saver ended although the pointer never moved")
        self.assertFalse(self.xs.cursor_visible())

        # One pixel of real movement ends it at once, and the pointer is back.
        self.xs.xdotool("mousemove_relative", "1", "0")
        self.assertEnds(p, within=1.0)
        self.assertTrue(wait_until(self.xs.cursor_visible, 2))
        self.assertEqual(self.xs.windows("Form1"), [])


class Presenting(DesktopCase):
    def test_frames_and_exposed_parts_with_and_without_shared_memory(self):
        # With shared memory the frames are put from where they are composed; without it
        # (ZP_NO_SHM, as on a remote display) they go over the connection. Either way a
        # window that covered part of the saver and went leaves the picture there again.
        for name, env in (("shared", {}), ("plain", {"ZP_NO_SHM": "1"})):
            with self.subTest(name):
                p = self.start_saver(self.program_dir(name, speed=b"2\r\n"), env=env)
                wait_until(lambda: p.elapsed() > 2.8, 4)
                self.assertEqual(self.xs.colours(CX, CY, *CENTRE_SIZE), {COLOURS[0]})
                over = subprocess.Popen(["xlogo", "-geometry", f"120x80+{CX + 20}+{CY + 20}"], env=self.xs.env(),
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                try:
                    self.assertTrue(wait_until(lambda: self.xs.colours(CX, CY, *CENTRE_SIZE) != {COLOURS[0]}, 3),
                                    "the other window never showed over the saver")
                finally:
                    over.kill()
                    over.wait()
                self.assertTrue(wait_until(lambda: self.xs.colours(CX, CY, *CENTRE_SIZE) == {COLOURS[0]}, 2),
                                "the exposed part of the picture was not put back")
                self.assertEqual(self.xs.colours(CX - 3, CY - 3, 3, 3), {BLACK})
                self.xs.xdotool("key", "space")
                self.assertEnds(p)


class SaverInput(DesktopCase):
    CASES = [
        ("a letter key", ["key", "x"]),
        ("a modifier key alone", ["key", "shift"]),
        ("the left button", ["click", "1"]),
        ("the right button", ["click", "3"]),
        ("the wheel", ["click", "4"]),
        ("a one-pixel move", ["mousemove_relative", "--", "0", "-1"]),
    ]

    def test_any_input_ends_at_once(self):
        d = self.program_dir()
        self.xs.xdotool("mousemove", "123", "321")
        for name, action in self.CASES:
            with self.subTest(name):
                p = self.start_saver(d)
                time.sleep(0.3)
                self.assertTrue(p.running(), "the saver ended before any input")
                sent = time.monotonic()
                self.xs.xdotool(*action)
                self.assertEnds(p, within=1.0)
                self.assertLess(time.monotonic() - sent, 0.5, "the saver should end at once")
                self.assertTrue(wait_until(self.xs.cursor_visible, 2), "the pointer is back")

    def test_the_focus_comes_without_a_click(self):
        # Another program's window has the keyboard when the saver starts; Return would
        # close it.
        env = dict(os.environ, DISPLAY=self.xs.display)
        other = subprocess.Popen(["xmessage", "-default", "okay", "-geometry", "+10+10", "busy"], env=env,
                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            window = wait_until(lambda: self.xs.xdotool("search", "--onlyvisible", "--class", "xmessage").split())
            self.assertTrue(window, "xmessage did not map")
            self.xs.xdotool("windowfocus", window[0])
            self.assertEqual(self.xs.focused_window(), int(window[0]))
            p = self.start_saver(self.program_dir())  # waits until the saver has the focus
            self.xs.xdotool("key", "Return")
            self.assertEnds(p)
            self.assertIsNone(other.poll(), "the key went to the saver, not to the other window")
        finally:
            other.kill()
            other.wait()


class SingleCopy(DesktopCase):
    def test_a_second_copy_ends_at_once_and_leaves_the_first(self):
        first = self.start_saver(self.program_dir("first"))
        second_dir = self.program_dir("second")
        for args in ([], ["/c"], ["-root"]):
            with self.subTest(args=args):
                other = self.start(second_dir, args)
                self.assertEnds(other, within=2.0)
                self.assertEqual(other.output().strip().splitlines(),
                                 ["z_palto: another copy is already running; this one ends"])
                self.assertEqual(self.xs.windows("Form1"), [first.saver])
                self.assertEqual(self.xs.windows("MIRAVEX ﾎﾟﾙｶﾞ  設定"), [])
        self.assertTrue(first.running())
        self.assertEqual(self.xs.focused_window(), first.saver)
        self.assertFalse(self.xs.cursor_visible())

    def test_copies_in_host_windows_stand_apart(self):
        # A preview starts while the full-screen copy runs, and the full-screen copy starts
        # while a preview runs; each draws.
        d = self.program_dir()
        first = self.start_saver(d)
        host = self.xs.host_window(10, 10, 200, 150)
        preview = self.start(d, ["-window-id", str(host)])
        self.assertTrue(self.shown_inside(host), "the preview was refused")
        self.assertTrue(preview.running())
        # How a signal's end is reported is the termination tests' business: here only that
        # each copy ends.
        self.send_signal(first)
        self.assertIsNotNone(first.wait(1.0))
        again = self.start_saver(d)
        self.assertTrue(again.running())
        self.assertTrue(preview.running())
        self.send_signal(preview)
        self.send_signal(again)
        self.assertIsNotNone(preview.wait(1.0))
        self.assertIsNotNone(again.wait(1.0))

    def test_the_root_window_as_host_gets_a_saver_window_that_input_ends(self):
        d = self.program_dir()
        p = self.start_saver(d, ["-window-id", hex(self.xs.root.id)])
        self.xs.xdotool("key", "a")
        self.assertEnds(p, within=1.0)
        self.assertTrue(wait_until(self.xs.cursor_visible, 2), "the pointer is back")
        self.assertIn("is the root window", p.output())

    def test_without_a_runtime_directory_the_lock_is_in_tmp(self):
        d = self.program_dir()
        no_runtime = {"XDG_RUNTIME_DIR": ""}
        first = self.start_saver(d, env=no_runtime)
        self.assertTrue(os.path.exists(f"/tmp/z_palto-{os.getuid()}.lock"))
        second = self.start(d, env=no_runtime)
        self.assertEnds(second, within=2.0)
        self.assertTrue(first.running())

    def test_a_killed_copy_does_not_block_the_next(self):
        d = self.program_dir()
        killed = self.start_saver(d)
        killed.proc.send_signal(signal.SIGKILL)
        killed.wait()
        self.assertTrue(wait_until(lambda: not self.xs.windows("Form1")))
        nxt = self.start_saver(d)
        self.assertTrue(nxt.running())


class PictureMessages(DesktopCase):
    def test_each_picture_left_out_gets_one_line_and_the_saver_runs(self):
        d = self.program_dir()
        os.remove(os.path.join(d, "Z_Palto3.dat"))
        with open(os.path.join(d, "Z_Palto4.dat"), "wb") as f:
            f.write(b"this is not a picture\n")
        p = self.start_saver(d)
        wait_until(lambda: p.elapsed() > 2.8, 4)
        self.assertEqual(self.xs.colours(CX, CY, *CENTRE_SIZE), {COLOURS[0]}, "the other pictures show")
        self.send_signal(p)
        self.assertIsNotNone(p.wait(2.0))
        lines = sorted(line for line in p.output().splitlines() if line)
        self.assertEqual(len(lines), 2, p.output())
        self.assertTrue(lines[0].startswith(f"z_palto: picture {d}/Z_Palto3.dat left out: no such file"), lines[0])
        self.assertTrue(lines[1].startswith(f"z_palto: picture {d}/Z_Palto4.dat left out: not a picture"), lines[1])


class TerminationSignals(DesktopCase):
    def test_signals_end_cleanly_with_the_pointer_back(self):
        d = self.program_dir()
        for sig in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
            with self.subTest(signal=sig.name):
                p = self.start_saver(d)
                self.send_signal(p, sig)
                self.assertEnds(p, within=1.0, status=-sig)
                self.assertTrue(wait_until(self.xs.cursor_visible, 2))
                self.assertEqual(self.xs.windows("Form1"), [])

    def test_the_window_closed_by_the_window_system(self):
        p = self.start_saver(self.program_dir())
        self.xs.close_window(p.saver)
        self.assertEnds(p, within=1.0, status=0)
        self.assertTrue(wait_until(self.xs.cursor_visible, 2))


if __name__ == "__main__":
    unittest.main()
