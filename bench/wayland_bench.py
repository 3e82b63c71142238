"""The Wayland saver's figures under a headless sway, each beside its baseline in the same
run: idle CPU and wake-ups beside `sleep`, CPU per transition frame beside a memcpy of the
bytes it changed. Needs root, to run the compositor as a user of its own.
Run by bench/run-all:  wayland_bench.py BIN_DIR [idle] [frames] [dialog]"""

import os
import select
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from saver_figures import line, sample_cpu, transitions  # noqa: E402  (puts tests/ on the path)
from harness import trace  # noqa: E402
from harness.processes import figures  # noqa: E402
from harness.program import program_dir  # noqa: E402
from harness.users import User  # noqa: E402
from swayharness import Saver, Sway, VirtualPointer, wait_until  # noqa: E402

BIN = os.path.abspath(sys.argv[1])


class Run:
    """A user, a headless sway at `size` and a program directory with the benchmark pictures."""

    def __init__(self, size):
        self.tmp = tempfile.mkdtemp(prefix="zp-wl-bench-")
        self.user = User(None, self.tmp)
        os.chown(self.tmp, self.user.uid, self.user.gid)
        w, h = (int(v) for v in size.split("x"))
        self.sway = Sway(self.user, self.tmp, w, h)
        self.dir = program_dir(os.path.join(self.tmp, "prog"), os.path.join(BIN, "z_palto"),
                               lambda d: subprocess.run([os.path.join(BIN, "zp-bench-pictures"), d, size, "PNG",
                                                         "layout"], check=True, stdout=subprocess.DEVNULL),
                               speed=None, owner=self.user)
        self.trace_path = os.path.join(self.dir, "trace.txt")

    def start(self, speed, env=None, args=()):
        with open(os.path.join(self.dir, "Z_Palto.ini"), "wb") as f:
            f.write(speed.encode() + b"\r\n")
        environment = {"ZP_TRACE": self.trace_path}
        environment.update(env or {})
        return Saver(self.sway, self.dir, args, env=environment)

    def trace(self):
        return trace.read(self.trace_path)

    def wait_for(self, event, timeout=20):
        trace.wait_for(self.trace_path, event, timeout=timeout, step=0.01)

    def close(self):
        self.sway.close()
        self.user.remove()
        shutil.rmtree(self.tmp, ignore_errors=True)


def idle():
    run = Run("1920x1080")
    try:
        time.sleep(2)  # the bar is up
        alone = figures([run.sway.proc.pid], 10)[run.sway.proc.pid]
        s = run.start("0")
        run.wait_for("tick")          # step 1 at 1 s; its transition lasts 300 ms
        time.sleep(1.5)
        f = figures([s.proc.pid, run.sway.proc.pid], 10)  # well before step 2 at 21 s
        still = s.running()
        s.kill()
        sleeper = subprocess.Popen(["sleep", "60"])
        time.sleep(0.2)
        base = figures([sleeper.pid], 10)[sleeper.pid]
        sleeper.kill()
        sleeper.wait()
        cpu, wakes = f[s.proc.pid]
        scpu, swakes = f[run.sway.proc.pid]
        line(f"idle    z_palto between transitions (10 s, 1920x1080 headless sway)  CPU {cpu:.3f} % of a core  "
             f"wake-ups {wakes:.1f}/s{'' if still else '  (it ENDED early)'}  |  sway meanwhile: CPU {scpu:.3f} %  "
             f"wake-ups {swakes:.1f}/s (alone before: {alone[0]:.3f} %, {alone[1]:.1f}/s)  |  sleep: CPU {base[0]:.3f} %  "
             f"wake-ups {base[1]:.1f}/s")
    finally:
        run.close()


def frames():
    for size in ("1920x1080", "3840x2160"):
        run = Run(size)
        try:
            s = run.start("2", env={"ZP_TRACE_COPY": "1"})
            pid, spid = s.proc.pid, run.sway.proc.pid
            samples = sample_cpu([pid, spid], 24, s.running)  # steps 1, 3, 5 and 7 at 1, 9, 13 and 19 s
            report(size, run.trace(), samples)
            s.kill()
        finally:
            run.close()


