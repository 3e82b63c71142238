"""KWin for the Wayland tests: the Plasma compositor headless (its virtual back end, one or
more outputs side by side), run as the test's unprivileged user with a session bus of its
own; input through its fake-input protocol (zp-wl-fake-input), screenshots through its
ScreenShot2 DBus interface."""

import os
import shutil
import signal
import subprocess
import tempfile
import unittest

from PIL import Image
from swayharness import BIN, SHOTS, Saver, Shot, User, die_with_the_tests, program_dir, wait_until
from harness.case import ProgramCase

FAKE_INPUT = os.environ.get("ZP_WL_FAKE_INPUT", "")
HERE = os.path.dirname(os.path.abspath(__file__))


class KWin:
    """kwin_wayland --virtual in its own runtime directory and session bus, as `user`."""

    def __init__(self, user, home, width=800, height=600, outputs=1):
        self.user, self.home = user, home
        self.size, self.outputs = (width, height), outputs
        self.runtime = os.path.join(home, "runtime")
        os.mkdir(self.runtime, 0o700)
        os.chown(self.runtime, user.uid, user.gid)
        # The installed binary carries a file capability that a container may not grant
        # ("Operation not permitted"); a plain copy runs without it. The tools it runs for
        # the test are copied where the user can read them too.
        for name, source in (("kwin_wayland", shutil.which("kwin_wayland")),
                             ("kwin_screenshot.py", os.path.join(HERE, "kwin_screenshot.py"))):
            shutil.copy(source, os.path.join(home, name))
            os.chmod(os.path.join(home, name), 0o755)
        self.bus_file = os.path.join(self.runtime, "bus")
        self.display = "wayland-kwin"
        self.base_env = {"PATH": "/usr/local/bin:/usr/bin:/bin", "HOME": home, "XDG_RUNTIME_DIR": self.runtime,
                         "LANG": "C.UTF-8"}
        kwin = (f"{home}/kwin_wayland --virtual --width {width} --height {height} --output-count {outputs} "
                f"--socket {self.display} --no-lockscreen")
        env = dict(self.base_env, KWIN_WAYLAND_NO_PERMISSION_CHECKS="1", KWIN_SCREENSHOT_NO_PERMISSION_CHECKS="1",
                   QT_QPA_PLATFORM="offscreen")
        self.log = open(os.path.join(home, "kwin.log"), "w")
        self.proc = subprocess.Popen(
            ["dbus-run-session", "--", "sh", "-c", f'echo "$DBUS_SESSION_BUS_ADDRESS" > {self.bus_file}; exec {kwin}'],
            env=env, stdout=self.log, stderr=self.log, start_new_session=True, **self.as_user())
        def up():
            return (os.path.exists(os.path.join(self.runtime, self.display)) and os.path.exists(self.bus_file)
                    and os.path.getsize(self.bus_file) > 0)
        if not wait_until(up, 15):
            self.close()
            raise RuntimeError("KWin did not start")
        with open(self.bus_file) as f:
            self.bus = f.read().strip()
        self.env = dict(self.base_env, WAYLAND_DISPLAY=self.display, DBUS_SESSION_BUS_ADDRESS=self.bus)
        if not wait_until(lambda: self.try_screenshot() is not None, 15):
            self.close()
            raise RuntimeError("KWin takes no screenshots")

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
        if SHOTS and name:
            os.makedirs(SHOTS, exist_ok=True)
            shot.image.save(os.path.join(SHOTS, name + ".png"))
        return shot

    def close(self):
        if self.proc.poll() is None:
            os.killpg(self.proc.pid, signal.SIGTERM)  # the bus, and KWin, in its own group
            try:
                self.proc.wait(5)
            except subprocess.TimeoutExpired:
                os.killpg(self.proc.pid, signal.SIGKILL)
                self.proc.wait()
        self.log.close()


class FakeInput:
    """Input into KWin's seat through zp-wl-fake-input; `globals` are what the compositor offers."""

    def __init__(self, kwin, program):
        self.proc = kwin.spawn([program], stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        self.globals = []
        for line in self.proc.stdout:
            line = line.decode().strip()
            if line == "ready":
                return
            self.globals.append(line)
        raise RuntimeError("no fake input")

    def send(self, command):
        self.proc.stdin.write((command + "\n").encode())
        self.proc.stdin.flush()
        self.proc.stdout.readline()

    def close(self):
        if self.proc.poll() is None:
            self.proc.stdin.close()
            self.proc.wait(5)
        self.proc.stdout.close()


class KWinCase(ProgramCase):
    """A user of its own, a headless KWin with `outputs` outputs, and program directories."""

    outputs = 1
    size = (800, 600)

    @classmethod
    def setUpClass(cls):
        cls.user = None
        if os.geteuid() != 0:
            raise unittest.SkipTest("needs root to make the unprivileged user the compositor runs as")
        if not BIN or not os.path.exists(BIN):
            raise unittest.SkipTest("ZP_QT_BIN does not name the built program")
        for tool in ("kwin_wayland", "dbus-run-session"):
            if not shutil.which(tool):
                raise unittest.SkipTest(tool + " is not installed (scripts/install-deps: kwin-wayland, dbus)")
        if subprocess.run(["/usr/bin/python3", "-c", "import dbus"], stderr=subprocess.DEVNULL).returncode != 0:
            raise unittest.SkipTest("python3-dbus is not installed: no screenshots from KWin")
        if not FAKE_INPUT or not os.path.exists(FAKE_INPUT):
            raise unittest.SkipTest("zp-wl-fake-input was not built (plasma-wayland-protocols is not installed)")
        cls.base = tempfile.mkdtemp(prefix="zp-kwin-users-")
        cls.user = User(None, cls.base)

    @classmethod
    def tearDownClass(cls):
        if cls.user:
            cls.user.remove()
            shutil.rmtree(cls.base, ignore_errors=True)

    def setUp(self):
        super().setUp()
        self.tmp = tempfile.mkdtemp(prefix="zp-kwin-")
        os.chmod(self.tmp, 0o755)
        os.chown(self.tmp, self.user.uid, self.user.gid)
        self.inputs = []
        self.kwin = KWin(self.user, self.tmp, *self.size, outputs=self.outputs)

    def tearDown(self):
        self.end_programs()
        for i in self.inputs:
            i.close()
        self.kwin.close()
        shutil.rmtree(self.tmp, ignore_errors=True)

    def program_dir(self, name="prog", speed=b"2\r\n"):
        d = os.path.join(self.tmp, name)
        os.mkdir(d)
        return program_dir(d, BIN, speed=speed, owner=self.user)

    def start(self, directory, args=(), env=None):
        return self.started(Saver(self.kwin, directory, args, env))

    def fake_input(self):
        program = os.path.join(self.tmp, "zp-wl-fake-input")
        if not os.path.exists(program):
            shutil.copy2(FAKE_INPUT, program)
            os.chmod(program, 0o755)
        i = FakeInput(self.kwin, program)
        self.inputs.append(i)
        return i
