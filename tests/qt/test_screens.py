"""A cycle on every monitor of an X server with RandR monitors: each monitor's pictures in
its own pixels (one at twice the scale), staggered, the exit from any of them, and monitors
plugged in and taken away while it runs."""

import os
import time

import Xlib.error

from xharness import CENTRE_SIZE, COLOURS, DesktopCase, wait_until
from harness import trace  # noqa: E402 (found through xharness's path)

BLACK = (0, 0, 0)


def centre(x, y, w, h):
    """Where the centre picture lies on a monitor at (x, y) of w x h device pixels."""
    return x + (w - CENTRE_SIZE[0]) // 2, y + (h - CENTRE_SIZE[1]) // 2, CENTRE_SIZE[0], CENTRE_SIZE[1]


class EveryScreen(DesktopCase):
    screen = (1440, 600)
    # The primary one, one beside it, and one below that, at twice the scale.
    MONITORS = (("LEFT", 1, 0, 0, 640, 480), ("RIGHT", 0, 640, 0, 400, 300), ("LOW", 0, 640, 300, 800, 300))
    ENV = {"QT_SCREEN_SCALE_FACTORS": "LEFT=1;RIGHT=1;LOW=2"}

    def setUp(self):
        super().setUp()
        for monitor in self.MONITORS:
            self.xs.add_monitor(*monitor)

    def run_each(self, args=("--screens", "each"), speed=b"2\r\n", env=None):
        p = self.start_saver(self.program_dir(speed=speed), list(args), dict(self.ENV, **(env or {})))
        wait_until(lambda: len(self.xs.windows("Form1")) >= 4, 5)
        return p

    def showing(self, box, colour):
        return self.xs.colours(*box) == {colour}

    def test_each_monitor_its_own_cycle_staggered(self):
        self.xs.xdotool("mousemove", "1000", "550")  # rests on the lowest monitor
        p = self.run_each()
        boxes = [centre(0, 0, 640, 480), centre(640, 0, 400, 300), centre(640, 300, 800, 300)]
        # Fast speed: the primary one's first picture at 1 s, the others 4 s over three apart.
        shown = {}
        deadline = time.monotonic() + 6
        while len(shown) < 3 and time.monotonic() < deadline:
            for n, box in enumerate(boxes):
                if n not in shown and self.showing(box, COLOURS[0]):
                    shown[n] = p.elapsed()
            time.sleep(0.05)
        self.screenshot("every-screen")
        self.assertEqual(sorted(shown), [0, 1, 2], "a monitor never showed its picture")
        self.assertLess(shown[0], shown[1])
        self.assertLess(shown[1], shown[2])
        # Each centred in its own pixels; the scaled one pixel for pixel, not enlarged.
        x, y, w, h = boxes[2]
        self.assertEqual(self.xs.colours(x - 2, y, 2, h) | self.xs.colours(x + w, y, 2, h), {BLACK})
        self.assertEqual(self.xs.colours(640, 0, 400, 300) - {BLACK, COLOURS[0]}, set())
        self.assertTrue(p.running())
        self.assertFalse(self.xs.cursor_visible())
        # A button over black on the lowest monitor ends all of them, the pointer shown once.
        self.xs.xdotool("click", "1")
        self.assertEnds(p)
        self.assertTrue(wait_until(self.xs.cursor_visible))

    def window_places(self):
        """Where the saver's windows are; one that goes while it is asked about is gone."""
        places = set()
        for w in self.xs.windows("Form1"):
            try:
                places.add(self.xs.geometry(w))
            except Xlib.error.XError:
                pass
        return places

    def test_a_monitor_plugged_in_gets_its_cycle_one_taken_away_ends_its_own(self):
        log = os.path.join(self.tmp, "trace.txt")
        # Picture 0 stays 22 s at the slow speed: time enough under any load.
        p = self.run_each(speed=b"0\r\n", env={"ZP_TRACE": log})
        left, right = centre(0, 0, 640, 480), centre(640, 0, 400, 300)
        self.assertTrue(wait_until(lambda: self.showing(right, COLOURS[0]), 6))
        self.xs.add_monitor("PLUGGED", 0, 0, 480, 640, 120)
        self.assertTrue(wait_until(lambda: (0, 480, 640, 120) in self.window_places()))
        plugged = centre(0, 480, 640, 120)
        self.assertTrue(wait_until(lambda: self.showing(plugged, COLOURS[0]), 6), "the new monitor has no cycle")
        self.assertTrue(self.showing(left, COLOURS[0]) and self.showing(right, COLOURS[0]),
                        "the others started again")
        # Staggered against the three running: its first tick between theirs on the grid
        # every cycle keeps (2 s; theirs 4 s / 3 apart, so the widest gap leaves 1/3 s).
        new = [i for i, w, h in trace.screens(log) if (w, h) == (640, 120)]
        self.assertEqual(len(new), 1, trace.screens(log))
        step, apart, cycles = trace.late_cycle(log, new[0])
        self.assertEqual((step, cycles), (1, 4), trace.ticks(log))
        self.assertGreaterEqual(apart, 300, trace.ticks(log))
        self.xs.remove_monitor("RIGHT")
        self.assertTrue(wait_until(lambda: (640, 0, 400, 300) not in self.window_places()))
        self.screenshot("every-screen-plugged")
        self.assertTrue(self.showing(left, COLOURS[0]))
        self.assertTrue(p.running())
        self.xs.xdotool("key", "x")
        self.assertEnds(p)

    def test_the_primary_monitor_gone_and_one_plugged_in_where_it_was(self):
        log = os.path.join(self.tmp, "trace.txt")
        p = self.run_each(speed=b"0\r\n", env={"ZP_TRACE": log})
        left, right = centre(0, 0, 640, 480), centre(640, 0, 400, 300)
        self.assertTrue(wait_until(lambda: self.showing(right, COLOURS[0]), 6))
        self.xs.remove_monitor("LEFT")
        self.assertTrue(wait_until(lambda: [0] in [n for _, e, n in trace.read(log) if e == "screen-gone"], 10),
                        "the primary monitor's cycle did not end")
        self.assertTrue(p.running(), "the saver ended with its primary monitor")
        self.xs.add_monitor("BACK", 0, 0, 0, 640, 480)
        self.assertTrue(wait_until(lambda: (640, 480) in [(w, h) for _, w, h in trace.screens(log)], 10),
                        "the monitor plugged in got no cycle")
        # Its own cycle shows there, not what the primary one's window last showed.
        self.assertTrue(wait_until(lambda: self.showing(left, BLACK), 10))
        self.assertTrue(wait_until(lambda: self.showing(left, COLOURS[0]), 10), "its cycle is not on the screen")
        self.screenshot("every-screen-primary-back")
        self.assertTrue(self.showing(right, COLOURS[0]), "the others started again")
        self.xs.xdotool("key", "x")
        self.assertEnds(p)

    def test_a_scaled_primary_monitor_in_its_device_pixels_too(self):
        p = self.start_saver(self.program_dir(), ["--screens", "each"], {"QT_SCREEN_SCALE_FACTORS": "LEFT=2;RIGHT=1;LOW=1"})
        left = centre(0, 0, 640, 480)
        self.assertTrue(wait_until(lambda: self.showing(left, COLOURS[0]), 6), "not centred in device pixels")
        x, y, w, h = left
        self.assertEqual(self.xs.colours(x - 2, y, 2, h) | self.xs.colours(x + w, y, 2, h), {BLACK}, "enlarged")
        self.screenshot("every-screen-scaled-primary")
        self.xs.xdotool("key", "x")
        self.assertEnds(p)

    def test_primary_only_keeps_the_others_black(self):
        p = self.run_each(("--screens", "primary"))
        wait_until(lambda: p.elapsed() > 5.5, 7)
        self.assertTrue(self.showing(centre(0, 0, 640, 480), COLOURS[0]))
        self.assertEqual(self.xs.colours(640, 0, 800, 600), {BLACK})
        self.xs.xdotool("key", "x")
        self.assertEnds(p)
