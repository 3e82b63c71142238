"""Running the desktop program as a user meets it, for the stress tests and the benchmarks:
a private Xvfb, a private runtime directory, a copy of the program beside its pictures in
a temporary directory, its trace (ZP_TRACE), and what /proc says about its processes
(tests/harness holds the parts every suite shares)."""

import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from harness import trace  # noqa: E402
from harness.processes import context_switches, cpu_ns, gone, idle_figures, status_kb  # noqa: E402,F401
from harness.program import program_dir  # noqa: E402
from harness.xserver import Xvfb  # noqa: E402,F401

class Saver:
    """A copy of the program in a directory of its own with the pictures of `pictures`
    (a directory) and settings `speed`, started on `display`, traced."""

    def __init__(self, binary, pictures, display, speed="2", args=(), env=None, runtime=None, wrapper=(),
                 popen_args=None):
        self.dir = program_dir(tempfile.mkdtemp(prefix="zp-saver-"), binary, pictures, speed.encode() + b"\r\n")
        self.own_runtime = runtime is None  # a given runtime directory is shared and stays
        self.runtime = runtime or tempfile.mkdtemp(prefix="zp-run-")
        os.chmod(self.runtime, 0o700)
        self.trace_path = os.path.join(self.dir, "trace.txt")
        self.env = dict(os.environ, DISPLAY=display, XDG_RUNTIME_DIR=self.runtime, ZP_TRACE=self.trace_path,
                        HOME=self.dir, QT_QPA_PLATFORM="xcb")
        self.env.pop("WAYLAND_DISPLAY", None)
        if env:
            self.env.update(env)
        self.args = list(args)
        self.wrapper = list(wrapper)  # a command the program runs under (strace, a shell with ulimit)
        self.popen_args = popen_args or {}  # more for subprocess.Popen (another user, say)
        self.proc = None
        self.launched_ns = None

    def start(self):
        self.launched_ns = time.monotonic_ns()
        self.log = open(os.path.join(self.dir, "stderr.txt"), "wb")
        self.proc = subprocess.Popen([*self.wrapper, os.path.join(self.dir, "z_palto"), *self.args], env=self.env,
                                     stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=self.log,
                                     **self.popen_args)
        return self

    def trace(self):
        """The trace so far: (microseconds, event, [numbers])."""
        return trace.read(self.trace_path)

    def wait_for(self, event, count=1, timeout=20.0):
        """Waits until the trace holds `count` lines of `event`; returns them."""
        return trace.wait_for(self.trace_path, event, count, timeout, self.proc)

    def stop(self):
        if self.proc and self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()
        if self.proc:
            self.log.close()
        shutil.rmtree(self.dir, ignore_errors=True)
        if self.own_runtime:
            shutil.rmtree(self.runtime, ignore_errors=True)

    def __enter__(self):
        return self.start()

    def __exit__(self, *exc):
        self.stop()
