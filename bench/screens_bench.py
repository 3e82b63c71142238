"""A cycle on every screen, under Xvfb with RandR monitors, each figure beside its one-screen
baseline in the same run: CPU per transition frame with two 4K screens staggered and in
step, the frame rate in step, idle between transitions with one to three screens, and the
peak RSS of three 4K screens showing a picture folder.
Run by bench/run-all:  screens_bench.py BIN_DIR"""

import atexit
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from saver_figures import at, line, sample_cpu  # noqa: E402  (puts tests/ on the path)
from harness.processes import idle_figures, status_kb  # noqa: E402
from saver_harness import Saver, Xvfb  # noqa: E402

BIN = os.path.abspath(sys.argv[1])
PROGRAM = os.path.join(BIN, "z_palto")
WORK = tempfile.mkdtemp(prefix="zp-bench-screens-")
atexit.register(shutil.rmtree, WORK, ignore_errors=True)


def pictures(size, fmt="PNG", kind="layout"):
    out = os.path.join(WORK, f"{kind}-{fmt}-{size}")
    if not os.path.isdir(out):
        subprocess.run([os.path.join(BIN, "zp-bench-pictures"), out, size, fmt, kind], check=True)
    return out


def monitors(x, width, height, count):
    """`count` monitors of width x height side by side, the first the primary one."""
    for n in range(count):
        x.add_monitor(f"M{n}", 1 if n == 0 else 0, n * width, 0, width, height)


def windows(trace):
    """Each traced transition's (start us, end us, screen): ticks of the steps that bring a
    picture and their completions, on the primary screen (0) and the others."""
    out = []
    for k, (us, event, nums) in enumerate(trace):
        if event == "tick":
            screen, step = 0, nums[0]
        elif event == "tick-on":
            screen, step = nums[0], nums[1]
        else:
            continue
        if step not in (1, 3, 5, 7):
            continue
        index = 0 if step in (1, 3) else (step - 3) // 2
        for later in trace[k + 1:]:
            if screen == 0 and later[1] == "done" and later[2][0] == index:
                out.append((us, later[0], screen))
                break
            if screen != 0 and later[1] == "done-on" and later[2][:2] == [screen, index]:
                out.append((us, later[0], screen))
                break
    return out


def frame_figures(trace, samples):
    """Over the transitions (those that overlap taken together, so no CPU counts twice): the
    program's CPU per frame of a screen (ms), the CPU per moment of frames (the frames of
    every screen that one wake-up presents), and each transition's frames per second on
    its screen."""
    rates, spans = [], []
    for start, end, screen in windows(trace):
        own = [t for t in trace if start <= t[0] <= end and
               (t[1] == "present" if screen == 0 else t[1] == "present-on" and t[2][0] == screen)]
        if len(own) >= 2:
            rates.append(round(len(own) / ((end - start) / 1e6), 1))
            spans.append([start, end])
    merged = []
    for span in sorted(spans):
        if merged and span[0] <= merged[-1][1]:
            merged[-1][1] = max(merged[-1][1], span[1])
        else:
            merged.append(span)
    cpu = frames = moments = 0
    for start, end in merged:
        inside = [t for t in trace if start <= t[0] <= end and t[1] in ("present", "present-on")]
        cpu += (at(samples, end, 1) - at(samples, start, 1)) / 1e6
        frames += len(inside)
        moments += len({t[2][-1] for t in inside})  # the frames of one wake-up share their time
    return cpu / max(frames, 1), cpu / max(moments, 1), rates


ROUNDS = 3  # the three runs of one round follow each other; the ratios are each round's


