"""Helpers for the Wayland tests: a headless compositor with a bar, run with the saver and
the tools as an unprivileged user of the test's own (the compositor refuses to run as
root), screenshots read back, and a fresh copy of the program for every case."""

import itertools
import json
import os
import pwd
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "qt"))
from xharness import CENTRE_SIZE, COLOURS, Xvfb, wait_until, write_pictures  # noqa: E402

BIN = os.environ.get("ZP_QT_BIN", "")
POINTER = os.environ.get("ZP_WL_POINTER", "")
SHOTS = os.environ.get("ZP_QT_SHOTS", "")  # keep screenshots here when set
BLACK = (0, 0, 0)
BACKGROUND = (0x33, 0x66, 0x99)
BAR = (0xFF, 0x80, 0x00)
W, H = 800, 600
CX, CY = (W - CENTRE_SIZE[0]) // 2, (H - CENTRE_SIZE[1]) // 2

CONFIG = """
output * bg #336699 solid_color
output HEADLESS-1 mode {w}x{h} position 0 0
bar {{
    position top
    status_command while :; do echo z_palto-test; sleep 60; done
    colors {{
        background #ff8000
        statusline #000000
    }}
}}
"""

_serial = itertools.count()


def _die_with_the_tests():
    import ctypes
    ctypes.CDLL(None).prctl(1, signal.SIGKILL)  # PR_SET_PDEATHSIG


