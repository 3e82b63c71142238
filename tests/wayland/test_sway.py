"""The Wayland saver on a headless compositor: it covers every output and the bar, shows
the centre picture where it belongs, ends on real input and signals, and the dialog opens
as an ordinary window."""

import os
import re
import shutil
import signal
import time
import unittest

from swayharness import (BACKGROUND, BAR, BLACK, CENTRE_SIZE, COLOURS, CX, CY, H, W, SwayCase, Xvfb, wait_until)
from harness.pictures import LANDSCAPE, PORTRAIT, write_photo_folder


class Screen(SwayCase):
    def test_the_output_and_its_bar_covered_the_picture_in_the_centre(self):
        self.assertTrue(wait_until(lambda: BAR in self.sway.screenshot().colours(0, 0, W, 20), 5),
                        "the bar shows before the saver starts")
        before = self.sway.screenshot(name="sway-desktop")
        self.assertIn(BACKGROUND, before.colours(0, 100, W, 100))

        s = self.start_saver()
        wait_until(lambda: s.elapsed() > 2.8, 4)
        shot = self.sway.screenshot(name="sway-saver")
        self.assertEqual((shot.width, shot.height), (W, H))
        self.assertEqual(shot.colours(CX, CY, *CENTRE_SIZE), {COLOURS[0]}, "the centre picture in its place")
        self.assertEqual(shot.colours_outside(CX, CY, *CENTRE_SIZE), {BLACK}, "black everywhere else, bar included")
        self.assertTrue(s.running())

    def test_a_folder_of_photographs_fitted_to_the_output(self):
        photos = os.path.join(self.tmp, "photos")
        os.mkdir(photos)
        write_photo_folder(photos)
        for root, dirs, files in os.walk(photos):
            for name in dirs + files:
                os.chmod(os.path.join(root, name), 0o755 if name in dirs else 0o644)
        s = self.start_saver(args=["--pictures", photos], env={"XDG_CACHE_HOME": os.path.join(self.tmp, "cache")})
        wait_until(lambda: s.elapsed() > 3.0, 5)
        shot = self.sway.screenshot(name="sway-photographs")
        # 800 x 600: the layout as drawn, the centre slot 480 x 300 at (160, 150).
        middle = shot.pixel(W // 2, H // 2)
        self.assertTrue(any(all(abs(a - b) <= 12 for a, b in zip(middle, c)) for c in LANDSCAPE + PORTRAIT), middle)
        self.assertEqual(shot.colours_outside(160, 150, 480, 300), {BLACK}, "nothing outside the centre slot")
        self.assertEqual(shot.colours(160, 150, 10, 300), {BLACK}, "the photograph whole, black beside it")
        self.assertTrue(s.running())

    def test_outputs_added_while_it_runs_are_covered_black(self):
        s = self.start_saver()
        self.assertEqual(self.sway.swaymsg("create_output").returncode, 0)
        second = wait_until(lambda: [n for n in self.sway.outputs() if n != "HEADLESS-1"], 5)
        self.assertTrue(second, "no second output")
        self.assertTrue(wait_until(lambda: self.sway.screenshot(second[0]).colours(0, 0, 200, 200) == {BLACK}, 5))
        wait_until(lambda: s.elapsed() > 2.8, 4)
        shot = self.sway.screenshot(second[0], name="sway-second-output")
        self.assertEqual(shot.colours_outside(0, 0, 0, 0), {BLACK}, "the second output is all black")
        first = self.sway.screenshot()
        self.assertEqual(first.colours(CX, CY, *CENTRE_SIZE), {COLOURS[0]}, "the pictures stay on the first")
        self.assertTrue(s.running())

    def test_the_pictures_on_the_output_named(self):
        self.sway.swaymsg("create_output")
        second = wait_until(lambda: [n for n in self.sway.outputs() if n != "HEADLESS-1"], 5)[0]
        size = self.sway.outputs()[second]["rect"]
        s = self.start(self.program_dir(), ["--output", second])
        wait_until(lambda: s.elapsed() > 2.8, 5)
        shot = self.sway.screenshot(second)
        x, y = (size["width"] - CENTRE_SIZE[0]) // 2, (size["height"] - CENTRE_SIZE[1]) // 2
        self.assertEqual(shot.colours(x, y, *CENTRE_SIZE), {COLOURS[0]})
        self.assertEqual(self.sway.screenshot().colours_outside(0, 0, 0, 0), {BLACK}, "the first output only black")

    def test_without_the_layer_shell_full_screen_windows_cover_it(self):
        s = self.start_saver(args=(), env={"ZP_WAYLAND_NO_LAYER_SHELL": "1"})
        wait_until(lambda: s.elapsed() > 2.8, 4)
        shot = self.sway.screenshot(name="sway-fullscreen-fallback")
        self.assertEqual(shot.colours(CX, CY, *CENTRE_SIZE), {COLOURS[0]})
        self.assertEqual(shot.colours_outside(CX, CY, *CENTRE_SIZE), {BLACK})
        self.assertTrue(wait_until(lambda: [v for v in self.sway.views() if v[1] == "Form1"], 2), "a window of its own")
        self.sway.run("wtype", "-s", "1000", "x")
        self.assertEnds(s, within=1.0)

    def test_a_scaled_output_shows_logical_pixels_sharp(self):
        self.sway.swaymsg("output", "HEADLESS-1", "scale", "2")
        s = self.start_saver()
        wait_until(lambda: s.elapsed() > 2.8, 4)
        shot = self.sway.screenshot(name="sway-scale-2")
        self.assertEqual((shot.width, shot.height), (W, H), "device pixels")
        # Logical 400 x 300: the picture's 100 x 80 logical pixels at (150, 110), doubled.
        x, y = 2 * ((W // 2 - CENTRE_SIZE[0]) // 2), 2 * ((H // 2 - CENTRE_SIZE[1]) // 2)
        self.assertEqual(shot.colours(x, y, 2 * CENTRE_SIZE[0], 2 * CENTRE_SIZE[1]), {COLOURS[0]})
        self.assertEqual(shot.colours_outside(x, y, 2 * CENTRE_SIZE[0], 2 * CENTRE_SIZE[1]), {BLACK})
        # Back to scale 1 while it runs: the frame, still 400 x 300, now in device pixels.
        self.sway.swaymsg("output", "HEADLESS-1", "scale", "1")
        x, y = (W // 2 - CENTRE_SIZE[0]) // 2, (H // 2 - CENTRE_SIZE[1]) // 2
        self.assertTrue(wait_until(lambda: self.sway.screenshot().colours(x, y, *CENTRE_SIZE) == {COLOURS[0]}, 3))
        self.assertEqual(self.sway.screenshot().colours_outside(x, y, *CENTRE_SIZE), {BLACK})
        self.assertTrue(s.running())


class Input(SwayCase):
    def test_a_typed_key_ends_it_at_once(self):
        s = self.start_saver()
        time.sleep(0.3)
        # The typing tool's keyboard joins the seat when it starts, and the saver takes it
        # up; the key comes a second later, and the saver ends as soon as it has it.
        self.sway.run("wtype", "-s", "1000", "x")
        self.assertEnds(s, within=0.5)

    def test_a_key_held_as_the_saver_appears_ends_it_when_released(self):
        # The key goes down before the saver's surface exists, so the saver learns of it
        # only from the keys held at the keyboard's enter: it counts once it is released.
        typing = self.sway.spawn(["wtype", "-s", "300", "-P", "x", "-s", "4000", "-p", "x"])
        self.addCleanup(typing.wait)
        self.addCleanup(typing.kill)
        time.sleep(0.8)
        start = time.monotonic()
        s = self.start_saver()
        time.sleep(max(0, 2.5 - (time.monotonic() - start)))
        self.assertTrue(s.running(), "a key held at the keyboard's enter ended it before its release")
        self.assertEqual(typing.wait(timeout=5), 0)
        self.assertEnds(s, within=0.5)

    def test_pointer_motion_ends_it_a_motion_of_zero_does_not(self):
        pointer = self.pointer()
        s = self.start_saver()
        time.sleep(0.5)
        # The surfaces came under a resting pointer, which then "moves" by nothing.
        self.sway.swaymsg("seat", "-", "cursor", "move", "0", "0")
        pointer.send("move 0 0")
        time.sleep(1.5)
        self.assertTrue(s.running(), "a surface under a still pointer, or no movement, ended it")
        self.sway.swaymsg("seat", "-", "cursor", "move", "5", "3")
        self.assertEnds(s, within=1.0)

    def test_the_pointer_is_hidden_over_it(self):
        self.pointer()
        self.sway.swaymsg("seat", "-", "cursor", "set", "100", "100")
        around = (90, 90, 40, 40)
        self.assertTrue(wait_until(lambda: len(self.sway.screenshot(cursor=True).colours(*around)) > 1, 3),
                        "no pointer drawn on the desktop to begin with")
        s = self.start_saver()
        time.sleep(0.5)
        self.assertEqual(self.sway.screenshot(cursor=True, name="sway-no-pointer").colours(*around), {BLACK})
        self.assertTrue(s.running())

    def test_a_button_and_the_wheel_end_it(self):
        d = self.program_dir()
        for action in ("button", "wheel"):
            with self.subTest(action):
                pointer = self.pointer()
                self.sway.swaymsg("seat", "-", "cursor", "set", "100", "100")  # over the black background
                s = self.start_saver(d)
                time.sleep(0.3)
                self.assertTrue(s.running())
                pointer.send(action)
                self.assertEnds(s, within=1.0)
                pointer.close()


class Life(SwayCase):
    def test_termination_signals_end_it_cleanly(self):
        d = self.program_dir()
        for sig in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
            with self.subTest(sig.name):
                s = self.start_saver(d)
                s.proc.send_signal(sig)
                self.assertEnds(s, within=1.0, status=-sig)  # by the signal, after the clean-up
                self.assertTrue(wait_until(lambda: BAR in self.sway.screenshot().colours(0, 0, W, 20), 2),
                                "the desktop shows again")

    def test_a_second_copy_ends_at_once_and_leaves_the_first(self):
        d = self.program_dir()
        first = self.start_saver(d)
        second = self.start(d)
        self.assertEnds(second, within=2.0)
        self.assertTrue(first.running())

    def test_idle_between_transitions_it_sleeps(self):
        s = self.start_saver()
        wait_until(lambda: s.elapsed() > 2.8, 4)
        before = s.wakeups()
        wait_until(lambda: s.elapsed() > 8.0, 6, step=0.5)
        self.assertLess(s.wakeups() - before, 10, "the saver woke up while nothing changed")

    def test_an_x_window_to_draw_into_means_x_even_under_wayland(self):
        xs = Xvfb(320, 240)
        try:
            host = xs.host_window(0, 0, 320, 240)
            s = self.start(self.program_dir(), ["-window-id", str(host)], env={"DISPLAY": xs.display})
            self.assertTrue(wait_until(lambda: COLOURS[0] in xs.colours(0, 0, 320, 240), 5), "no picture in the window")
            self.assertTrue(s.running(), s.output())
            self.assertIn(BAR, self.sway.screenshot().colours(0, 0, W, 30), "the Wayland desktop is left alone")
            s.proc.terminate()
            self.assertIsNotNone(s.wait(2.0), "SIGTERM did not end it")
        finally:
            xs.close()

    def test_a_file_size_limit_gives_a_smaller_frame_or_one_line_never_an_invisible_saver(self):
        # The frame buffers are shared memory the size limit counts: past it the frame is
        # drawn smaller and scaled up, and where even that cannot be had the saver says so
        # and ends, and the next one runs.
        for name, kb, runs in (("1 MB: the frame drawn at half the size", 1000, True),
                               ("20 KB: no frame at all", 20, False)):
            with self.subTest(name):
                d = self.program_dir(f"limit{kb}")
                os.rename(os.path.join(d, "z_palto"), os.path.join(d, "z_palto.real"))
                with open(os.path.join(d, "z_palto"), "w") as f:
                    f.write(f'#!/bin/sh\nulimit -f {kb}\nexec "$(dirname "$0")/z_palto.real" "$@"\n')
                os.chmod(os.path.join(d, "z_palto"), 0o755)
                s = self.start(d)
                if runs:
                    self.assertTrue(wait_until(lambda: s.elapsed() > 2.8, 5))
                    self.assertTrue(s.running(), s.output())
                    shot = self.sway.screenshot(name="sway-smaller-frame")
                    self.assertIn(COLOURS[0], shot.colours(CX + 20, CY + 20, 40, 40), "the centre picture")
                    self.assertEqual(shot.colours(0, 0, W, 20), {BLACK}, "the bar covered")
                    s.proc.send_signal(signal.SIGTERM)
                    self.assertEnds(s, within=1.0, status=-signal.SIGTERM)
                else:
                    self.assertEnds(s, within=3.0, status=1)
                    lines = s.output().strip().splitlines()
                    self.assertEqual(len(lines), 1, s.output())
                    self.assertIn("no frame buffer of 800 x 600", lines[0])
                    self.assertTrue(self.start_saver().running(), "the next saver was kept away")

    def test_the_compositor_going_away_ends_it_with_one_line(self):
        s = self.start_saver()
        self.sway.proc.kill()
        self.sway.proc.wait()
        self.assertEnds(s, within=2.0, status=1)
        lines = s.output().strip().splitlines()
        self.assertEqual(len(lines), 1, s.output())
        self.assertIn("Wayland compositor", lines[0])

    def test_without_qts_wayland_plugin_one_line_names_it(self):
        # A system without qt6-wayland: the saver reaches the compositor, Qt cannot.
        d = self.program_dir()
        os.mkdir(os.path.join(d, "plugins"))
        with open(os.path.join(d, "qt.conf"), "w") as f:
            f.write(f"[Paths]\nPlugins={d}/plugins\n")
        s = self.start(d)
        self.assertEnds(s, within=5.0, status=1)
        self.assertEqual(s.output(), "z_palto: Qt's Wayland platform plug-in is not installed (Debian: qt6-wayland)\n")
        self.assertIn(BAR, self.sway.screenshot().colours(0, 0, W, 30), "the desktop shows")

    def test_no_compositor_at_the_socket_named(self):
        d = self.program_dir()
        for name, env, words in (("Wayland only", {"WAYLAND_DISPLAY": "wayland-none"}, ["wayland-none"]),
                                 ("forced", {"WAYLAND_DISPLAY": "wayland-none", "DISPLAY": ":64999"},
                                  ["wayland-none"]),
                                 ("neither reachable", {"WAYLAND_DISPLAY": "wayland-none", "DISPLAY": ":64999"},
                                  ["wayland-none", ":64999"])):
            with self.subTest(name):
                s = self.start(d, ["--wayland"] if name == "forced" else [], env=env)
                self.assertEnds(s, within=5.0, status=1)
                lines = s.output().strip().splitlines()
                self.assertEqual(len(lines), 1, s.output())
                for w in words:
                    self.assertIn(w, lines[0])


class Idle(SwayCase):
    def recipes(self):
        """The swayidle command lines of the Linux notes, as written there, joined where a
        line ends in a backslash."""
        docs = os.path.join(os.path.dirname(__file__), "..", "..", "docs", "linux.md")
        with open(docs, encoding="utf-8") as f:
            text = f.read().replace("\\\n", " ")
        blocks = re.findall(r"```sh\n(.*?)```", text, re.S)
        found = [" ".join(b.split()) for b in blocks if b.startswith("swayidle ")]
        self.assertGreaterEqual(len(found), 2, "no swayidle recipes in docs/linux.md")
        return found

    def recipe(self):
        return self.recipes()[0]

    def processes(self, name):
        """Ids of the test user's processes called `name`."""
        out = []
        for pid in filter(str.isdigit, os.listdir("/proc")):
            try:
                with open(f"/proc/{pid}/comm") as f:
                    comm = f.read().strip()
                if comm == name and os.stat(f"/proc/{pid}").st_uid == self.user.uid:
                    out.append(int(pid))
            except OSError:
                pass
        return out

    def test_with_the_locker_recipe_keys_go_to_the_lock_and_the_saver_ends_after(self):
        line = self.recipes()[1]
        self.assertIn("timeout 300 'z_palto &'", line)
        self.assertIn("timeout 600 'swaylock -f -c 000000'", line)
        if not shutil.which("swayidle") or not shutil.which("swaylock"):
            self.skipTest("swayidle or swaylock is not installed")
        d = self.program_dir()
        env = dict(self.sway.env, PATH=d + ":" + self.sway.env["PATH"], ZP_TRACE=os.path.join(d, "trace.txt"))
        # Seconds instead of minutes (the lock's long enough for the steps below to come
        # before it locks again), and a green lock screen, to tell it from the saver.
        line = line.replace("timeout 300", "timeout 1").replace("timeout 600", "timeout 6").replace("000000", "00ff00")
        idle = self.sway.spawn(["sh", "-c", "exec " + line], env=env)
        try:
            self.assertTrue(wait_until(lambda: self.sway.screenshot().colours(0, 0, W, 30) == {BLACK}, 6))
            self.assertTrue(wait_until(lambda: self.processes("swaylock"), 10), "swayidle did not start the lock")
            time.sleep(1)
            # This compositor shows overlay surfaces in the order they came: the saver stays
            # on top, and the lock takes the keys.
            self.assertNotIn((0, 255, 0), self.sway.screenshot(name="sway-locked").colours(0, 0, W, H))
            self.sway.run("wtype", "-s", "1000", "x")
            time.sleep(0.5)
            self.assertTrue(self.processes("z_palto"), "a key typed into the lock ended the saver")
            for pid in self.processes("swaylock"):
                os.kill(pid, signal.SIGUSR1)  # unlocks, as the right password would
            self.assertTrue(wait_until(lambda: not self.processes("swaylock"), 3), "the lock did not end")
            self.assertTrue(self.processes("z_palto"), "the saver is still there: " + open(os.path.join(d, "trace.txt")).read()[-600:])
            self.sway.run("wtype", "-s", "1000", "x")
            self.assertTrue(wait_until(lambda: BAR in self.sway.screenshot().colours(0, 0, W, 30), 2),
                            "the saver did not end on the key")
        finally:
            idle.kill()
            idle.wait()
            for pid in self.processes("swaylock"):
                os.kill(pid, signal.SIGUSR1)


    def test_the_swayidle_recipe_starts_it_and_needs_no_resume(self):
        line = self.recipe()
        self.assertIn("timeout 300 'z_palto'", line)
        if not shutil.which("swayidle"):
            self.skipTest("swayidle is not installed")
        d = self.program_dir()
        env = dict(self.sway.env, PATH=d + ":" + self.sway.env["PATH"])
        # The same command line with a second of idle time instead of five minutes.
        idle = self.sway.spawn(["sh", "-c", "exec " + line.replace("timeout 300", "timeout 1")], env=env)
        try:
            showing = lambda: self.sway.screenshot().colours(0, 0, W, 30) == {BLACK}
            self.assertTrue(wait_until(showing, 6), "swayidle did not start the saver")
            wait_until(lambda: False, 2.5)
            self.assertEqual(self.sway.screenshot().colours(CX, CY, *CENTRE_SIZE), {COLOURS[0]})
            self.sway.run("wtype", "-s", "1000", "x")
            self.assertTrue(wait_until(lambda: BAR in self.sway.screenshot().colours(0, 0, W, 30), 2),
                            "the saver did not end on the key")
            # Idle again: swayidle starts it once more, with no resume command in between.
            self.assertTrue(wait_until(showing, 6), "the saver did not come back")
        finally:
            idle.kill()
            idle.wait()


class Dialog(SwayCase):
    TITLE = "MIRAVEX ﾎﾟﾙｶﾞ  設定"

    # Centres of the controls in the client area, from their twips at 96 dpi.
    FAST = (23 + 17 + 40, 11 + 100 + 10)
    OK = (235 + 48, 24 + 17)

    def click(self, pointer, client, at):
        self.sway.swaymsg("seat", "-", "cursor", "set", str(client[0] + at[0]), str(client[1] + at[1]))
        pointer.send("button")

    def test_the_dialog_is_an_ordinary_window_and_writes_its_file(self):
        pointer = self.pointer()
        d = self.program_dir(speed=b"0\r\n")
        s = self.start(d, ["/c"])
        view = wait_until(lambda: [v for v in self.sway.views() if v[1] == self.TITLE], 5)
        self.assertTrue(view, "the dialog did not open: %s" % self.sway.views())
        # Where the compositor has put it once it stays put.
        placed = lambda: [(v[3], v[4]) for v in self.sway.views() if v[1] == self.TITLE]
        previous = None
        for _ in range(50):
            time.sleep(0.1)
            now = placed()
            if now and now == previous:
                break
            previous = now
        rect, window = now[0]
        self.assertEqual((window["width"], window["height"]), (338, 358), "the client area as designed")
        time.sleep(0.3)
        self.sway.screenshot(name="sway-dialog")
        client = (rect["x"] + window["x"], rect["y"] + window["y"])
        self.click(pointer, client, self.FAST)
        self.click(pointer, client, self.OK)
        self.assertEnds(s, within=5.0)
        with open(os.path.join(d, "Z_Palto.ini"), "rb") as f:
            self.assertEqual(f.read(), b"2\r\n")

if __name__ == "__main__":
    unittest.main()
