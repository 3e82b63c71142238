"""A private X server: Xvfb on a display number of its own choosing (-displayfd), its
pixels, windows and pointer read through the X protocol, and the X tools (xdotool for real
input through XTEST) run against it."""

import os
import subprocess

from PIL import Image
from Xlib import X
from Xlib import display as xdisplay
from Xlib import error as xerror
from Xlib.protocol import event as xevent
from Xlib.protocol import rq

from .pictures import colours, rows
from .processes import die_with_the_tests, end_process


class _SetMonitor(rq.Request):
    """RandR's SetMonitor with a monitor of no CRTCs, its fields in line (the library's own
    request cannot pack its monitor record)."""
    _request = rq.Struct(rq.Card8("opcode"), rq.Opcode(43), rq.RequestLength(), rq.Window("window"),
                         rq.Card32("name"), rq.Bool("primary"), rq.Bool("automatic"), rq.Card16("crtcs"),
                         rq.Int16("x"), rq.Int16("y"), rq.Card16("width"), rq.Card16("height"),
                         rq.Card32("width_mm"), rq.Card32("height_mm"))


class _DeleteMonitor(rq.Request):
    """RandR's DeleteMonitor: the monitor of that name goes, as unplugging one does."""
    _request = rq.Struct(rq.Card8("opcode"), rq.Opcode(44), rq.RequestLength(), rq.Window("window"),
                         rq.Card32("name"))