def frames():
    """Two 3840 x 2160 monitors: the primary one's cycle alone, then a cycle on each, staggered
    and in step, one after the other, in rounds: on a shared machine the load moves within a
    minute, so each round's ratio sets runs side by side, and the median of the rounds is
    given with their spread."""
    pics = pictures("3840x2160")
    rounds = []
    with Xvfb(7680, 2160) as x:
        monitors(x, 3840, 2160, 2)
        for _ in range(ROUNDS):
            figures = {}
            for mode in ("primary", "each", "each-in-step"):
                with Saver(PROGRAM, pics, x.display, speed="2", args=["--screens", mode]) as s:
                    # Steps 1, 3, 5 and 7 at 1, 9, 13 and 21 s; the other screen's 2 s later
                    # when staggered, its step 7 over by 24 s (28 s leave time for a slow
                    # start). Each run takes the same four transitions of each screen: a
                    # full-screen dissolve's frame costs five times a cell's, so a window that
                    # left out a cell would weigh the dissolves more.
                    samples = sample_cpu([s.proc.pid, x.proc.pid], 28, lambda: s.proc.poll() is None)
                    figures[mode] = frame_figures(s.trace(), samples)
            rounds.append(figures)

    def median(values):
        return sorted(values)[len(values) // 2]

    def spread(values):
        return f"{min(values):.2f}-{max(values):.2f}"
    one = [r["primary"][0] for r in rounds]
    stag = [r["each"][0] / r["primary"][0] for r in rounds]
    step = [r["each-in-step"][1] / r["primary"][0] for r in rounds]
    middle = sorted(range(ROUNDS), key=lambda k: stag[k])[ROUNDS // 2]
    line(f"screens Qt/Xvfb two 3840x2160  staggered: CPU per transition frame {rounds[middle]['each'][0]:.2f} ms  |  "
         f"one screen {one[middle]:.2f} ms: ratio {median(stag):.2f}, median of {ROUNDS} rounds ({spread(stag)}) "
         f"(goal <= 1.1)")
    middle = sorted(range(ROUNDS), key=lambda k: step[k])[ROUNDS // 2]
    rates = [rate for r in rounds for rate in r["each-in-step"][2]]
    alone = [rate for r in rounds for rate in r["primary"][2]]
    line(f"screens Qt/Xvfb two 3840x2160  in step: CPU per frame of both {rounds[middle]['each-in-step'][1]:.2f} ms  |  "
         f"one screen {one[middle]:.2f} ms: ratio {median(step):.2f}, median of {ROUNDS} rounds ({spread(step)}) "
         f"(goal <= 2.1); each transition on each screen at {min(rates)}-{max(rates)} fps over the rounds "
         f"(goal >= 58; one screen alone {min(alone)}-{max(alone)})")
    line(f"screens Qt/Xvfb load average at the end: {open('/proc/loadavg').read().split()[0]}")


def idle():
    pics = pictures("1920x1080")
    parts = []
    for count in (1, 2, 3):
        with Xvfb(1920 * count, 1080) as x:
            monitors(x, 1920, 1080, count)
            with Saver(PROGRAM, pics, x.display, speed="0", args=["--screens", "each"]) as s:
                s.wait_for("tick", 1)
                time.sleep(4)  # the last screen's first transition is over by 1 + 4 x 2/3 + 0.3 s
                cpu, wakes = idle_figures(s.proc.pid, 8)  # well before step 2 at 21 s
        parts.append(f"{count} screen{'s' if count > 1 else ''}: CPU {cpu:.3f} %, wake-ups {wakes:.1f}/s")
    line("screens Qt/Xvfb idle between transitions (8 s, 1920x1080 each)  " + "  |  ".join(parts) +
         "  (goal 0 % and 0/s whatever the number of screens)")


def photo_folder():
    """24 photographs of 3840 x 2160 (the bench's full-screen JPEGs, each three times)."""
    out = os.path.join(WORK, "photos")
    if not os.path.isdir(out):
        src = pictures("3840x2160", "JPEG", "full")
        os.makedirs(out)
        for copy in range(3):
            for name in sorted(os.listdir(src)):
                if name.endswith(".dat"):
                    shutil.copy(os.path.join(src, name), os.path.join(out, f"photo-{copy}-{name[:-4]}.jpg"))
    return out


def memory():
    pics, folder = pictures("3840x2160"), photo_folder()
    peaks = {}
    with Xvfb(3 * 3840, 2160) as x:
        monitors(x, 3840, 2160, 3)
        for mode in ("primary", "each"):
            with Saver(PROGRAM, pics, x.display, speed="2", args=["--screens", mode, "--pictures", folder]) as s:
                s.wait_for("done", 7, timeout=90)  # the primary screen's whole cycle, the mask included
                time.sleep(3)                       # and the others', 4/3 s apart
                peaks[mode] = status_kb(s.proc.pid, "VmHWM") / 1024
    goal = peaks["primary"] * 3 + 40
    line(f"screens Qt/Xvfb three 3840x2160 with a folder of 24 photographs: peak RSS {peaks['each']:.1f} MB  |  "
         f"one screen {peaks['primary']:.1f} MB: goal <= x 3 + 40 MB = {goal:.1f} MB")


if __name__ == "__main__":
    for section in sys.argv[2:] or ["frames", "idle", "memory"]:
        globals()[section]()
