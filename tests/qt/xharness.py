"""Helpers for the desktop tests: a private Xvfb, real input through XTEST (xdotool),
pixels and the pointer read back from the X server, and a fresh copy of the program with
small pictures of its own in a temporary directory for every case."""

import ctypes
import os
import re
import shutil
import signal
import struct
import subprocess
import tempfile
import time
import unittest
import zlib

BIN = os.environ.get("ZP_QT_BIN", "")
SHOTS = os.environ.get("ZP_QT_SHOTS", "")  # keep screenshots here when set


# ---- pictures -----------------------------------------------------------------------

def png_bytes(width, height, colour_at):
    """A PNG of width x height whose pixel (x, y) is colour_at(x, y) = (r, g, b)."""
    rows = []
    for y in range(height):
        rows.append(b"\0" + b"".join(bytes(colour_at(x, y)) for x in range(width)))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(b"".join(rows)))
            + chunk(b"IEND", b""))


# Solid pictures, one colour each, so a pixel tells which picture is on the screen.
COLOURS = {0: (255, 0, 0), 5: (0, 255, 0), 1: (0, 0, 255), 2: (255, 255, 0), 3: (0, 255, 255),
           4: (255, 0, 255), 6: (128, 128, 128)}
CENTRE_SIZE = (100, 80)   # pictures 0, 5 and 6
CELL_SIZE = (120, 90)     # pictures 1 to 4
MASK_SIZE = (250, 190)    # the block plus 5 pixels each way
MASK_EDGE = (255, 255, 255)


def write_pictures(directory, centre=None):
    """The eight picture files; `centre` may replace picture 0's colour function."""
    for n, colour in COLOURS.items():
        w, h = CENTRE_SIZE if n in (0, 5, 6) else CELL_SIZE
        fill = centre if (n == 0 and centre) else (lambda x, y, c=colour: c)
        with open(os.path.join(directory, f"Z_Palto{n}.dat"), "wb") as f:
            f.write(png_bytes(w, h, fill))
    mw, mh = MASK_SIZE

    def mask(x, y):
        return MASK_EDGE if x < 5 or y < 5 or x >= mw - 5 or y >= mh - 5 else (0, 0, 0)
    with open(os.path.join(directory, "Z_PaltoM.dat"), "wb") as f:
        f.write(png_bytes(mw, mh, mask))


# ---- the X server ---------------------------------------------------------------------

class XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.c_void_p), ("byte_order", ctypes.c_int),
                ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int)]


class XFixesCursorImage(ctypes.Structure):
    _fields_ = [("x", ctypes.c_short), ("y", ctypes.c_short), ("width", ctypes.c_ushort),
                ("height", ctypes.c_ushort), ("xhot", ctypes.c_ushort), ("yhot", ctypes.c_ushort),
                ("cursor_serial", ctypes.c_ulong), ("pixels", ctypes.POINTER(ctypes.c_ulong)),
                ("atom", ctypes.c_ulong), ("name", ctypes.c_char_p)]


class XClientMessageEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5), ("pad", ctypes.c_long * 16)]


_x11 = ctypes.CDLL("libX11.so.6")
_x11.XOpenDisplay.restype = ctypes.c_void_p
_x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
_x11.XDefaultRootWindow.restype = ctypes.c_ulong
_x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
_x11.XGetImage.restype = ctypes.POINTER(XImage)
_x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                           ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
_x11.XFree.argtypes = [ctypes.c_void_p]
_x11.XInternAtom.restype = ctypes.c_ulong
_x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
_x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
_x11.XFlush.argtypes = [ctypes.c_void_p]
_x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
_x11.XCreateSimpleWindow.restype = ctypes.c_ulong
_x11.XCreateSimpleWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                     ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_ulong]
_x11.XMapWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
_x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
_x11.XDestroyWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
# An X error reported to the tests (a window already gone, say) is only an error: Xlib's
# default handler would end the whole test process and leave its server behind.
_XErrorHandler = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)
_x11.XSetErrorHandler.argtypes = [_XErrorHandler]
_x11.XSetErrorHandler.restype = ctypes.c_void_p
_ignore_x_errors = _XErrorHandler(lambda dpy, event: 0)
_x11.XSetErrorHandler(_ignore_x_errors)

_libc = ctypes.CDLL(None, use_errno=True)


def _die_with_the_tests():
    """Run in a child before exec: it ends when the test process does, however that ends."""
    _libc.prctl(1, signal.SIGKILL)  # PR_SET_PDEATHSIG

