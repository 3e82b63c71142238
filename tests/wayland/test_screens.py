"""A cycle on every output of a headless compositor: each output's pictures in its own
buffer pixels (one at scale 2), staggered, the exit from any of them, and outputs created
while it runs."""

import os
import time

from swayharness import BLACK, CENTRE_SIZE, COLOURS, H, W, SwayCase, wait_until
from harness import trace  # noqa: E402 (found through swayharness's path)


def centre(w, h):
    return (w - CENTRE_SIZE[0]) // 2, (h - CENTRE_SIZE[1]) // 2, CENTRE_SIZE[0], CENTRE_SIZE[1]


class EveryOutput(SwayCase):
    def output(self, mode, x, scale=1):
        """A new output of `mode` device pixels at logical x, to the right of the others."""
        before = set(self.sway.outputs())
        self.assertEqual(self.sway.swaymsg("create_output").returncode, 0)
        name = wait_until(lambda: sorted(set(self.sway.outputs()) - before), 5)[0]
        self.sway.swaymsg("output", name, "mode", mode, "position", str(x), "0", "scale", str(scale))
        return name

    def showing(self, name, w, h):
        return self.sway.screenshot(name).colours(*centre(w, h)) == {COLOURS[0]}

    def test_each_output_its_own_cycle_at_its_own_scale(self):
        second = self.output("640x480", W)
        third = self.output("800x600", W + 640, scale=2)  # logical 400 x 300
        s = self.start_saver(args=["--screens", "each"])
        sizes = {"HEADLESS-1": (W, H), second: (640, 480), third: (800, 600)}
        first_seen = {}
        deadline = time.monotonic() + 8
        while len(first_seen) < 3 and time.monotonic() < deadline:
            for name, (w, h) in sizes.items():
                if name not in first_seen and self.showing(name, w, h):
                    first_seen[name] = s.elapsed()
        self.assertEqual(sorted(first_seen), sorted(sizes), "an output never showed its picture")
        self.assertLess(first_seen["HEADLESS-1"], first_seen[third], "the cycles are not staggered")
        for name, (w, h) in sizes.items():
            shot = self.sway.screenshot(name, name="sway-each-" + name)
            self.assertEqual((shot.width, shot.height), (w, h))
            # Centred in device pixels on the scaled output too: sharp, not doubled.
            self.assertEqual(shot.colours_outside(*centre(w, h)), {BLACK}, name)
        self.assertTrue(s.running())
        self.sway.run("wtype", "-s", "100", "x")
        self.assertEnds(s, within=1.0)

    def test_a_scaled_first_output_in_its_buffer_pixels_too(self):
        self.sway.swaymsg("output", "HEADLESS-1", "scale", "2")
        self.output("640x480", W // 2)
        s = self.start_saver(args=["--screens", "each"])
        self.assertTrue(wait_until(lambda: self.showing("HEADLESS-1", W, H), 6), "not centred in buffer pixels")
        shot = self.sway.screenshot(name="sway-each-scaled-first")
        self.assertEqual(shot.colours_outside(*centre(W, H)), {BLACK}, "enlarged")
        self.sway.run("wtype", "-s", "100", "x")
        self.assertEnds(s, within=1.0)

    def test_an_output_created_while_it_runs(self):
        second = self.output("640x480", W)
        # Picture 0 stays 22 s at the slow speed: time enough under any load.
        d = self.program_dir(speed=b"0\r\n")
        log = os.path.join(d, "trace.txt")
        s = self.start_saver(d, args=["--screens", "each"], env={"ZP_TRACE": log})
        self.assertTrue(wait_until(lambda: self.showing(second, 640, 480), 6))
        third = self.output("400x300", W + 640)
        self.assertTrue(wait_until(lambda: self.showing(third, 400, 300), 6), "the new output has no cycle")
        self.assertTrue(self.showing("HEADLESS-1", W, H) and self.showing(second, 640, 480),
                        "the others started again")
        # Staggered against the two running (2 s apart, on the same place of the 2 s grid
        # every cycle keeps): its first tick half a grid step from theirs.
        new = [i for i, _, _ in trace.screens(log)][1:]  # (made at the size a new output has, then resized)
        self.assertEqual(len(new), 1, trace.screens(log))
        step, apart, cycles = trace.late_cycle(log, new[0])
        self.assertEqual((step, cycles), (1, 3), trace.ticks(log))
        self.assertGreaterEqual(apart, 900, trace.ticks(log))
        # Sway 1.7's headless outputs can be neither disabled nor unplugged: an output going
        # away is followed on X (tests/qt/test_screens.py) and in the session's own tests.
        self.sway.screenshot(third, name="sway-each-plugged")
        self.sway.run("wtype", "-s", "100", "x")
        self.assertEnds(s, within=1.0)