class Xvfb:
    """Started at once; the protocol connection is opened on first use, so a server that
    only hosts a program (a benchmark's) has no other client."""

    def __init__(self, width=800, height=600, extra=()):
        self._start(["Xvfb", "-screen", "0", f"{width}x{height}x24", *extra], width, height)

    def _start(self, server, width, height, env=None):
        read_end, write_end = os.pipe()
        self.proc = subprocess.Popen(
            [*server, "-displayfd", str(write_end), "-nolisten", "tcp", "-noreset"], pass_fds=(write_end,),
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, preexec_fn=die_with_the_tests, env=env)
        os.close(write_end)
        number = b""
        while not number.endswith(b"\n"):
            part = os.read(read_end, 16)
            if not part:
                break
            number += part
        os.close(read_end)
        if not number.strip():
            end_process(self.proc)
            raise RuntimeError(server[0] + " did not start")
        self.display = ":" + number.decode().strip()
        self.width, self.height = width, height
        self._dpy = None

    @property
    def dpy(self):
        if self._dpy is None:
            self._dpy = xdisplay.Display(self.display)
            # An X error (a window already gone, say) is only an error for the test that
            # meets it; the default handler would print every one.
            self._dpy.set_error_handler(lambda *_: None)
            self._dpy.xfixes_query_version()
        return self._dpy

    @property
    def root(self):
        return self.dpy.screen().root

    def close(self):
        if self._dpy is not None:
            self._dpy.close()
            self._dpy = None
        end_process(self.proc)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def env(self):
        return {"DISPLAY": self.display}

    def run(self, *cmd, check=False):
        """Runs an X client on this display; `check`: its failure raises."""
        env = dict(os.environ, DISPLAY=self.display)
        return subprocess.run(list(cmd), env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                              check=check)

    # Real input, through XTEST, as a user's devices would give it.
    def xdotool(self, *args, check=False):
        return self.run("xdotool", *args, check=check).stdout

    # ---- pixels -------------------------------------------------------------------------

    def image(self, x=0, y=0, w=None, h=None):
        """The screen's pixels in the rectangle (the whole screen by default), as an RGB image."""
        w = self.width - x if w is None else w
        h = self.height - y if h is None else h
        reply = self.root.get_image(x, y, w, h, X.ZPixmap, 0xFFFFFFFF)
        return Image.frombytes("RGB", (w, h), reply.data, "raw", "BGRX")

    def pixels(self, x, y, w, h):
        """The screen's pixels in the rectangle, as a list of rows of (r, g, b)."""
        return rows(self.image(x, y, w, h))

    def pixel(self, x, y):
        return self.image(x, y, 1, 1).getpixel((0, 0))

    def colours(self, x, y, w, h):
        """The set of colours in the rectangle."""
        return colours(self.image(x, y, w, h), 0, 0, w, h)

    def cursor_visible(self):
        cursor = self.dpy.xfixes_get_cursor_image(self.root)
        return any(p >> 24 for p in cursor.cursor_image)

    def screenshot(self, path):
        """The whole screen into a PNG file."""
        self.image().save(path)

    # ---- windows ------------------------------------------------------------------------

    def windows(self, name=None, classname="z_palto"):
        """Visible windows of a program by its class name, by title when given."""
        ids = [int(w) for w in self.xdotool("search", "--onlyvisible", "--classname", classname).split()]
        if name is None:
            return ids
        return [w for w in ids if self.xdotool("getwindowname", str(w)).strip() == name]

    def window(self, window):
        return self.dpy.create_resource_object("window", window)

    def geometry(self, window):
        """(x, y, width, height) of a window's client area on the screen."""
        w = self.window(window)
        size = w.get_geometry()
        at = w.translate_coords(self.root, 0, 0)
        return (-at.x, -at.y, size.width, size.height)

    def child_names(self, window):
        """The titles of a window's children (none once it is gone)."""
        try:
            return [child.get_wm_name() for child in self.window(window).query_tree().children]
        except xerror.XError:
            return []

    def focused_window(self):
        focus = self.dpy.get_input_focus().focus
        return getattr(focus, "id", None)

    def atom(self, name):
        return self.dpy.intern_atom(name)

    def close_window(self, window):
        """What a window manager does for the close box: a WM_DELETE_WINDOW message."""
        message = xevent.ClientMessage(window=self.window(window), client_type=self.atom("WM_PROTOCOLS"),
                                       data=(32, [self.atom("WM_DELETE_WINDOW"), X.CurrentTime, 0, 0, 0]))
        self.window(window).send_event(message, event_mask=0)
        self.dpy.flush()

    def host_window(self, x, y, w, h):
        """A plain window such as XScreenSaver gives its hacks."""
        win = self.root.create_window(x, y, w, h, 0, X.CopyFromParent, background_pixel=0)
        win.map()
        self.dpy.sync()
        return win.id

    def destroy_window(self, window):
        self.window(window).destroy()
        self.dpy.sync()

    def add_monitor(self, name, primary, x, y, w, h):
        """A RandR monitor over part of the screen, as plugging one in makes."""
        _SetMonitor(display=self.dpy.display, opcode=self.dpy.display.get_extension_major("RANDR"), window=self.root,
                    name=self.atom(name), primary=primary, automatic=False, crtcs=0, x=x, y=y, width=w, height=h,
                    width_mm=w // 4, height_mm=h // 4)
        self.dpy.sync()

    def remove_monitor(self, name):
        """The RandR monitor of that name taken away, as unplugging it does."""
        _DeleteMonitor(display=self.dpy.display, opcode=self.dpy.display.get_extension_major("RANDR"),
                       window=self.root, name=self.atom(name))
        self.dpy.sync()


class Heads(Xvfb):
    """An X server of several monitors side by side, as Xinerama tells them (`sizes`, the
    first at the left), nested in an Xvfb of its own: for programs that take the monitors
    from Xinerama rather than RandR (Wine told not to use RandR)."""

    def __init__(self, sizes):
        width, height = sum(w for w, _ in sizes), max(h for _, h in sizes)
        self.host = Xvfb(width, height)
        screens = [arg for w, h in sizes for arg in ("-screen", f"{w}x{h}")]
        try:
            self._start(["Xephyr", "+xinerama", *screens], width, height, env=dict(os.environ, DISPLAY=self.host.display))
        except Exception:
            self.host.close()
            raise

    def close(self):
        super().close()
        self.host.close()