_xfixes = ctypes.CDLL("libXfixes.so.3")
_xfixes.XFixesGetCursorImage.restype = ctypes.POINTER(XFixesCursorImage)
_xfixes.XFixesGetCursorImage.argtypes = [ctypes.c_void_p]
_xfixes.XFixesQueryVersion.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_int)]


class Xvfb:
    """A private X server on a display number of its own choosing (-displayfd)."""

    def __init__(self, width=800, height=600, extra=()):
        read_end, write_end = os.pipe()
        self.proc = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", f"{width}x{height}x24", "-nolisten", "tcp",
             "-noreset", *extra], pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
            preexec_fn=_die_with_the_tests)
        os.close(write_end)
        number = b""
        while not number.endswith(b"\n"):
            part = os.read(read_end, 16)
            if not part:
                raise RuntimeError("Xvfb did not start")
            number += part
        os.close(read_end)
        self.display = ":" + number.decode().strip()
        self.width, self.height = width, height
        self.dpy = _x11.XOpenDisplay(self.display.encode())
        if not self.dpy:
            raise RuntimeError("cannot open " + self.display)
        major, minor = ctypes.c_int(5), ctypes.c_int(0)
        _xfixes.XFixesQueryVersion(self.dpy, ctypes.byref(major), ctypes.byref(minor))
        self.root = _x11.XDefaultRootWindow(self.dpy)

    def close(self):
        if self.dpy:
            _x11.XCloseDisplay(self.dpy)
            self.dpy = None
        self.proc.terminate()
        self.proc.wait()

    def env(self):
        return {"DISPLAY": self.display}

    def run(self, *cmd):
        env = dict(os.environ, DISPLAY=self.display)
        return subprocess.run(list(cmd), env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                              check=False)

    # Real input, through XTEST, as a user's devices would give it.
    def xdotool(self, *args):
        out = self.run("xdotool", *args)
        return out.stdout

    def pixels(self, x, y, w, h):
        """The screen's pixels in the rectangle, as a list of rows of (r, g, b)."""
        img = _x11.XGetImage(self.dpy, self.root, x, y, w, h, 0xFFFFFFFF, 2)  # ZPixmap
        if not img:
            raise RuntimeError("XGetImage failed")
        im = img.contents
        raw = ctypes.string_at(im.data, im.bytes_per_line * im.height)
        rows = []
        for row in range(h):
            line = raw[row * im.bytes_per_line: row * im.bytes_per_line + 4 * w]
            rows.append([(line[i + 2], line[i + 1], line[i]) for i in range(0, 4 * w, 4)])
        _x11.XFree(im.data)
        _x11.XFree(img)
        return rows

    def pixel(self, x, y):
        return self.pixels(x, y, 1, 1)[0][0]

    def colours(self, x, y, w, h):
        """The set of colours in the rectangle."""
        return {c for row in self.pixels(x, y, w, h) for c in row}

    def cursor_visible(self):
        cur = _xfixes.XFixesGetCursorImage(self.dpy)
        if not cur:
            return True
        c = cur.contents
        visible = any((c.pixels[i] >> 24) & 0xFF for i in range(c.width * c.height))
        _x11.XFree(cur)
        return visible

    def screenshot(self, name):
        if not SHOTS:
            return
        os.makedirs(SHOTS, exist_ok=True)
        self.run("import", "-window", "root", os.path.join(SHOTS, name + ".png"))

    def windows(self, name=None):
        """Visible windows of the program, by title when given."""
        args = ["search", "--onlyvisible", "--classname", "z_palto"]
        out = self.xdotool(*args)
        ids = [int(w) for w in out.split()]
        if name is None:
            return ids
        return [w for w in ids if self.xdotool("getwindowname", str(w)).strip() == name]

    def geometry(self, window):
        """(x, y, width, height) of a window's client area on the screen."""
        info = self.run("xwininfo", "-id", str(window)).stdout
        def value(label):
            return int(re.search(label + r":\s+(-?\d+)", info).group(1))
        return (value("Absolute upper-left X"), value("Absolute upper-left Y"), value("Width"), value("Height"))

    def focused_window(self):
        out = self.xdotool("getwindowfocus", "-f").strip()
        return int(out) if out.isdigit() else None

    def close_window(self, window):
        """What a window manager does for the close box: a WM_DELETE_WINDOW message."""
        ev = XClientMessageEvent()
        ev.type = 33  # ClientMessage
        ev.window = window
        ev.message_type = _x11.XInternAtom(self.dpy, b"WM_PROTOCOLS", 0)
        ev.format = 32
        ev.data[0] = _x11.XInternAtom(self.dpy, b"WM_DELETE_WINDOW", 0)
        ev.data[1] = 0  # CurrentTime
        _x11.XSendEvent(self.dpy, window, 0, 0, ctypes.byref(ev))
        _x11.XFlush(self.dpy)

    def host_window(self, x, y, w, h):
        """A plain window such as XScreenSaver gives its hacks."""
        win = _x11.XCreateSimpleWindow(self.dpy, self.root, x, y, w, h, 0, 0, 0)
        _x11.XMapWindow(self.dpy, win)
        _x11.XSync(self.dpy, 0)
        return win

    def destroy_window(self, window):
        _x11.XDestroyWindow(self.dpy, window)
        _x11.XSync(self.dpy, 0)


