"""The Wayland saver on KWin, Plasma's compositor, headless: the overlay layer above an
ordinary window on every output, the pictures on the first; a key, a movement, a button or
the wheel ends it, a movement of nothing does not; SIGTERM ends it cleanly; and the
swayidle recipe of docs/linux.md starts it on idle, as on sway."""

import shutil
import signal
import time

import test_sway  # the module, so that its cases are not run once more here
from compositors import KWinCase
from swayharness import BLACK, CENTRE_SIZE, COLOURS, wait_until

W, H = KWinCase.size
CX, CY = (W - CENTRE_SIZE[0]) // 2, (H - CENTRE_SIZE[1]) // 2
KEY_X = 45  # a Linux key code


class Screen(KWinCase):
    outputs = 2

    def test_every_output_covered_above_a_window_the_pictures_on_the_first(self):
        offered = self.fake_input().globals
        self.assertIn("zwlr_layer_shell_v1", offered, "KWin offers no layer shell here")
        dialog = self.start_window()
        self.assertTrue(wait_until(lambda: len(self.kwin.screenshot(0).colours(0, 0, W, H)) > 1, 10),
                        "the dialog did not show")
        self.kwin.screenshot(name="kwin-desktop")

        s = self.start(self.program_dir())
        self.assertTrue(wait_until(lambda: self.kwin.screenshot().colours(0, 0, 2 * W, H) == {BLACK}, 8),
                        "the saver did not cover both outputs")
        wait_until(lambda: s.elapsed() > 2.8, 4)
        shot = self.kwin.screenshot(name="kwin-saver")
        first = self.kwin.screenshot(0)
        self.assertEqual(first.colours(CX, CY, *CENTRE_SIZE), {COLOURS[0]}, "the centre picture in its place")
        self.assertEqual(first.colours_outside(CX, CY, *CENTRE_SIZE), {BLACK}, "black elsewhere, the dialog hidden")
        self.assertEqual(shot.colours(W, 0, W, H), {BLACK}, "the second output black")

        self.send_signal(s, signal.SIGTERM)
        self.assertEnds(s, within=1.0)
        self.assertTrue(wait_until(lambda: len(self.kwin.screenshot(0).colours(0, 0, W, H)) > 1, 3),
                        "the dialog does not show again")
        self.assertTrue(dialog.running())


class Input(KWinCase):
    def test_a_key_a_movement_a_button_or_the_wheel_ends_it(self):
        d = self.program_dir()
        fake = self.fake_input()
        fake.send(f"move {-W} {-H}")  # the pointer to the corner, over the black background
        for action in (f"key {KEY_X}", "move 5 3", "button", "wheel"):
            with self.subTest(action):
                s = self.start(d)
                self.assertTrue(wait_until(lambda: self.kwin.screenshot().colours(0, 0, W, H) == {BLACK}, 8))
                time.sleep(0.3)
                fake.send("move 0 0")  # a movement of nothing is no movement
                time.sleep(0.5)
                self.assertTrue(s.running(), s.output())
                fake.send(action)
                self.assertEnds(s, within=1.0)
                if action.startswith("move"):
                    fake.send("move -5 -3")


class Idle(KWinCase):
    def test_the_swayidle_recipe_starts_it_and_a_key_ends_it(self):
        line = test_sway.Idle.recipes(self)[0]
        self.assertIn("timeout 300 'z_palto'", line)
        if not shutil.which("swayidle"):
            self.skipTest("swayidle is not installed")
        fake = self.fake_input()
        self.assertIn("ext_idle_notifier_v1", fake.globals)
        d = self.program_dir()
        env = dict(self.kwin.env, PATH=d + ":" + self.kwin.env["PATH"])
        idle = self.kwin.spawn(["sh", "-c", "exec " + line.replace("timeout 300", "timeout 1")], env=env)
        try:
            showing = lambda: self.kwin.screenshot().colours(CX, CY, *CENTRE_SIZE) == {COLOURS[0]}
            self.assertTrue(wait_until(showing, 10), "swayidle did not start the saver")
            self.kwin.screenshot(name="kwin-swayidle")
            fake.send(f"key {KEY_X}")
            self.assertTrue(wait_until(lambda: not showing(), 2), "the key did not end the saver")
            self.assertTrue(wait_until(showing, 10), "idle again, the saver did not come back")
        finally:
            idle.kill()
            idle.wait()
