"""The processes a test or a benchmark starts, waiting on them, and what /proc says about
them."""

import ctypes
import glob
import signal
import subprocess
import tempfile
import time

_libc = ctypes.CDLL(None, use_errno=True)


def die_with_the_tests():
    """Run in a child before exec: it ends when the test process does, however that ends."""
    _libc.prctl(1, signal.SIGKILL)  # PR_SET_PDEATHSIG


def wait_until(condition, timeout=5.0, step=0.02):
    """Polls `condition` until it gives something true or `timeout` s have passed; returns
    its last value."""
    end = time.monotonic() + timeout
    while True:
        value = condition()
        if value or time.monotonic() > end:
            return value
        time.sleep(step)


def end_process(proc, grace=5):
    """Terminates `proc` and waits for it; kills it if it does not go within `grace` s."""
    if proc.poll() is None:
        proc.terminate()
        try:
            proc.wait(grace)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()


class Started:
    """A program a test started, its stdout and stderr kept together in a file; the child
    ends with the test process (extra keywords go to subprocess.Popen)."""

    def __init__(self, cmd, env, **popen):
        self.errors = tempfile.TemporaryFile()
        popen.setdefault("preexec_fn", die_with_the_tests)
        self.started = time.monotonic()
        self.proc = subprocess.Popen(list(cmd), env=env, stdout=self.errors, stderr=self.errors, **popen)

    def elapsed(self):
        return time.monotonic() - self.started

    def running(self):
        return self.proc.poll() is None

    def wait(self, timeout=5.0):
        """The exit status, or None if it still runs after `timeout` s."""
        try:
            return self.proc.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            return None

    def output(self):
        """What the program wrote (stdout and stderr), once it has ended."""
        if self.proc.poll() is None:
            return ""
        self.errors.seek(0)
        return self.errors.read().decode(errors="replace")

    def wakeups(self):
        """Context switches of all the program's threads so far."""
        return context_switches(self.proc.pid)

    def kill(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()
        self.errors.close()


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
    """A field of /proc/PID/status in kB (VmRSS, VmHWM, ...)."""
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith(field + ":"):
                return int(line.split()[1])
    return 0


def figures(pids, seconds):
    """Per pid: CPU share of one core and wake-ups per second over the same `seconds`."""
    start = {p: (cpu_ns(p), context_switches(p)) for p in pids}
    t0 = time.monotonic_ns()
    time.sleep(seconds)
    wall = time.monotonic_ns() - t0
    return {p: (100.0 * (cpu_ns(p) - start[p][0]) / wall, (context_switches(p) - start[p][1]) / (wall / 1e9))
            for p in pids}


def idle_figures(pid, seconds):
    """CPU share of one core and wake-ups per second of one process over `seconds`."""
    return figures([pid], seconds)[pid]


def gone(pid):
    """Whether a process has ended (a zombie counts: its parent has yet to look)."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().rsplit(")", 1)[1].split()[0] in ("Z", "X")
    except OSError:
        return True