# ---- the program ----------------------------------------------------------------------

def wait_until(condition, timeout=5.0, step=0.02):
    end = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > end:
            return value
        time.sleep(step)


class Program:
    """One run of z_palto from a program directory."""

    def __init__(self, xs, directory, args=(), env=None):
        self.xs = xs
        environment = {k: v for k, v in os.environ.items()
                       if k not in ("XSCREENSAVER_WINDOW", "QT_QPA_PLATFORM", "WAYLAND_DISPLAY", "QT_SCALE_FACTOR")}
        environment.update(xs.env() if xs else {})
        environment["QT_QPA_PLATFORM"] = "xcb"
        environment.update(env or {})
        self.started = time.monotonic()
        self.errors = tempfile.TemporaryFile()
        self.proc = subprocess.Popen([os.path.join(directory, "z_palto"), *args], env=environment,
                                     stdout=self.errors, stderr=self.errors, preexec_fn=_die_with_the_tests)

    def elapsed(self):
        return time.monotonic() - self.started

    def running(self):
        return self.proc.poll() is None

    def wait(self, timeout=5.0):
        try:
            return self.proc.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            return None

    def stderr(self):
        """What the program wrote (stdout and stderr), once it has ended."""
        if self.proc.poll() is None:
            return ""
        self.errors.seek(0)
        return self.errors.read().decode(errors="replace")

    def wakeups(self):
        """Context switches of all the program's threads so far."""
        total = 0
        task_dir = f"/proc/{self.proc.pid}/task"
        for task in os.listdir(task_dir):
            with open(os.path.join(task_dir, task, "status")) as f:
                total += sum(int(line.split()[1]) for line in f if "ctxt_switches" in line)
        return total

    def kill(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()
        self.errors.close()

    def window(self, name, timeout=5.0):
        found = wait_until(lambda: self.xs.windows(name), timeout)
        return found[0] if found else None


class DesktopCase(unittest.TestCase):
    """A test case with its own X server, runtime directory and program directory."""

    screen = (800, 600)
    xvfb_extra = ()

    def setUp(self):
        if not BIN or not os.path.exists(BIN):
            self.skipTest("ZP_QT_BIN does not name the built program")
        self.tmp = tempfile.mkdtemp(prefix="zp-qt-")
        self.runtime = os.path.join(self.tmp, "runtime")
        os.mkdir(self.runtime, 0o700)
        self.home = os.path.join(self.tmp, "home")
        os.mkdir(self.home)
        self.xs = Xvfb(*self.screen, extra=self.xvfb_extra)
        self.programs = []

    def tearDown(self):
        for p in self.programs:
            p.kill()
        self.xs.close()
        shutil.rmtree(self.tmp, ignore_errors=True)

    def program_dir(self, name="prog", speed=b"2\r\n", centre=None):
        """A directory with a copy of the program, the pictures and the settings file."""
        d = os.path.join(self.tmp, name)
        os.mkdir(d)
        shutil.copy2(BIN, os.path.join(d, "z_palto"))
        write_pictures(d, centre)
        if speed is not None:
            with open(os.path.join(d, "Z_Palto.ini"), "wb") as f:
                f.write(speed)
        return d

    def start(self, directory, args=(), env=None):
        environment = {"XDG_RUNTIME_DIR": self.runtime, "HOME": self.home}
        environment.update(env or {})
        p = Program(self.xs, directory, args, environment)
        self.programs.append(p)
        return p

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

    def assertEnds(self, program, within=1.0, status=None):
        """Ends within `within` s with `status`: by default 0, or, once a termination signal
        was sent, by that signal (re-raised after the clean-up)."""
        if status is None:
            status = -getattr(program, "signalled", 0)
        code = program.wait(timeout=within)
        self.assertIsNotNone(code, f"the program still runs {within} s later")
        self.assertEqual(code, status, program.stderr())

    def send_signal(self, program, sig=signal.SIGTERM):
        program.signalled = getattr(program, "signalled", 0) or sig
        program.proc.send_signal(sig)
