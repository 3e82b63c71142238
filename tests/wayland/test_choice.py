"""The choice of window system at start: with WAYLAND_DISPLAY naming no compositor the
saver goes on to the X display, unless --wayland asked for Wayland; --x11 keeps to X
whatever WAYLAND_DISPLAY says."""

import os
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "qt"))
from xharness import DesktopCase  # noqa: E402


class FallBack(DesktopCase):
    CASES = [
        ("no compositor at WAYLAND_DISPLAY: X next", [], "saver"),
        ("--x11 whatever WAYLAND_DISPLAY says", ["--x11"], "saver"),
        ("--wayland and no compositor: one line, status 1", ["--wayland"], "refused"),
    ]

    def test_wayland_first_then_x(self):
        d = self.program_dir()
        for name, args, outcome in self.CASES:
            with self.subTest(name):
                # Qt's platform is left to the program, as a desktop session leaves it.
                p = self.start(d, args, env={"WAYLAND_DISPLAY": "wayland-none", "QT_QPA_PLATFORM": ""})
                if outcome == "saver":
                    self.assertIsNotNone(p.window("Form1"), "no saver window on X")
                    self.send_signal(p)
                    self.assertEnds(p, within=2.0)
                else:
                    self.assertEnds(p, within=5.0, status=1)
                    lines = p.output().strip().splitlines()
                    self.assertEqual(len(lines), 1, p.output())
                    self.assertIn("wayland-none", lines[0])
                    self.assertEqual(self.xs.windows(), [])


if __name__ == "__main__":
    unittest.main()
