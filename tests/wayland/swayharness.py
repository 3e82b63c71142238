"""Helpers for the Wayland tests: a headless compositor with a bar, run with the saver and
the tools as an unprivileged user of the test's own (the compositor refuses to run as
root), screenshots read back, and a fresh copy of the program for every case."""

import json
import os
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from PIL import Image  # noqa: E402
from harness.pictures import CENTRE_SIZE, COLOURS, Shot  # noqa: E402,F401
from harness.processes import die_with_the_tests, end_process, wait_until  # noqa: E402
from harness.program import program_dir  # noqa: E402,F401
from harness.users import User  # noqa: E402,F401
from compositor_case import BIN, CompositorCase, Saver  # noqa: E402,F401
from harness.xserver import Xvfb  # noqa: E402,F401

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

class Sway:
    """A headless compositor in its own runtime directory, as `user`."""

    def __init__(self, user, home, width=W, height=H):
        self.user = user
        self.runtime = os.path.join(home, "runtime")
        os.mkdir(self.runtime, 0o700)
        os.chown(self.runtime, user.uid, user.gid)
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
        return subprocess.Popen(cmd, env=env if env is not None else self.env, **self.as_user(), **kw)

    def as_user(self):
        """Keyword arguments for subprocess that run a child as the compositor's user."""
        return {"user": self.user.uid, "group": self.user.gid, "extra_groups": [], "cwd": self.base_env["HOME"],
                "preexec_fn": die_with_the_tests}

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
        """The output's pixels in buffer pixels; with the pointer drawn in when `cursor`."""
        path = os.path.join(self.base_env["HOME"], "shot.ppm")
        out = self.run("grim", *(["-c"] if cursor else []), "-t", "ppm", "-o", output, path)
        if out.returncode != 0:
            raise RuntimeError("grim: " + out.stderr)
        with Image.open(path) as image:
            shot = Shot(image)
        if SHOTS and name:
            os.makedirs(SHOTS, exist_ok=True)
            shot.image.save(os.path.join(SHOTS, name + ".png"))
        return shot

    def close(self):
        end_process(self.proc)
        self.log.close()


class VirtualPointer:
    """A pointer device on the compositor's seat, for as long as it lives; `program` is a
    copy of the helper the compositor's user can run."""

    def __init__(self, sway, program):
        self.proc = sway.spawn([program], stdin=subprocess.PIPE, stdout=subprocess.PIPE)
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


class SwayCase(CompositorCase):
    """A test case with a user of its own, a headless compositor and program directories."""

    tools = ("sway", "grim", "wtype", "swaymsg")

    def make_compositor(self):
        self.pointers = self.sessions  # ended with the case, before the compositor
        self.sway = Sway(self.user, self.tmp)
        return self.sway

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
        # The build tree may sit where the test's user cannot read (a checkout under /root).
        program = os.path.join(self.tmp, "zp-wl-pointer")
        if not os.path.exists(program):
            shutil.copy2(POINTER, program)
            os.chmod(program, 0o755)
        p = VirtualPointer(self.sway, program)
        self.pointers.append(p)
        return p
