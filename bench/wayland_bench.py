"""The Wayland saver's figures under a headless sway, each beside its baseline in the same
run: idle CPU and wake-ups beside `sleep`, CPU per transition frame beside a memcpy of the
bytes it changed. Needs root, to run the compositor as a user of its own.
Run by bench/run-all:  wayland_bench.py BIN_DIR [idle] [frames]"""

import os
import pwd
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "reliability"))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "wayland"))
from saver_harness import context_switches, cpu_ns  # noqa: E402
from swayharness import Saver, Sway, remove_user  # noqa: E402

BIN = os.path.abspath(sys.argv[1])


def line(text):
    print(text, flush=True)


def figures(pids, seconds):
    """Per pid: CPU share of one core and wake-ups per second over the same `seconds`."""
    start = {p: (cpu_ns(p), context_switches(p)) for p in pids}
    t0 = time.monotonic_ns()
    time.sleep(seconds)
    wall = time.monotonic_ns() - t0
    return {p: (100.0 * (cpu_ns(p) - start[p][0]) / wall, (context_switches(p) - start[p][1]) / (wall / 1e9))
            for p in pids}


class Run:
    """A user, a headless sway at `size` and a program directory with the benchmark pictures."""

    def __init__(self, size):
        self.tmp = tempfile.mkdtemp(prefix="zp-wl-bench-")
        os.chmod(self.tmp, 0o755)
        name = "zpwb%d" % os.getpid()
        subprocess.run(["useradd", "--no-create-home", "--no-user-group", "--shell", "/usr/sbin/nologin", name],
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.user = pwd.getpwnam(name)
        os.chown(self.tmp, self.user.pw_uid, self.user.pw_gid)
        w, h = (int(v) for v in size.split("x"))
        self.sway = Sway(self.user, self.tmp, w, h)
        self.dir = os.path.join(self.tmp, "prog")
        subprocess.run([os.path.join(BIN, "zp-bench-pictures"), self.dir, size, "PNG", "layout"], check=True,
                       stdout=subprocess.DEVNULL)
        shutil.copy2(os.path.join(BIN, "z_palto"), self.dir)
        self.trace_path = os.path.join(self.dir, "trace.txt")
        for f in os.listdir(self.dir):
            os.chown(os.path.join(self.dir, f), self.user.pw_uid, self.user.pw_gid)
        os.chown(self.dir, self.user.pw_uid, self.user.pw_gid)

    def start(self, speed, env=None):
        with open(os.path.join(self.dir, "Z_Palto.ini"), "wb") as f:
            f.write(speed.encode() + b"\r\n")
        environment = {"ZP_TRACE": self.trace_path}
        environment.update(env or {})
        return Saver(self.sway, self.dir, env=environment)

    def trace(self):
        out = []
        with open(self.trace_path) as f:
            for text in f:
                parts = text.split()
                if len(parts) >= 2 and parts[0].isdigit():
                    out.append((int(parts[0]), parts[1], [int(p) for p in parts[2:]]))
        return out

    def wait_for(self, event, timeout=20):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if os.path.exists(self.trace_path) and any(t[1] == event for t in self.trace()):
                return
            time.sleep(0.01)
        raise RuntimeError("no " + event + " in the trace")

    def close(self):
        self.sway.close()
        remove_user(self.user)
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


def at(samples, us, column):
    best = samples[0][column]
    for sample in samples:
        if sample[0] > us:
            break
        best = sample[column]
    return best


def frames():
    for size in ("1920x1080", "3840x2160"):
        run = Run(size)
        try:
            s = run.start("2", env={"ZP_TRACE_COPY": "1"})
            pid, spid = s.proc.pid, run.sway.proc.pid
            samples = []  # (monotonic us, saver CPU ns, sway CPU ns)
            deadline = time.monotonic() + 24  # steps 1, 3, 5 and 7 at 1, 9, 13 and 19 s
            while time.monotonic() < deadline and s.running():
                samples.append((time.monotonic_ns() // 1000, cpu_ns(pid), cpu_ns(spid)))
                time.sleep(0.002)
            report(size, run.trace(), samples)
            s.kill()
        finally:
            run.close()


def report(size, trace, samples):
    ticks = [t for t in trace if t[1] == "tick"]
    dones = [t for t in trace if t[1] == "done"]
    names = {1: "picture 0 over black (step 1)", 3: "picture 5 over picture 0 (step 3)", 5: "cell 1 (step 5)",
             7: "cell 2 (step 7)"}
    for k, tick in enumerate(ticks):
        phase = tick[2][0]
        if phase not in names:
            continue
        index = 0 if phase in (1, 3) else (phase - 3) // 2
        done = next((d for d in dones if d[0] > tick[0] and d[2][0] == index), None)
        if not done:
            continue
        until = ticks[k + 1][0] if k + 1 < len(ticks) else done[0] + 100000
        shown = [t for t in trace if t[1] == "shown" and tick[0] <= t[0] < until]
        copies = [t for t in trace if t[1] == "memcpy" and tick[0] <= t[0] <= done[0]]
        if len(shown) < 2 or not copies:
            continue
        span = (done[0] - tick[0]) / 1e6
        copy_cpu = sum(c[2][2] for c in copies) / 1e6
        cpu = ((at(samples, done[0], 1) - at(samples, tick[0], 1)) / 1e6 - copy_cpu) / len(copies)
        scpu = (at(samples, done[0], 2) - at(samples, tick[0], 2)) / 1e6 / len(copies)
        copy = statistics.median(c[2][2] for c in copies) / 1e6
        changed = statistics.median(c[2][0] for c in copies)
        line(f"frames  Wayland/sway {size}  {names[phase]:<34} {len(copies):3d} frames composed, {len(shown):3d} "
             f"shown in {span * 1000:.0f} ms = {len(shown) / span:5.1f} fps  CPU per frame: z_palto {cpu:6.2f} ms, "
             f"sway {scpu:6.2f} ms  |  memcpy of the changed {changed / 1e6:.2f} MB in the same process {copy:.3f} ms"
             f"  ratio {cpu / copy:.1f}")


if __name__ == "__main__":
    if os.geteuid() != 0:
        line("wayland: not measured (needs root, to run the compositor as a user of its own)")
        sys.exit(0)
    if not shutil.which("sway"):
        line("wayland: not measured (sway is not installed)")
        sys.exit(0)
    sections = sys.argv[2:] or ["idle", "frames"]
    for section in sections:
        {"idle": idle, "frames": frames}[section]()
