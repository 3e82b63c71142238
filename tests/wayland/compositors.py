"""The Wayland tests beyond sway: KWin (Plasma's compositor) and Mutter (GNOME's), each
headless, run as the test's unprivileged user with a session bus of its own. On KWin, input
goes through its fake-input protocol (zp-wl-fake-input) and screenshots through its
ScreenShot2 DBus interface; on Mutter, both through a RemoteDesktop session with a screen
cast to PipeWire (mutter_session.py)."""

import os
import shutil
import signal
import subprocess
import unittest

from PIL import Image
from compositor_case import CompositorCase
from swayharness import SHOTS, Shot, die_with_the_tests, wait_until

FAKE_INPUT = os.environ.get("ZP_WL_FAKE_INPUT", "")
HERE = os.path.dirname(os.path.abspath(__file__))


class Compositor:
    """A compositor started through `dbus-run-session -- sh -c SCRIPT` as `user`, in a process
    group of its own (the bus, the compositor and what it runs), with its own runtime
    directory; `tools` are copied into `home`, where the user can read them."""

    display = "wayland-test"

    def __init__(self, user, home, script, env, tools=()):
        self.user, self.home = user, home
        self.runtime = os.path.join(home, "runtime")
        os.mkdir(self.runtime, 0o700)
        os.chown(self.runtime, user.uid, user.gid)
        for source in tools:
            target = os.path.join(home, os.path.basename(source))
            shutil.copy(source, target)
            os.chmod(target, 0o755)
        self.bus_file = os.path.join(self.runtime, "bus")
        self.base_env = {"PATH": "/usr/local/bin:/usr/bin:/bin", "HOME": home, "XDG_RUNTIME_DIR": self.runtime,
                         "LANG": "C.UTF-8"}
        self.log = open(os.path.join(home, "compositor.log"), "w")
        self.proc = subprocess.Popen(
            ["dbus-run-session", "--", "sh", "-c", f'echo "$DBUS_SESSION_BUS_ADDRESS" > {self.bus_file}; {script}'],
            env=dict(self.base_env, **env), stdout=self.log, stderr=self.log, start_new_session=True,
            **self.as_user())

        def up():
            return (os.path.exists(os.path.join(self.runtime, self.display)) and os.path.exists(self.bus_file)
                    and os.path.getsize(self.bus_file) > 0)
        if not wait_until(up, 15):
            self.close()
            raise RuntimeError("the compositor did not start: " + self.log_text()[-800:])
        with open(self.bus_file) as f:
            self.bus = f.read().strip()
        self.env = dict(self.base_env, WAYLAND_DISPLAY=self.display, DBUS_SESSION_BUS_ADDRESS=self.bus)

    def log_text(self):
        with open(os.path.join(self.home, "compositor.log"), errors="replace") as f:
            return f.read()

    def as_user(self):
        return {"user": self.user.uid, "group": self.user.gid, "extra_groups": [], "cwd": self.home,
                "preexec_fn": die_with_the_tests}

    def spawn(self, cmd, env=None, **kw):
        kw.setdefault("stdout", subprocess.DEVNULL)
        kw.setdefault("stderr", subprocess.DEVNULL)
        return subprocess.Popen(cmd, env=env if env is not None else self.env, **self.as_user(), **kw)

    def run(self, *cmd, timeout=20):
        p = self.spawn(list(cmd), stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        out, err = p.communicate(timeout=timeout)
        return subprocess.CompletedProcess(cmd, p.returncode, out.decode(errors="replace"), err.decode(errors="replace"))

    def keep(self, shot, name):
        if SHOTS and name:
            os.makedirs(SHOTS, exist_ok=True)
            shot.image.save(os.path.join(SHOTS, name + ".png"))
        return shot

    def close(self):
        if self.proc.poll() is None:
            os.killpg(self.proc.pid, signal.SIGTERM)
            try:
                self.proc.wait(5)
            except subprocess.TimeoutExpired:
                os.killpg(self.proc.pid, signal.SIGKILL)
                self.proc.wait()
        self.log.close()


class KWin(Compositor):
    """kwin_wayland --virtual, `outputs` outputs of width x height side by side."""

    def __init__(self, user, home, width=800, height=600, outputs=1):
        self.size, self.outputs = (width, height), outputs
        # The installed binary carries a file capability that a container may not grant
        # ("Operation not permitted"); a plain copy runs without it.
        kwin = (f"exec {home}/kwin_wayland --virtual --width {width} --height {height} --output-count {outputs} "
                f"--socket {self.display} --no-lockscreen")
        super().__init__(user, home, kwin,
                         {"KWIN_WAYLAND_NO_PERMISSION_CHECKS": "1", "KWIN_SCREENSHOT_NO_PERMISSION_CHECKS": "1",
                          "QT_QPA_PLATFORM": "offscreen"},
                         tools=(shutil.which("kwin_wayland"), os.path.join(HERE, "kwin_screenshot.py")))
        if not wait_until(lambda: self.try_screenshot() is not None, 15):
            self.close()
            raise RuntimeError("KWin takes no screenshots")

    def try_screenshot(self):
        path = os.path.join(self.home, "shot.png")
        out = self.run("/usr/bin/python3", os.path.join(self.home, "kwin_screenshot.py"), self.bus, path)
        if out.returncode != 0:
            return None
        with Image.open(path) as image:
            return Shot(image)

    def screenshot(self, output=None, name=None):
        """The workspace, or output `output` (0, 1 ...: they lie side by side)."""
        shot = self.try_screenshot()
        if shot is None:
            raise RuntimeError("KWin took no screenshot")
        if output is not None:
            w, h = self.size
            shot = Shot(shot.image.crop((output * w, 0, output * w + w, h)))
        return self.keep(shot, name)


class Mutter(Compositor):
    """mutter --headless with one virtual monitor, PipeWire and its session manager beside it
    for the screen cast."""

    def __init__(self, user, home, width=800, height=600):
        self.size, self.outputs = (width, height), 1
        script = ("pipewire & sleep 0.3; wireplumber & "
                  f"exec mutter --headless --wayland --no-x11 --virtual-monitor {width}x{height} "
                  f"--wayland-display {self.display}")
        super().__init__(user, home, script, {}, tools=(os.path.join(HERE, "mutter_session.py"),))


class Session:
    """A line-by-line helper run as the compositor's user: zp-wl-fake-input on KWin,
    mutter_session.py on Mutter. It prints what it has to say, then "ready"; each command
    is answered by one line."""

    def __init__(self, compositor, cmd):
        self.proc = compositor.spawn(cmd, stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        self.globals = []
        for line in self.proc.stdout:
            line = line.decode().strip()
            if line == "ready":
                return
            self.globals.append(line)
        raise RuntimeError("the input helper did not start: " + " / ".join(self.globals[-5:]))

    def send(self, command):
        self.proc.stdin.write((command + "\n").encode())
        self.proc.stdin.flush()
        answer = self.proc.stdout.readline().decode().strip()
        if answer != "done":
            raise RuntimeError(f"{command}: {answer or 'no answer'}")

    def close(self):
        if self.proc.poll() is None:
            self.proc.stdin.close()
            self.proc.wait(5)
        self.proc.stdout.close()


class BusCase(CompositorCase):
    """A compositor reached over its session bus: screenshots and input through helpers
    (`session`), an ordinary window to cover (`start_window`)."""

    size = (800, 600)
    tools = ("dbus-run-session",)

    @classmethod
    def setUpClass(cls):
        if subprocess.run(["/usr/bin/python3", "-c", "import dbus"], stderr=subprocess.DEVNULL).returncode != 0:
            raise unittest.SkipTest("python3-dbus is not installed: no screenshots and no input")
        super().setUpClass()

    def start_window(self):
        """An ordinary window: the settings dialog, from a copy of its own. Any copy holds the
        user's single-copy lock in its runtime directory, so the dialog is given another, and
        the compositor's socket by its full path."""
        runtime = os.path.join(self.tmp, "dialog-runtime")
        self.user.make_dir(runtime, 0o700)
        return self.start(self.program_dir("dialog"), ["/c"], env={
            "XDG_RUNTIME_DIR": runtime, "WAYLAND_DISPLAY": os.path.join(self.compositor.runtime,
                                                                        self.compositor.display)})

    def session(self):
        i = Session(self.compositor, self.session_command())
        self.sessions.append(i)
        return i


class KWinCase(BusCase):
    outputs = 1
    tools = BusCase.tools + ("kwin_wayland",)

    @classmethod
    def setUpClass(cls):
        if not FAKE_INPUT or not os.path.exists(FAKE_INPUT):
            raise unittest.SkipTest("zp-wl-fake-input was not built (plasma-wayland-protocols is not installed)")
        super().setUpClass()

    def make_compositor(self):
        self.kwin = KWin(self.user, self.tmp, *self.size, outputs=self.outputs)
        return self.kwin

    def session_command(self):
        program = os.path.join(self.tmp, "zp-wl-fake-input")
        if not os.path.exists(program):
            shutil.copy2(FAKE_INPUT, program)
            os.chmod(program, 0o755)
        return [program]

    def fake_input(self):
        return self.session()


class MutterCase(BusCase):
    tools = BusCase.tools + ("mutter", "pipewire", "wireplumber", "gst-launch-1.0")

    def make_compositor(self):
        self.mutter = Mutter(self.user, self.tmp, *self.size)
        return self.mutter

    def session_command(self):
        return ["/usr/bin/python3", os.path.join(self.tmp, "mutter_session.py"), self.mutter.bus]

    def screenshot(self, session, name=None):
        path = os.path.join(self.tmp, "shot.png")
        session.send("shot " + path)
        with Image.open(path) as image:
            return self.mutter.keep(Shot(image), name)
