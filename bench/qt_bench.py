"""The desktop program's figures under Xvfb, each beside its baseline in the same run.
Run by bench/run-all:  qt_bench.py BIN_DIR SECTION...  (idle frames startup exit timing)"""

import os
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "reliability"))
from saver_harness import Saver, Xvfb, alive, context_switches, cpu_ns, idle_figures, status_kb  # noqa: E402

BIN = os.path.abspath(sys.argv[1])
PROGRAM = os.path.join(BIN, "z_palto")
WORK = tempfile.mkdtemp(prefix="zp-bench-")


def pictures(size, fmt="PNG", kind="layout"):
    out = os.path.join(WORK, f"{kind}-{fmt}-{size}")
    if not os.path.isdir(out):
        subprocess.run([os.path.join(BIN, "zp-bench-pictures"), out, size, fmt, kind], check=True)
    return out


def line(text):
    print(text, flush=True)


# ---- idle -----------------------------------------------------------------------------

def glslideshow_command(pics, home):
    hack = "/usr/libexec/xscreensaver/glslideshow"
    if not os.path.exists(hack):
        if os.geteuid() == 0 and os.environ.get("ZP_BENCH_NO_INSTALL") != "1":
            subprocess.run(["apt-get", "install", "-y", "-q", "--no-install-recommends", "xscreensaver-gl",
                            "libgl1-mesa-dri"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        if not os.path.exists(hack):
            return None
    with open(os.path.join(home, ".xscreensaver"), "w") as f:
        f.write(f"imageDirectory: {pics}\nchooseRandomImages: True\ngrabDesktopImages: False\n"
                "grabVideoFrames: False\n")
    return [hack, "-root", "-pan", "0", "-zoom", "100", "-fade", "2", "-duration", "30"]


def idle():
    with Xvfb(1920, 1080) as x:
        pics = pictures("1920x1080")
        with Saver(PROGRAM, pics, x.display, speed="0") as s:
            s.wait_for("tick", 1)           # step 1 at 1 s; its transition lasts 300 ms
            time.sleep(1.5)
            cpu, wakes = idle_figures(s.proc.pid, 10)  # well before step 2 at 21 s
            still = s.proc.poll() is None
        sleeper = subprocess.Popen(["sleep", "60"])
        time.sleep(0.2)
        scpu, swakes = idle_figures(sleeper.pid, 10)
        sleeper.kill()
        sleeper.wait()
        line(f"idle    z_palto between transitions (10 s, 1920x1080 Xvfb)  CPU {cpu:.3f} % of a core  "
             f"wake-ups {wakes:.1f}/s{'' if still else '  (it ENDED early)'}  |  sleep: CPU {scpu:.3f} %  "
             f"wake-ups {swakes:.1f}/s  |  goal <= 0.1 % and <= 2/s")
        home = tempfile.mkdtemp(prefix="zp-gl-", dir=WORK)
        jpgs = os.path.join(WORK, "jpg-for-glslideshow")
        if not os.path.isdir(jpgs):
            os.makedirs(jpgs)
            src = pictures("1920x1080", "JPEG")
            for name in os.listdir(src):
                if name.endswith(".dat"):
                    os.link(os.path.join(src, name), os.path.join(jpgs, name.replace(".dat", ".jpg")))
        cmd = glslideshow_command(jpgs, home)
        if not cmd:
            line("idle    glslideshow: not available here (xscreensaver-gl does not install)")
            return
        env = dict(os.environ, DISPLAY=x.display, HOME=home,
                   PATH="/usr/libexec/xscreensaver:" + os.environ.get("PATH", ""))
        gl = subprocess.Popen(cmd, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        time.sleep(5)  # past its first fade
        if gl.poll() is not None:
            line("idle    glslideshow: ended at once on this X server")
            return
        gcpu, gwakes = idle_figures(gl.pid, 10)
        gl.kill()
        gl.wait()
        line(f"idle    glslideshow -pan 0 -zoom 100 -fade 2 -duration 30, still picture (10 s)  CPU {gcpu:.3f} % "
             f"of a core  wake-ups {gwakes:.1f}/s  |  z_palto / glslideshow: CPU {cpu / gcpu if gcpu else 0:.4f}, "
             f"wake-ups {wakes / gwakes if gwakes else 0:.4f}")


# ---- transition frames ----------------------------------------------------------------

def memcpy_ms(nbytes):
    out = subprocess.run([os.path.join(BIN, "zp-bench-frames"), "--memcpy", str(nbytes)], check=True,
                         capture_output=True, text=True).stdout
    return float(out.split()[0])


def frames():
    for size in ("1920x1080", "3840x2160"):
        w, h = (int(v) for v in size.split("x"))
        with Xvfb(w, h) as x:
            pics = pictures(size)
            xpid = x.proc.pid
            with Saver(PROGRAM, pics, x.display, speed="2") as s:
                samples = []  # (monotonic us, saver CPU ns, X server CPU ns)
                deadline = time.monotonic() + 16  # steps 1, 3 and 5 at 1, 9 and 13 s
                while time.monotonic() < deadline and s.proc.poll() is None:
                    samples.append((time.monotonic_ns() // 1000, cpu_ns(s.proc.pid), cpu_ns(xpid)))
                    time.sleep(0.002)
                trace = s.trace()
                peak = status_kb(s.proc.pid, "VmHWM")
            report_frames(size, w, h, trace, samples, pics, peak)


def at(samples, us, column):
    """The sampled CPU time at `us`, from the sample nearest before it."""
    best = samples[0][column]
    for sample in samples:
        if sample[0] > us:
            break
        best = sample[column]
    return best


def report_frames(size, w, h, trace, samples, pics, peak_kb):
    ticks = [t for t in trace if t[1] == "tick"]
    dones = [t for t in trace if t[1] == "done"]
    presents = [t for t in trace if t[1] == "present"]
    names = {1: "picture 0 over black (step 1)", 3: "picture 5 over picture 0 (step 3)", 5: "cell 1 (step 5)"}
    for tick in ticks:
        phase = tick[2][0]
        if phase not in names:
            continue
        index = 0 if phase in (1, 3) else 1
        done = next((d for d in dones if d[0] > tick[0] and d[2][0] == index), None)
        if not done:
            continue
        shown = [p for p in presents if tick[0] <= p[0] <= done[0]]
        if len(shown) < 2:
            continue
        span = (done[0] - tick[0]) / 1e6
        cpu = (at(samples, done[0], 1) - at(samples, tick[0], 1)) / 1e6 / len(shown)
        xcpu = (at(samples, done[0], 2) - at(samples, tick[0], 2)) / 1e6 / len(shown)
        pixels = statistics.median(p[2][1] for p in shown)
        copy = memcpy_ms(int(pixels * 4))
        line(f"frames  Qt/Xvfb {size}  {names[phase]:<34} {len(shown):3d} frames in {span * 1000:.0f} ms = "
             f"{len(shown) / span:5.1f} fps  CPU per frame: z_palto {cpu:6.2f} ms, X server {xcpu:6.2f} ms  |  "
             f"memcpy of the changed {pixels * 4 / 1e6:.2f} MB {copy:.3f} ms  ratio {cpu / copy:.1f} "
             f"(with the X server {(cpu + xcpu) / copy:.1f})")
    decoded = 0
    for name in os.listdir(pics):
        if name.endswith(".dat"):
            out = subprocess.run(["identify", "-format", "%w %h", os.path.join(pics, name)], capture_output=True,
                                 text=True).stdout.split()
            if len(out) == 2:
                decoded += int(out[0]) * int(out[1]) * 4
    screens = 2 * w * h * 4
    line(f"memory  Qt/Xvfb {size}  peak RSS {peak_kb / 1024:.1f} MB  against decoded pictures "
         f"{decoded / 2**20:.1f} MB + two screens {screens / 2**20:.1f} MB = {(decoded + screens) / 2**20:.1f} MB: "
         f"ratio {peak_kb * 1024 / (decoded + screens):.2f}")


# ---- start-up -------------------------------------------------------------------------

def first_frame_ms(pics, display, runs=7):
    times = []
    for _ in range(runs):
        with Saver(PROGRAM, pics, display, speed="2") as s:
            first = s.wait_for("present", 1)[0]
            times.append((first[0] * 1000 - s.launched_ns) / 1e6)
    return statistics.median(times)


def startup():
    with Xvfb(1920, 1080) as x:
        # What starting costs without any picture to decode: the toolkit, the X connection,
        # the window.
        empty = os.path.join(WORK, "no-pictures")
        os.makedirs(empty, exist_ok=True)
        line(f"startup Qt/Xvfb with no pictures at all: launch to first presented frame "
             f"{first_frame_ms(empty, x.display):6.1f} ms (median of 7)")
        for fmt in ("PNG", "JPEG"):
            pics = pictures("1920x1080", fmt, "full")
            decode = float(subprocess.run([os.path.join(BIN, "zp-bench-startup"), "--decode-only", pics],
                                          check=True, capture_output=True, text=True).stdout)
            cold = statistics.median(
                float(subprocess.run([os.path.join(BIN, "zp-bench-startup"), "--decode-cold", pics], check=True,
                                     capture_output=True, text=True).stdout) for _ in range(7))
            launch = first_frame_ms(pics, x.display)
            line(f"startup Qt/Xvfb eight 1920x1080 {fmt:<4}  launch to first presented frame {launch:6.1f} ms "
                 f"(median of 7)  |  decoding the eight alone in a fresh process {cold:6.1f} ms  ratio "
                 f"{launch / cold:.2f}; in a warm one {decode:6.1f} ms  ratio {launch / decode:.2f}  (goal <= 1.3)")


# ---- exit -----------------------------------------------------------------------------

def exit_latency():
    with Xvfb(1920, 1080) as x:
        pics = pictures("1920x1080")
        env = dict(os.environ, DISPLAY=x.display)
        # The baseline: the key press alone, the time xdotool takes with nobody listening.
        alone = []
        for _ in range(20):
            t0 = time.monotonic_ns()
            subprocess.run(["xdotool", "key", "space"], env=env, check=True)
            alone.append((time.monotonic_ns() - t0) / 1e6)
        gone, ended = [], []
        for i in range(20):
            with Saver(PROGRAM, pics, x.display, speed="2") as s:
                s.wait_for("present", 1)
                # Half the runs during a transition (step 1 at 1 s), half between.
                time.sleep(1.1 if i % 2 else 2.0)
                t0 = time.monotonic_ns()
                subprocess.run(["xdotool", "key", "space"], env=env, check=True)
                try:
                    s.proc.wait(5)
                except subprocess.TimeoutExpired:
                    line("exit    z_palto did not end within 5 s of a key press")
                    continue
                gone.append((time.monotonic_ns() - t0) / 1e6)
                end = [t for t in s.trace() if t[1] == "end"]
                if end:
                    ended.append((end[0][0] * 1000 - t0) / 1e6)
        line(f"exit    Qt/Xvfb key press to process gone {statistics.median(gone):5.1f} ms (median of {len(gone)}, "
             f"max {max(gone):.1f})  of which the program saw the key {statistics.median(ended):5.1f} ms after "
             f"xdotool started  |  xdotool alone {statistics.median(alone):5.1f} ms  |  goal <= 50 ms")


# ---- timing ---------------------------------------------------------------------------

def timing():
    with Xvfb(800, 600) as x:
        pics = pictures("800x600")
        cycle = 5 * 6000 + 18000
        with Saver(PROGRAM, pics, x.display, speed="2") as s:
            ticks = s.wait_for("tick", 29, timeout=1000 + 2 * cycle / 1000 + 30)  # two whole cycles
        late = [now - due for _, _, (phase, due, now) in ticks]
        # Drift: each tick of the second cycle against the same tick of the first, in real time.
        first_us = ticks[0][0]
        drift = [(ticks[k + 14][0] - ticks[k][0]) / 1000 - cycle for k in range(14)]
        ideal = []
        t = 1000
        for k in range(len(ticks)):
            ideal.append(t)
            phase = ticks[k][2][0]
            t += 6000 if phase in (1, 5, 7, 9, 11) else 2000
        offset = [(ticks[k][0] - first_us) / 1000 - (ideal[k] - 1000) for k in range(len(ticks))]
        line(f"timing  Qt/Xvfb speed 2, {len(ticks)} ticks over two cycles: late by {min(late)} to {max(late)} ms "
             f"(median {statistics.median(late)}) on the program's clock; against the ideal timeline in real time "
             f"{min(offset):+.1f} to {max(offset):+.1f} ms; cycle 2 against cycle 1 {min(drift):+.1f} to "
             f"{max(drift):+.1f} ms  |  goal within +-5 ms, no drift")


SECTIONS = {"idle": idle, "frames": frames, "startup": startup, "exit": exit_latency, "timing": timing}

if __name__ == "__main__":
    if not os.access(PROGRAM, os.X_OK):
        line(f"qt      {PROGRAM} is not built: the desktop figures are pending")
        sys.exit(0)
    for name in sys.argv[2:] or SECTIONS:
        SECTIONS[name]()