def report(size, trace, samples):
    for t in transitions(trace, samples):
        line(f"frames  Wayland/sway {size}  {t.name:<34} {len(t.copies):3d} frames composed, {len(t.shown):3d} "
             f"shown in {t.span * 1000:.0f} ms = {len(t.shown) / t.span:5.1f} fps  CPU per frame: z_palto "
             f"{t.cpu:6.2f} ms, sway {t.server:6.2f} ms  |  memcpy of the changed {t.changed / 1e6:.2f} MB in the "
             f"same process {t.copy:.3f} ms  ratio {t.cpu / t.copy:.1f}")


def gone_at(proc, act, timeout=5):
    """Runs `act()`; the monotonic time in ns at which the process was then seen gone
    through a process file descriptor, or None."""
    fd = os.pidfd_open(proc.pid)
    try:
        act()
        if not select.select([fd], [], [], timeout)[0]:
            return None
        return time.monotonic_ns()
    finally:
        os.close(fd)


def dialog():
    """OK in the settings dialog (a virtual pointer's click) to the process gone, beside the
    saver's typed key to gone, on the same compositor: each from the input the program got
    (its trace) to gone, and OK also from the click sent."""
    run = Run("1920x1080")
    pointer = None
    try:
        helper = os.path.join(run.tmp, "zp-wl-pointer")
        shutil.copy2(os.path.join(BIN, "zp-wl-pointer"), helper)
        os.chmod(helper, 0o755)
        pointer = VirtualPointer(run.sway, helper)
        title = "MIRAVEX ﾎﾟﾙｶﾞ  設定"
        sent, ok_own, key_own = [], [], []

        def last(event):
            found = [t for t in run.trace() if t[1] == event]
            return found[-1][0] * 1000 if found else None
        for _ in range(15):
            d = run.start("1", args=["/c"])
            if not wait_until(lambda: [v for v in run.sway.views() if v[1] == title], 10):
                line("dialog  Wayland/sway: the settings dialog did not open")
                d.kill()
                return
            time.sleep(0.5)  # placed where it stays
            rect, window = [(v[3], v[4]) for v in run.sway.views() if v[1] == title][0]
            run.sway.swaymsg("seat", "-", "cursor", "set", str(rect["x"] + window["x"] + 283),
                             str(rect["y"] + window["y"] + 41))
            time.sleep(0.1)
            t0 = time.monotonic_ns()
            gone = gone_at(d.proc, lambda: pointer.send("button"))
            clicked = last("click")
            if gone and clicked:
                sent.append((gone - t0) / 1e6)
                ok_own.append((gone - clicked) / 1e6)
            d.kill()
            ticks = len([t for t in run.trace() if t[1] == "tick"])
            s = run.start("2")
            trace.wait_for(run.trace_path, "tick", count=ticks + 1, step=0.01)  # step 1 at 1 s, for 300 ms
            time.sleep(1.0)
            # wtype waits a moment for its keyboard before it types, as the tests do; the end
            # is watched meanwhile.
            typing = []
            gone = gone_at(s.proc, lambda: typing.append(run.sway.spawn(["wtype", "-s", "300", "x"])))
            typing[0].wait(5)
            key = last("key")
            if gone and key:
                key_own.append((gone - key) / 1e6)
            s.kill()
        if sent and key_own:
            med = statistics.median
            line(f"dialog  Wayland/sway 1920x1080 OK clicked to process gone {med(sent):5.1f} ms (median of "
                 f"{len(sent)}, max {max(sent):.1f})  |  delivered to gone (its trace): OK {med(ok_own):5.2f} ms "
                 f"(max {max(ok_own):.2f}), the saver's key {med(key_own):5.2f} ms (max {max(key_own):.2f}, "
                 f"median of {len(key_own)})")
    finally:
        if pointer:
            pointer.close()
        run.close()


if __name__ == "__main__":
    if os.geteuid() != 0:
        line("wayland: not measured (needs root, to run the compositor as a user of its own)")
        sys.exit(0)
    if not shutil.which("sway"):
        line("wayland: not measured (sway is not installed)")
        sys.exit(0)
    sections = sys.argv[2:] or ["idle", "frames", "dialog"]
    for section in sections:
        {"idle": idle, "frames": frames, "dialog": dialog}[section]()
