"""The desktop tests' case: a private Xvfb (tests/harness/xserver.py), real input through
XTEST (xdotool), pixels and the pointer read back from the X server, and a fresh copy of
the program with small pictures of its own in a temporary directory for every case."""

import os
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from harness.case import ProgramCase  # noqa: E402
from harness.pictures import CELL_SIZE, CENTRE_SIZE, COLOURS, MASK_EDGE, MASK_SIZE, write_pictures  # noqa: E402,F401
from harness.processes import Started, wait_until  # noqa: E402,F401
from harness.program import program_dir  # noqa: E402
from harness.xserver import Xvfb  # noqa: E402,F401

BIN = os.environ.get("ZP_QT_BIN", "")
SHOTS = os.environ.get("ZP_QT_SHOTS", "")  # keep screenshots here when set


class Program(Started):
    """One run of z_palto from a program directory, on the X server `xs`."""

    def __init__(self, xs, directory, args=(), env=None):
        self.xs = xs
        environment = {k: v for k, v in os.environ.items()
                       if k not in ("XSCREENSAVER_WINDOW", "QT_QPA_PLATFORM", "WAYLAND_DISPLAY", "QT_SCALE_FACTOR")}
        environment.update(xs.env() if xs else {})
        environment["QT_QPA_PLATFORM"] = "xcb"
        environment.update(env or {})
        super().__init__([os.path.join(directory, "z_palto"), *args], environment)

    def window(self, name, timeout=5.0):
        found = wait_until(lambda: self.xs.windows(name), timeout)
        return found[0] if found else None


def screenshot(xs, name, crop=None):
    """Keeps the screen (or the `crop` box of it) as SHOTS/name.png when SHOTS is set."""
    if not SHOTS:
        return
    os.makedirs(SHOTS, exist_ok=True)
    image = xs.image()
    (image.crop(crop) if crop else image).save(os.path.join(SHOTS, name + ".png"))


class DesktopCase(ProgramCase):
    """A test case with its own X server, runtime directory and program directory."""

    screen = (800, 600)
    xvfb_extra = ()

    def setUp(self):
        if not BIN or not os.path.exists(BIN):
            self.skipTest("ZP_QT_BIN does not name the built program")
        super().setUp()
        self.tmp = tempfile.mkdtemp(prefix="zp-qt-")
        self.runtime = os.path.join(self.tmp, "runtime")
        os.mkdir(self.runtime, 0o700)
        self.home = os.path.join(self.tmp, "home")
        os.mkdir(self.home)
        self.xs = Xvfb(*self.screen, extra=self.xvfb_extra)

    def tearDown(self):
        self.end_programs()
        self.xs.close()
        shutil.rmtree(self.tmp, ignore_errors=True)

    def program_dir(self, name="prog", speed=b"2\r\n", centre=None):
        """A directory with a copy of the program, the pictures and the settings file."""
        d = os.path.join(self.tmp, name)
        os.mkdir(d)
        return program_dir(d, BIN, lambda p: write_pictures(p, centre), speed)

    def start(self, directory, args=(), env=None):
        environment = {"XDG_RUNTIME_DIR": self.runtime, "HOME": self.home}
        environment.update(env or {})
        return self.started(Program(self.xs, directory, args, environment))

    def start_saver(self, directory, args=(), env=None):
        """Starts the saver and waits until its window is up, focused and the pointer hidden."""
        p = self.start(directory, args, env)
        self.assertIsNotNone(p.window("Form1"), "the saver window did not map")
        # With several monitors there is one window each; the primary's has the focus.
        window = wait_until(lambda: self.xs.focused_window() in self.xs.windows("Form1") and self.xs.focused_window())
        self.assertTrue(window, "the saver window has no focus")
        self.assertTrue(wait_until(lambda: not self.xs.cursor_visible()), "the pointer is still shown")
        p.saver = window
        return p

    def shown_inside(self, host, timeout=5.0):
        """Whether the saver's window comes up inside the window `host` within `timeout` s."""
        return wait_until(lambda: "Form1" in self.xs.child_names(host), timeout)

    def screenshot(self, name, crop=None):
        screenshot(self.xs, name, crop)
