"""The desktop program's figures under Xvfb, each beside its baseline in the same run.
Run by bench/run-all:  qt_bench.py BIN_DIR SECTION...  (idle frames memory peer startup exit dialog timing)"""

import atexit
import concurrent.futures
import contextlib
import os
import select
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from saver_figures import at, line, sample_cpu, transitions  # noqa: E402  (puts tests/ on the path)
from harness.processes import idle_figures, status_kb  # noqa: E402
from PIL import Image  # noqa: E402
from saver_harness import Saver, Xvfb  # noqa: E402

BIN = os.path.abspath(sys.argv[1])
PROGRAM = os.path.join(BIN, "z_palto")
WORK = tempfile.mkdtemp(prefix="zp-bench-")
atexit.register(shutil.rmtree, WORK, ignore_errors=True)  # its pictures run to hundreds of MB


def pictures(size, fmt="PNG", kind="layout"):
    out = os.path.join(WORK, f"{kind}-{fmt}-{size}")
    if not os.path.isdir(out):
        subprocess.run([os.path.join(BIN, "zp-bench-pictures"), out, size, fmt, kind], check=True)
    return out


def jpegs(size, kind="layout"):
    """The bench pictures of `size` as JPEG files named .jpg, as glslideshow looks for them."""
    out = os.path.join(WORK, f"jpg-for-glslideshow-{kind}-{size}")
    if not os.path.isdir(out):
        os.makedirs(out)
        src = pictures(size, "JPEG", kind)
        for name in os.listdir(src):
            if name.endswith(".dat"):
                os.link(os.path.join(src, name), os.path.join(out, name.replace(".dat", ".jpg")))
    return out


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
        cmd = glslideshow_command(jpegs("1920x1080"), home)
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

RESULTS = {}  # figures the peer section sets beside the peer's

# The picture sets, named by what they are.
SETS = {"layout": "pictures sized as the saver lays them out (centre 5/6 of the screen, block 15/16)",
        "full": "eight screen-sized pictures"}
# Each frame run: the screen, the picture set, and whether half the processors are kept busy.
FRAME_RUNS = [("1920x1080", "layout", False), ("3840x2160", "layout", False), ("3840x2160", "full", False),
              ("3840x2160", "full", True), ("7680x4320", "full", False)]


def set_label(size, kind, pixels=None):
    return f"eight {pixels or size} pictures" if kind == "full" else "pictures laid out for the screen"