class Sway:
    """A headless compositor in its own runtime directory, as `user`."""

    def __init__(self, user, home, width=W, height=H):
        self.user = user
        self.runtime = os.path.join(home, "runtime")
        os.mkdir(self.runtime, 0o700)
        os.chown(self.runtime, user.pw_uid, user.pw_gid)
        config = os.path.join(home, "sway.conf")
        with open(config, "w") as f:
            f.write(CONFIG.format(w=width, h=height))
        self.log = open(os.path.join(home, "sway.log"), "w")
        self.base_env = {"PATH": "/usr/local/bin:/usr/bin:/bin", "HOME": home, "XDG_RUNTIME_DIR": self.runtime,
                         "LANG": "C.UTF-8"}
        env = dict(self.base_env, WLR_BACKENDS="headless", WLR_RENDERER="pixman", WLR_LIBINPUT_NO_DEVICES="1")
        self.proc = self.spawn(["sway", "-c", config], env=env, stdout=self.log, stderr=self.log)
        found = wait_until(self._sockets, 10)
        if not found:
            self.close()
            raise RuntimeError("the compositor did not start")
        self.display, self.ipc = found
        self.env = dict(self.base_env, WAYLAND_DISPLAY=self.display, SWAYSOCK=self.ipc)
        if not wait_until(lambda: self.swaymsg("-t", "get_outputs").returncode == 0, 5):
            raise RuntimeError("the compositor does not answer")

    def _sockets(self):
        names = os.listdir(self.runtime)
        display = [n for n in names if n.startswith("wayland-") and not n.endswith(".lock")]
        ipc = [n for n in names if n.startswith("sway-ipc.")]
        return (display[0], os.path.join(self.runtime, ipc[0])) if display and ipc else None

    def spawn(self, cmd, env=None, **kw):
        kw.setdefault("stdout", subprocess.DEVNULL)
        kw.setdefault("stderr", subprocess.DEVNULL)
        return subprocess.Popen(cmd, env=env if env is not None else self.env, user=self.user.pw_uid,
                                group=self.user.pw_gid, extra_groups=[], cwd=self.base_env["HOME"],
                                preexec_fn=_die_with_the_tests, **kw)

    def run(self, *cmd, timeout=20):
        p = self.spawn(list(cmd), stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        out, err = p.communicate(timeout=timeout)
        return subprocess.CompletedProcess(cmd, p.returncode, out.decode(errors="replace"),
                                           err.decode(errors="replace"))

    def swaymsg(self, *args):
        return self.run("swaymsg", *args)

    def outputs(self):
        return {o["name"]: o for o in json.loads(self.swaymsg("-t", "get_outputs").stdout)}

    def views(self):
        """The ordinary windows, as (app_id, title, floating, rect, window_rect) records."""
        found = []

        def walk(node, floating=False):
            if node.get("type") in ("con", "floating_con") and node.get("pid"):
                found.append((node.get("app_id"), node.get("name"), node.get("type") == "floating_con", node["rect"],
                              node["window_rect"]))
            for child in node.get("nodes", []):
                walk(child)
            for child in node.get("floating_nodes", []):
                walk(child, True)
        walk(json.loads(self.swaymsg("-t", "get_tree").stdout))
        return found

    def screenshot(self, output="HEADLESS-1", name=None, cursor=False):
        """The output's pixels as rows of (r, g, b), in buffer pixels; with the pointer drawn
        in when `cursor`."""
        path = os.path.join(self.base_env["HOME"], "shot.ppm")
        out = self.run("grim", *(["-c"] if cursor else []), "-t", "ppm", "-o", output, path)
        if out.returncode != 0:
            raise RuntimeError("grim: " + out.stderr)
        with open(path, "rb") as f:
            data = f.read()
        if SHOTS and name:
            os.makedirs(SHOTS, exist_ok=True)
            self.run("grim", *(["-c"] if cursor else []), "-o", output, path + ".png")
            shutil.copy(path + ".png", os.path.join(SHOTS, name + ".png"))
        return Shot(data)

    def close(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(5)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        self.log.close()


class Shot:
    """A binary PPM (P6) read into rows."""

    def __init__(self, data):
        fields, pos = [], 0
        while len(fields) < 4:
            while data[pos:pos + 1].isspace():
                pos += 1
            if data[pos:pos + 1] == b"#":
                pos = data.index(b"\n", pos)
                continue
            end = pos
            while not data[end:end + 1].isspace():
                end += 1
            fields.append(data[pos:end])
            pos = end
        self.width, self.height = int(fields[1]), int(fields[2])
        self.pixels = data[pos + 1:]

    def pixel(self, x, y):
        i = 3 * (y * self.width + x)
        return tuple(self.pixels[i:i + 3])

    def colours(self, x, y, w, h):
        return {self.pixel(i, j) for j in range(y, y + h) for i in range(x, x + w)}

    def colours_outside(self, x, y, w, h):
        """Every colour of the shot but the rectangle's, row by row."""
        out = set()
        stride = 3 * self.width
        for j in range(self.height):
            row = self.pixels[j * stride:(j + 1) * stride]
            spans = [(0, self.width)] if not (y <= j < y + h) else [(0, x), (x + w, self.width)]
            for a, b in spans:
                seg = row[3 * a:3 * b]
                out |= {tuple(seg[k:k + 3]) for k in range(0, len(seg), 3)}
        return out


class Saver:
    """One run of the program, as the test's user."""

    def __init__(self, sway, directory, args=(), env=None):
        self.errors = tempfile.TemporaryFile()
        environment = dict(sway.env)
        environment.update(env or {})
        self.started = time.monotonic()
        self.proc = sway.spawn([os.path.join(directory, "z_palto"), *args], env=environment,
                               stdout=self.errors, stderr=self.errors)

    def elapsed(self):
        return time.monotonic() - self.started

    def running(self):
        return self.proc.poll() is None

    def wait(self, timeout):
        try:
            return self.proc.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            return None

    def output(self):
        if self.proc.poll() is None:
            return ""
        self.errors.seek(0)
        return self.errors.read().decode(errors="replace")

    def wakeups(self):
        total = 0
        for task in os.listdir(f"/proc/{self.proc.pid}/task"):
            with open(f"/proc/{self.proc.pid}/task/{task}/status") as f:
                total += sum(int(line.split()[1]) for line in f if "ctxt_switches" in line)
        return total

    def kill(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()
        self.errors.close()


class VirtualPointer:
    """A pointer device on the compositor's seat, for as long as it lives."""

    def __init__(self, sway):
        self.proc = sway.spawn([POINTER], stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        if self.proc.stdout.readline().strip() != b"ready":
            raise RuntimeError("no virtual pointer")

    def send(self, command):
        self.proc.stdin.write((command + "\n").encode())
        self.proc.stdin.flush()
        self.proc.stdout.readline()

    def close(self):
        if self.proc.poll() is None:
            self.proc.stdin.close()
            self.proc.wait(5)
        self.proc.stdout.close()


def remove_user(user):
    """Ends what still runs as the test's user (a saver a recipe started, say), by its id,
    then removes the user, which the system refuses while any process of it lives."""
    for _ in range(50):
        left = []
        for pid in filter(str.isdigit, os.listdir("/proc")):
            try:
                if os.stat(f"/proc/{pid}").st_uid == user.pw_uid:
                    left.append(int(pid))
            except OSError:
                pass
        for pid in left:
            try:
                os.kill(pid, signal.SIGKILL)
            except OSError:
                pass
        if subprocess.run(["userdel", user.pw_name], stdout=subprocess.DEVNULL,
                          stderr=subprocess.DEVNULL).returncode in (0, 6):  # 6: no such user
            return
        time.sleep(0.1)


class SwayCase(unittest.TestCase):
    """A test case with a user of its own, a headless compositor and program directories."""

    @classmethod
    def setUpClass(cls):
        cls.user = None
        if os.geteuid() != 0:
            raise unittest.SkipTest("needs root to make the unprivileged user the compositor runs as")
        if not BIN or not os.path.exists(BIN):
            raise unittest.SkipTest("ZP_QT_BIN does not name the built program")
        for tool in ("sway", "grim", "wtype", "swaymsg"):
            if not shutil.which(tool):
                raise unittest.SkipTest(tool + " is not installed")
        name = "zpwl%d-%d" % (os.getpid(), next(_serial))
        subprocess.run(["useradd", "--no-create-home", "--no-user-group", "--shell", "/usr/sbin/nologin", name],
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        cls.user = pwd.getpwnam(name)

    @classmethod
    def tearDownClass(cls):
        if cls.user:
            remove_user(cls.user)

    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="zp-wl-")
        os.chmod(self.tmp, 0o755)
        os.chown(self.tmp, self.user.pw_uid, self.user.pw_gid)
        self.savers, self.pointers = [], []
        self.sway = Sway(self.user, self.tmp)

    def tearDown(self):
        for s in self.savers:
            s.kill()
        for p in self.pointers:
            p.close()
        self.sway.close()
        shutil.rmtree(self.tmp, ignore_errors=True)

    def program_dir(self, name="prog", speed=b"2\r\n"):
        d = os.path.join(self.tmp, name)
        os.mkdir(d)
        shutil.copy2(BIN, os.path.join(d, "z_palto"))
        write_pictures(d)
        if speed is not None:
            with open(os.path.join(d, "Z_Palto.ini"), "wb") as f:
                f.write(speed)
        for f in os.listdir(d):
            os.chown(os.path.join(d, f), self.user.pw_uid, self.user.pw_gid)
        os.chown(d, self.user.pw_uid, self.user.pw_gid)
        return d

    def start(self, directory, args=(), env=None):
        s = Saver(self.sway, directory, args, env)
        self.savers.append(s)
        return s

    def start_saver(self, directory=None, args=(), env=None):
        """Starts the saver and waits until it covers the first output in black."""
        s = self.start(directory or self.program_dir(), args, env)
        self.assertTrue(wait_until(lambda: not s.running() or
                                   self.sway.screenshot().colours(0, 0, W, 30) == {BLACK}, 5),
                        "the saver did not cover the output")
        self.assertTrue(s.running(), s.output())
        return s

    def pointer(self):
        if not POINTER or not os.path.exists(POINTER):
            self.skipTest("ZP_WL_POINTER does not name the pointer helper")
        p = VirtualPointer(self.sway)
        self.pointers.append(p)
        return p

    def assertEnds(self, saver, within=1.0, status=0):
        code = saver.wait(within)
        self.assertIsNotNone(code, f"the saver still runs {within} s later")
        self.assertEqual(code, status, saver.output())
