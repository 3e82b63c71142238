"""The Wayland saver on Mutter, GNOME's compositor, headless. Mutter offers no layer shell,
so the saver covers the monitor with a full-screen window of its own: above an ordinary
window, the pictures in the centre; a key, a movement, a button or the wheel ends it, and
SIGTERM ends it cleanly. With a cycle on every monitor, a monitor that comes gets one and
one that goes (its wl_output gone) ends its own, nothing else restarting."""

import os
import signal
import time

from compositors import MutterCase
from swayharness import BLACK, CENTRE_SIZE, COLOURS, wait_until
from harness import trace  # noqa: E402 (found through swayharness's path)

W, H = MutterCase.size
CX, CY = (W - CENTRE_SIZE[0]) // 2, (H - CENTRE_SIZE[1]) // 2
KEY_X = 45  # a Linux key code
WHITE = (255, 255, 255)  # the dialog's face


class Screen(MutterCase):
    def test_a_full_screen_window_covers_the_monitor_above_a_window(self):
        session = self.session()
        dialog = self.start_window()
        self.assertTrue(wait_until(lambda: WHITE in self.screenshot(session).colours(0, 0, W, H), 10),
                        "the dialog did not show")
        self.screenshot(session, "mutter-desktop")

        s = self.start(self.program_dir())
        self.assertTrue(wait_until(lambda: self.screenshot(session).colours(0, 0, W, 40) == {BLACK}, 8),
                        "the saver did not cover the monitor")
        wait_until(lambda: s.elapsed() > 2.8, 4)
        shot = self.screenshot(session, "mutter-saver")
        self.assertEqual(shot.colours(CX, CY, *CENTRE_SIZE), {COLOURS[0]}, "the centre picture in its place")
        self.assertEqual(shot.colours_outside(CX, CY, *CENTRE_SIZE), {BLACK}, "black elsewhere, the dialog hidden")

        self.send_signal(s, signal.SIGTERM)
        self.assertEnds(s, within=1.0)
        self.assertTrue(wait_until(lambda: WHITE in self.screenshot(session).colours(0, 0, W, H), 3),
                        "the dialog does not show again")
        self.assertTrue(dialog.running())


class Input(MutterCase):
    def test_a_key_a_movement_a_button_or_the_wheel_ends_it(self):
        d = self.program_dir()
        session = self.session()
        for action in (f"key {KEY_X}", "move 5 3", "button", "wheel"):
            with self.subTest(action):
                s = self.start(d)
                try:
                    self.assertTrue(wait_until(lambda: self.screenshot(session).colours(0, 0, W, 40) == {BLACK}, 8))
                    time.sleep(0.3)
                    self.assertTrue(s.running(), s.output())
                    # No "move 0 0" first, as on sway and KWin: with the pointer of a
                    # RemoteDesktop session, Mutter 43 reports it entering the new window at
                    # one place (4.2, 12.0) and a motion by nothing at another (26, 22), so a
                    # movement of nothing cannot be told from a movement here.
                    session.send(action)
                    self.assertEnds(s, within=1.0)
                finally:
                    s.kill()  # a copy left running would keep the next one out


class Monitors(MutterCase):
    def test_a_monitor_that_comes_gets_a_cycle_and_one_that_goes_ends_only_its_own(self):
        session = self.session()
        d = self.program_dir()
        log = os.path.join(d, "trace.txt")
        s = self.start(d, ["--screens", "each"], env={"ZP_TRACE": log})
        self.assertTrue(wait_until(lambda: 0 in trace.ticks(log), 20), "the primary cycle did not begin")
        session.send("plug 640 480")  # a virtual monitor of Mutter's own
        self.assertTrue(wait_until(lambda: trace.screens(log), 20), "the new monitor got no cycle")
        [(new, w, h)] = trace.screens(log)
        self.assertEqual((w, h), (640, 480))
        self.assertTrue(wait_until(lambda: new in trace.ticks(log), 20), "its cycle did not begin")
        step, apart, cycles = trace.late_cycle(log, new)
        self.assertEqual((step, cycles), (1, 2))
        self.assertGreaterEqual(apart, 900, trace.ticks(log))

        session.send("unplug")
        self.assertTrue(wait_until(lambda: [new] in [n for _, e, n in trace.read(log) if e == "screen-gone"], 20),
                        "the monitor went, its cycle did not end")
        before = len(trace.ticks(log)[0])
        self.assertTrue(wait_until(lambda: len(trace.ticks(log)[0]) > before, 30), "the primary cycle stopped")
        self.assertTrue(s.running(), s.output())
        steps = [step for step, _ in trace.ticks(log)[0]]
        self.assertEqual(steps, [k % 14 + 1 for k in range(len(steps))], "the primary cycle began again")
        self.assertEqual(len(trace.screens(log)), 1, "another cycle started")
        session.send(f"key {KEY_X}")
        self.assertEnds(s, within=1.0)
