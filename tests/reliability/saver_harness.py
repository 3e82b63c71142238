"""Running the desktop program as a user meets it, for the stress tests and the benchmarks:
a private Xvfb, a private runtime directory, a copy of the program beside its pictures in
a temporary directory, its trace (ZP_TRACE), and what /proc says about its processes."""

import glob
import os
import shutil
import signal
import subprocess
import tempfile
import time

PAGE = os.sysconf("SC_PAGE_SIZE")
HZ = os.sysconf("SC_CLK_TCK")


class Xvfb:
    """A private X server; it picks a free display number itself (-displayfd)."""

    def __init__(self, width=800, height=600):
        read_end, write_end = os.pipe()
        self.proc = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", f"{width}x{height}x24", "-nolisten", "tcp",
             "-noreset"], pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        number = b""
        deadline = time.monotonic() + 20
        while not number.endswith(b"\n") and time.monotonic() < deadline:
            part = os.read(read_end, 16)
            if not part:
                break
            number += part
        os.close(read_end)
        if not number.strip():
            self.proc.kill()
            raise RuntimeError("Xvfb did not start")
        self.display = ":" + number.decode().strip()

    def stop(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(5)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.stop()


class Saver:
    """A copy of the program in a directory of its own with the pictures of `pictures`
    (a directory) and settings `speed`, started on `display`, traced."""

    def __init__(self, binary, pictures, display, speed="2", args=(), env=None, runtime=None, wrapper=(),
                 popen_args=None):
        self.dir = tempfile.mkdtemp(prefix="zp-saver-")
        self.own_runtime = runtime is None  # a given runtime directory is shared and stays
        self.runtime = runtime or tempfile.mkdtemp(prefix="zp-run-")
        os.chmod(self.runtime, 0o700)
        shutil.copy2(binary, os.path.join(self.dir, "z_palto"))
        for name in os.listdir(pictures):
            if name.startswith("Z_Palto") and name.endswith(".dat"):
                shutil.copy2(os.path.join(pictures, name), self.dir)
        with open(os.path.join(self.dir, "Z_Palto.ini"), "wb") as f:
            f.write(speed.encode() + b"\r\n")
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
        out = []
        try:
            with open(self.trace_path) as f:
                for line in f:
                    parts = line.split()
                    if len(parts) >= 2 and parts[0].isdigit():
                        out.append((int(parts[0]), parts[1], [int(p) for p in parts[2:]]))
        except FileNotFoundError:
            pass
        return out

    def wait_for(self, event, count=1, timeout=20.0):
        """Waits until the trace holds `count` lines of `event`; returns them."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            lines = [t for t in self.trace() if t[1] == event]
            if len(lines) >= count:
                return lines
            if self.proc.poll() is not None:
                break
            time.sleep(0.005)
        raise RuntimeError(f"no {count} x '{event}' in the trace (exit status {self.proc.poll()})")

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


def cpu_ns(pid):
    """CPU time of all the threads of a process so far, in nanoseconds (schedstat)."""
    total = 0
    for path in glob.glob(f"/proc/{pid}/task/*/schedstat"):
        try:
            with open(path) as f:
                total += int(f.read().split()[0])
        except (OSError, ValueError, IndexError):
            pass
    return total


def context_switches(pid):
    """Voluntary and involuntary context switches of all the threads of a process: each is
    the thread going to sleep or being put aside, so the sum counts its wake-ups."""
    total = 0
    for path in glob.glob(f"/proc/{pid}/task/*/status"):
        try:
            with open(path) as f:
                for line in f:
                    if line.startswith(("voluntary_ctxt_switches", "nonvoluntary_ctxt_switches")):
                        total += int(line.split()[1])
        except OSError:
            pass
    return total


def status_kb(pid, field):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith(field + ":"):
                return int(line.split()[1])
    return 0


def idle_figures(pid, seconds):
    """CPU share of one core and wake-ups per second of a process over `seconds`."""
    c0, s0, t0 = cpu_ns(pid), context_switches(pid), time.monotonic_ns()
    time.sleep(seconds)
    c1, s1, t1 = cpu_ns(pid), context_switches(pid), time.monotonic_ns()
    wall = (t1 - t0) / 1e9
    return 100.0 * (c1 - c0) / (t1 - t0), (s1 - s0) / wall


def machine():
    model = "unknown CPU"
    try:
        with open("/proc/cpuinfo") as f:
            for line in f:
                if line.startswith("model name"):
                    model = line.split(":", 1)[1].strip()
                    break
    except OSError:
        pass
    return f"{os.cpu_count()} cores, {model}"


def alive(pid):
    try:
        os.kill(pid, 0)
        return True
    except ProcessLookupError:
        return False