class HalfTheCores:
    """stress-ng keeping half the processors busy while the block runs (nothing where it is
    not installed: `running` then stays False)."""

    def __enter__(self):
        self.proc, self.running = None, False
        if shutil.which("stress-ng"):
            self.proc = subprocess.Popen(["stress-ng", "--cpu", str(max(1, os.cpu_count() // 2)), "--timeout", "600"],
                                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            time.sleep(1)
            self.running = self.proc.poll() is None
        return self

    def __exit__(self, *exc):
        if self.proc:
            self.proc.terminate()
            self.proc.wait()


def load_average():
    with open("/proc/loadavg") as f:
        return float(f.read().split()[0])


def frame_run(size, kind, loaded, copies):
    """One run of the saver over the frames' picture set: its trace, CPU samples and load,
    or None when the half of the cores to keep busy could not be."""
    w, h = (int(v) for v in size.split("x"))
    pics = pictures(size, kind=kind)
    with Xvfb(w, h) as x, (HalfTheCores() if loaded else contextlib.nullcontext()) as busy:
        # ZP_TRACE_COPY: after each frame the program copies the bytes it changed, timed:
        # the memcpy baseline, interleaved with the frames in the same process.
        with Saver(PROGRAM, pics, x.display, speed="2", env={"ZP_TRACE_COPY": "1"} if copies else {}) as s:
            # Steps 1, 3, 5 and 7 at 1, 9, 13 and 19 s.
            samples = sample_cpu([s.proc.pid, x.proc.pid], 24, lambda: s.proc.poll() is None)
            trace = s.trace()
    if loaded and not (busy and busy.running):
        return None
    return trace, samples, load_average()


def frames():
    # Each set twice: the timed copies run on the event thread after each frame, where at
    # 7680 x 4320 they take as long as a frame, so the rates and first frames come from a run
    # without them and the CPU per frame against a copy from a run with them.
    for size, kind, loaded in FRAME_RUNS:
        plain = frame_run(size, kind, loaded, copies=False)
        timed = plain and frame_run(size, kind, loaded, copies=True)
        if not timed:
            line(f"frames  Qt/Xvfb {size}: stress-ng is not installed, so no run with half the cores busy")
            continue
        what = set_label(size, kind) + (f", stress-ng on {os.cpu_count() // 2} cores" if loaded else "")
        report_frames(size, f"{what}, load {plain[2]:.1f} and {timed[2]:.1f}", plain, timed,
                      key=(size, kind, loaded))


def report_frames(size, what, plain, timed, key=None):
    line(f"frames  Qt/Xvfb {size}  {what}")
    costs = {t.phase: t for t in transitions(timed[0], timed[1])}
    for t in transitions(plain[0], plain[1]):
        c = costs.get(t.phase)
        if not c:
            continue
        confirmed = all(f[2][0] == 1 for f in t.shown)
        if key == (size, "layout", False):
            RESULTS[(size, t.phase)] = (c.cpu + c.server) * len(c.copies)
        first = (t.shown[0][0] - t.tick) / 1e3
        # Frames in which nothing on the screen moved are not presented (a cell whose visible
        # part opens late): the rate between the first and the last frame shown beside it.
        moving = (len(t.shown) - 1) / ((t.shown[-1][0] - t.shown[0][0]) / 1e6)
        line(f"frames  Qt/Xvfb {size}  {t.name:<34} {len(t.shown):3d} frames {'shown' if confirmed else 'sent'} "
             f"in {t.span * 1000:.0f} ms = {len(t.shown) / t.span:5.1f} fps ({moving:5.1f} from the first to the "
             f"last), the first {first:5.1f} ms after its tick  |  with the timed copies: CPU per frame: z_palto "
             f"{c.cpu:6.2f} ms, X server {c.server:6.2f} ms, memcpy of the changed {c.changed / 1e6:.2f} MB in the "
             f"same process {c.copy:.3f} ms  ratio {c.cpu / c.copy:.1f}, with the X server "
             f"{(c.cpu + c.server) / c.copy:.1f}  (goal <= 3; the X server's share alone {c.server / c.copy:.1f}; "
             f"{len(c.shown) / c.span:5.1f} fps)")


# ---- memory, beside the peer ----------------------------------------------------------

def decoded_bytes(pics):
    total = 0
    for name in os.listdir(pics):
        if name.endswith(".dat"):
            try:
                with Image.open(os.path.join(pics, name)) as picture:  # reads the header only
                    total += picture.width * picture.height * 4
            except OSError:
                pass
    return total


# Each memory run: the screen, the picture set, the pictures' size when not the screen's.
MEMORY_RUNS = [("1920x1080", "layout", None), ("3840x2160", "layout", None), ("1920x1080", "full", None),
               ("3840x2160", "full", None), ("1920x1080", "full", "8000x4000")]


def memory_run(size, kind, pixels):
    w, h = (int(v) for v in size.split("x"))
    pics = pictures(pixels or size, kind=kind)
    with Xvfb(w, h) as x:
        with Saver(PROGRAM, pics, x.display, speed="2") as s:
            s.wait_for("tick", 4)   # step 3's dissolve and the first cell behind it
            steady = status_kb(s.proc.pid, "VmRSS")
            s.wait_for("done", 7, timeout=90)  # the whole cycle, the mask included
            peak = status_kb(s.proc.pid, "VmHWM")
    return steady, peak, decoded_bytes(pics)


def memory():
    # The runs go side by side (each a whole cycle of 47 s on a display of its own): only
    # each process's own peak is read.
    with concurrent.futures.ThreadPoolExecutor(len(MEMORY_RUNS)) as pool:
        runs = list(pool.map(lambda r: memory_run(*r), MEMORY_RUNS))
    for (size, kind, pixels), (steady, peak, decoded) in zip(MEMORY_RUNS, runs):
        w, h = (int(v) for v in size.split("x"))
        screens = 2 * w * h * 4
        budget = decoded + screens + 40 * 2**20
        line(f"memory  Qt/Xvfb {size}  {set_label(size, kind, pixels)}, a whole cycle: peak RSS {peak / 1024:.1f} MB, "
             f"steady {steady / 1024:.1f} MB  |  decoded pictures {decoded / 2**20:.1f} MB + two screens "
             f"{screens / 2**20:.1f} MB = {(decoded + screens) / 2**20:.1f} MB: ratio "
             f"{peak * 1024 / (decoded + screens):.2f}; goal <= that + 40 MB = {budget / 2**20:.1f} MB")
        RESULTS[("peak", size, kind, pixels)] = peak
    small, large = RESULTS[("peak", "1920x1080", "full", None)], RESULTS[("peak", "1920x1080", "full", "8000x4000")]
    line(f"memory  Qt/Xvfb 1920x1080  eight 8000x4000 pictures against eight 1920x1080: peak RSS {large / 1024:.1f} MB "
         f"/ {small / 1024:.1f} MB = {large / small:.2f}  (goal <= 1.2)")


# ---- the peer: glslideshow, same pictures, same screen --------------------------------

def glslideshow_run(size, seconds, kind="layout"):
    """Runs glslideshow on a fresh Xvfb of `size` over the bench pictures as JPEG, a change
    every 5 s (2 s fades); returns (swap stamps in us, CPU samples, peak RSS kB) or None."""
    w, h = (int(v) for v in size.split("x"))
    home = tempfile.mkdtemp(prefix="zp-gl-", dir=WORK)
    cmd = glslideshow_command(jpegs(size, kind), home)
    shim = os.path.join(BIN, "libzp-swap-counter.so")
    if not cmd or not os.path.exists(shim):
        return None
    cmd[cmd.index("-duration") + 1] = "5"
    swaps = os.path.join(home, "swaps")
    with Xvfb(w, h) as x:
        env = dict(os.environ, DISPLAY=x.display, HOME=home, LD_PRELOAD=shim, ZP_SWAP_LOG=swaps,
                   PATH="/usr/libexec/xscreensaver:" + os.environ.get("PATH", ""))
        gl = subprocess.Popen(cmd, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        samples = sample_cpu([gl.pid, x.proc.pid], seconds, lambda: gl.poll() is None)
        peak = status_kb(gl.pid, "VmHWM") if gl.poll() is None else 0
        gl.kill()
        gl.wait()
    try:
        with open(swaps) as f:
            stamps = [int(v) for v in f.read().split()]
    except FileNotFoundError:
        stamps = []
    return stamps, samples, peak


def peer():
    run = glslideshow_run("1920x1080", 14)
    if not run or len(run[0]) < 10:
        line("peer    glslideshow: not available here, or it drew nothing")
        return
    stamps, samples, _ = run
    # Its changes are the bursts of swaps (fades); the first one after its start-up counts.
    bursts, current = [], [stamps[0]]
    for a, b in zip(stamps, stamps[1:]):
        if b - a > 300000:
            bursts.append(current)
            current = []
        current.append(b)
    bursts.append(current)
    fade = bursts[1] if len(bursts) > 2 else bursts[0]
    span = (fade[-1] - fade[0]) / 1e6
    cpu = (at(samples, fade[-1], 1) - at(samples, fade[0], 1)) / 1e9
    xcpu = (at(samples, fade[-1], 2) - at(samples, fade[0], 2)) / 1e9
    ours = RESULTS.get(("1920x1080", 3))
    ours_text = f"z_palto's dissolve (step 3, 300 ms) {ours / 1e3:.3f} CPU-s with the X server" if ours else \
        "z_palto: run the frames section first"
    line(f"peer    1920x1080 one picture change: glslideshow's fade {len(fade)} swaps in {span * 1000:.0f} ms = "
         f"{len(fade) / span:5.1f} fps, {cpu + xcpu:.3f} CPU-s (its own {cpu:.3f}, X server {xcpu:.3f})  |  "
         f"{ours_text}" + (f"; ratio {(ours / 1e3) / (cpu + xcpu):.3f}" if ours else ""))
    for kind in ("layout", "full"):
        run = glslideshow_run("3840x2160", 14, kind)
        if not run or not run[2]:
            continue
        ours = RESULTS.get(("peak", "3840x2160", kind, None))
        goal = "(goal <= 0.65)" if kind == "full" else "(goal < 1)"
        line(f"peer    3840x2160 {set_label('3840x2160', kind)}, peak RSS: glslideshow {run[2] / 1024:.1f} MB "
             f"(14 s, the same pictures as JPEG)  |  z_palto "
             + (f"{ours / 1024:.1f} MB (a whole cycle): ratio {ours / run[2]:.2f}  {goal}" if ours else
                "(run the memory section first)"))


# ---- start-up -------------------------------------------------------------------------

def launch(pics, display):
    """One launch: from launch to the first frame the X server reported shown (the screen
    covered in black), and, with pictures, from when the loading begins (once the first frame
    is handed over; the baseline likewise measures decoding alone without starting a process)
    to the last of the eight pictures decoded, and from the session's start to it."""
    with Saver(PROGRAM, pics, display, speed="2") as s:
        first = s.wait_for("shown", 1)[0]
        covered = (first[0] * 1000 - s.launched_ns) / 1e6
        if not os.listdir(pics):
            return covered, None, None
        arrived = s.wait_for("picture", 8)[-1][0]
        loading, started = s.wait_for("loading", 1)[0][0], s.wait_for("start", 1)[0][0]
        return covered, (arrived - loading) / 1e3, (arrived - started) / 1e3


def decode_cold(pics):
    """The eight decoded alone in a fresh process, as the program decodes them, in ms."""
    return float(subprocess.run([os.path.join(BIN, "zp-bench-startup"), "--decode-cold", pics], check=True,
                                capture_output=True, text=True).stdout)


def spread(values):
    return f"{min(values):.1f}-{max(values):.1f}"


def startup(runs=7):
    for size, loaded in (("1920x1080", False), ("3840x2160", False), ("3840x2160", True)):
        w, h = (int(v) for v in size.split("x"))
        with Xvfb(w, h) as x, (HalfTheCores() if loaded else contextlib.nullcontext()) as busy:
            if loaded and not (busy and busy.running):
                line(f"startup Qt/Xvfb {size}: stress-ng is not installed, so no run with half the cores busy")
                continue
            size_text = f"{size}, stress-ng on {os.cpu_count() // 2} cores," if loaded else size
            # What starting costs without any picture to decode (the toolkit, the X connection,
            # the window), and each figure beside its baseline: the rounds take one of each in
            # turn, so that a machine shared with other work, whose speed drifts, meets them
            # alike.
            empty = os.path.join(WORK, "no-pictures")
            os.makedirs(empty, exist_ok=True)
            sets = {fmt: pictures(size, fmt, "full") for fmt in ("PNG", "JPEG")}
            launch(empty, x.display)  # the server's first window, not counted
            bare = []
            covered, decoded, since_start, cold = ({f: [] for f in sets} for _ in range(4))
            for _ in range(runs):
                bare.append(launch(empty, x.display)[0])
                for fmt, pics in sets.items():
                    cold[fmt].append(decode_cold(pics))
                    c, d, a = launch(pics, x.display)
                    covered[fmt].append(c)
                    decoded[fmt].append(d)
                    since_start[fmt].append(a)
            b = statistics.median(bare)
            line(f"startup Qt/Xvfb {size_text} with no pictures at all: launch to the screen covered in black "
                 f"{b:6.1f} ms (median of {runs}, {spread(bare)})")
            for fmt in sets:
                c, d, a, k = (statistics.median(v[fmt]) for v in (covered, decoded, since_start, cold))
                line(f"startup Qt/Xvfb {size_text} eight screen-sized {fmt:<4} launch to covered in black {c:6.1f} ms "
                     f"({spread(covered[fmt])})  ratio {c / b:.2f} to no pictures (goal <= 1.25)  |  "
                     f"loading to all eight decoded {d:6.1f} ms ({spread(decoded[fmt])}; from the session's "
                     f"start {a:6.1f} ms), decoding them alone "
                     f"on the program's loading thread in a fresh process {k:6.1f} ms ({spread(cold[fmt])})  "
                     f"ratio {d / k:.2f} (goal <= 1.1)")


# ---- exit -----------------------------------------------------------------------------

def wait_gone(proc, timeout):
    """The monotonic time in ns at which `proc` ended, seen at once through a process file
    descriptor (Popen.wait with a timeout polls with sleeps of up to 50 ms); None if it
    did not end in time."""
    fd = os.pidfd_open(proc.pid)
    try:
        poller = select.poll()
        poller.register(fd, select.POLLIN)
        if not poller.poll(timeout * 1000):
            return None
        gone = time.monotonic_ns()
    finally:
        os.close(fd)
    proc.wait()
    return gone


def helper_gone(pid):
    """When the helper holding an ended process's address space has gone (it frees the
    pages as it ends): now if it already has."""
    try:
        fd = os.pidfd_open(pid)
    except ProcessLookupError:
        return time.monotonic_ns()
    try:
        select.select([fd], [], [], 5)
        return time.monotonic_ns()
    finally:
        os.close(fd)


def exit_latency():
    for size, kind in (("1920x1080", "layout"), ("3840x2160", "full")):
        exit_run(size, kind)


def exit_run(size, kind):
    w, h = (int(v) for v in size.split("x"))
    with Xvfb(w, h) as x:
        pics = pictures(size, kind=kind)
        what = f"{size} {set_label(size, kind)}, load {load_average():.1f}:"
        env = dict(os.environ, DISPLAY=x.display)
        # The baseline: the key press alone, the time xdotool takes with nobody listening.
        alone = []
        for _ in range(20):
            t0 = time.monotonic_ns()
            subprocess.run(["xdotool", "key", "space"], env=env, check=True)
            alone.append((time.monotonic_ns() - t0) / 1e6)
        gone, ended, own, code, freed = [], [], [], [], []
        for i in range(20):
            with Saver(PROGRAM, pics, x.display, speed="2") as s:
                s.wait_for("present", 1)
                # Half the runs during a transition (step 1 at 1 s), half between.
                time.sleep(1.1 if i % 2 else 2.0)
                t0 = time.monotonic_ns()
                # xdotool lingers after the press (its key delay): the end is watched meanwhile.
                press = subprocess.Popen(["xdotool", "key", "space"], env=env)
                t1 = wait_gone(s.proc, 5)
                if t1 is None:
                    press.wait()
                    line("exit    z_palto did not end within 5 s of a key press")
                    continue
                trace = s.trace()
                holder = [t for t in trace if t[1] == "holder"]
                t2 = helper_gone(holder[0][2][0]) if holder else t1
                press.wait()
                gone.append((t1 - t0) / 1e6)
                end = [t for t in trace if t[1] == "end"]
                key = [t for t in trace if t[1] == "key"]
                if end:
                    ended.append((end[0][0] * 1000 - t0) / 1e6)
                last = [t for t in trace if t[1] == "exit"]
                if key:
                    own.append((t1 - key[0][0] * 1000) / 1e6)
                    freed.append((t2 - key[0][0] * 1000) / 1e6)
                if key and last:
                    code.append((last[0][0] - key[0][0]) / 1e3)
        line(f"exit    Qt/Xvfb {what} key press to process gone {statistics.median(gone):5.1f} ms (median of {len(gone)}, "
             f"max {max(gone):.1f})  of which the program saw the key {statistics.median(ended):5.1f} ms after "
             f"xdotool started  |  xdotool alone {statistics.median(alone):5.1f} ms")
        line(f"exit    Qt/Xvfb {what} the program's own share, key delivered to process gone (its trace): median "
             f"{statistics.median(own):5.2f} ms, max {max(own):.2f} ms over {len(own)}  (goal <= 10 ms); of which key "
             f"to the exit call {statistics.median(code) if code else 0:.2f} ms, the rest the system ending the process")
        line(f"exit    Qt/Xvfb {what} the address space freed (the helper holding it past the end gone): median "
             f"{statistics.median(freed):5.2f} ms after the key, max {max(freed):.2f} ms")


# ---- dialog --------------------------------------------------------------------------

DIALOG_TITLE = "MIRAVEX ﾎﾟﾙｶﾞ  設定"
OK_IN_CLIENT = (235 + 48, 24 + 17)  # the OK button's centre, from its twips at 96 dpi


def xdotool_to_gone(proc, env, *args):
    """Starts `xdotool ARGS` and watches the process end meanwhile (xdotool lingers after
    its input): (start ns, gone ns or None)."""
    t0 = time.monotonic_ns()
    tool = subprocess.Popen(["xdotool", *args], env=env)
    t1 = wait_gone(proc, 5)
    tool.wait()
    return t0, t1


def dialog_ok_to_gone(x, env, rounds=20):
    """The settings dialog's OK clicked (the pointer already on it) to the process gone, and
    the program's own share: from the click delivered (its trace) to gone."""
    gone, own = [], []
    for _ in range(rounds):
        with Saver(PROGRAM, pictures("1920x1080"), x.display, speed="1", args=["/c"]) as s:
            s.wait_for("start", 1)
            found = ""
            deadline = time.monotonic() + 10
            while not found and time.monotonic() < deadline:
                found = subprocess.run(["xdotool", "search", "--name", DIALOG_TITLE], env=env,
                                       stdout=subprocess.PIPE, text=True).stdout.split()
                time.sleep(0.05)
            if not found:
                line("dialog  the settings dialog did not open")
                return None
            time.sleep(0.5)  # mapped and drawn
            geometry = subprocess.run(["xdotool", "getwindowgeometry", "--shell", found[0]], env=env,
                                      stdout=subprocess.PIPE, text=True).stdout
            g = dict(kv.split("=") for kv in geometry.split())
            subprocess.run(["xdotool", "mousemove", str(int(g["X"]) + OK_IN_CLIENT[0]),
                            str(int(g["Y"]) + OK_IN_CLIENT[1])], env=env, check=True)
            time.sleep(0.2)
            t0, t1 = xdotool_to_gone(s.proc, env, "click", "1")
            if t1 is None:
                line("dialog  z_palto did not end within 5 s of OK")
                continue
            gone.append((t1 - t0) / 1e6)
            clicked = [t for t in s.trace() if t[1] == "click"]
            if clicked:
                own.append((t1 - clicked[0][0] * 1000) / 1e6)
    return gone, own


def dialog_exit():
    """OK in the dialog to the process gone, beside the saver's key press to gone, in one
    run on the same X server, each beside xdotool alone."""
    with Xvfb(1920, 1080) as x:
        env = dict(os.environ, DISPLAY=x.display)
        alone = {"key": [], "click": []}
        for _ in range(10):
            for what, cmd in (("key", ["key", "space"]), ("click", ["click", "1"])):
                t0 = time.monotonic_ns()
                subprocess.run(["xdotool", *cmd], env=env, check=True)
                alone[what].append((time.monotonic_ns() - t0) / 1e6)
        key_gone, key_own = [], []
        for _ in range(20):
            with Saver(PROGRAM, pictures("1920x1080"), x.display, speed="2") as s:
                s.wait_for("present", 1)
                time.sleep(2.0)  # between transitions
                t0, t1 = xdotool_to_gone(s.proc, env, "key", "space")
                if t1 is None:
                    continue
                key_gone.append((t1 - t0) / 1e6)
                key = [t for t in s.trace() if t[1] == "key"]
                if key:
                    key_own.append((t1 - key[0][0] * 1000) / 1e6)
        measured = dialog_ok_to_gone(x, env)
        if not measured or not measured[0] or not key_gone:
            return
        ok_gone, ok_own = measured
        med = statistics.median
        line(f"dialog  Qt/Xvfb OK clicked to process gone {med(ok_gone):5.1f} ms (median of {len(ok_gone)}, max "
             f"{max(ok_gone):.1f})  |  saver: key press to gone {med(key_gone):5.1f} ms (median of {len(key_gone)}, "
             f"max {max(key_gone):.1f})  |  xdotool alone: click {med(alone['click']):5.1f} ms, key "
             f"{med(alone['key']):5.1f} ms")
        if ok_own and key_own:
            line(f"dialog  Qt/Xvfb the program's own share, delivered to gone (its trace): OK {med(ok_own):5.2f} ms "
                 f"(max {max(ok_own):.2f}, the settings file written and synced included)  |  saver's key "
                 f"{med(key_own):5.2f} ms (max {max(key_own):.2f})")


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


SECTIONS = {"idle": idle, "frames": frames, "memory": memory, "peer": peer, "startup": startup, "exit": exit_latency,
            "dialog": dialog_exit, "timing": timing}

if __name__ == "__main__":
    if not os.access(PROGRAM, os.X_OK):
        line(f"qt      {PROGRAM} is not built: the desktop figures are pending")
        sys.exit(0)
    for name in sys.argv[2:] or SECTIONS:
        SECTIONS[name]()
