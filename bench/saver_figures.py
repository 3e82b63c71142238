"""What the saver's benchmarks under a display server share (qt_bench.py, wayland_bench.py,
loader_bench.py): the tests' harnesses on the path, a figure printed at once, CPU time
sampled through a run, and the frames and CPU of each traced transition."""

import os
import statistics
import sys
import time

TESTS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests")
sys.path.insert(0, TESTS)
sys.path.insert(0, os.path.join(TESTS, "reliability"))
sys.path.insert(0, os.path.join(TESTS, "wayland"))
from harness.processes import cpu_ns  # noqa: E402


def line(text):
    print(text, flush=True)


def sample_cpu(pids, seconds, running):
    """CPU time of each pid every 2 ms for `seconds` or while running(): rows of
    (monotonic us, CPU ns of pids[0], CPU ns of pids[1], ...)."""
    samples = []
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline and running():
        samples.append((time.monotonic_ns() // 1000, *(cpu_ns(p) for p in pids)))
        time.sleep(0.002)
    return samples


def at(samples, us, column):
    """The sampled CPU time at `us`, from the sample nearest before it."""
    best = samples[0][column]
    for sample in samples:
        if sample[0] > us:
            break
        best = sample[column]
    return best


# The transitions measured: steps 1, 3, 5 and 7 of the cycle (at 1, 9, 13 and 19 s at speed 2).
TRANSITIONS = {1: "picture 0 over black (step 1)", 3: "picture 5 over picture 0 (step 3)", 5: "cell 1 (step 5)",
               7: "cell 2 (step 7)"}


class Transition:
    """One traced transition: its frames and what they cost.
      shown     the frames the display server reported on the screen ("shown" lines)
      copies    the frames composed, each with its timed copy ("memcpy" lines, ZP_TRACE_COPY)
      tick      when its tick was handled, in trace microseconds
      span      seconds from its tick to its end
      cpu       the program's CPU per frame in ms, the timed copies taken out
      server    the display server's CPU per frame in ms
      copy      the median copy in ms, and `changed` the median bytes it copied"""

    def __init__(self, phase, tick, shown, copies, span, cpu, server, copy, changed):
        self.phase, self.name, self.tick = phase, TRANSITIONS[phase], tick
        self.shown, self.copies, self.span = shown, copies, span
        self.cpu, self.server, self.copy, self.changed = cpu, server, copy, changed


def transitions(trace, samples):
    """The measured transitions of a trace, with `samples` from sample_cpu over the
    program (column 1) and its display server (column 2)."""
    ticks = [t for t in trace if t[1] == "tick"]
    dones = [t for t in trace if t[1] == "done"]
    for k, tick in enumerate(ticks):
        phase = tick[2][0]
        if phase not in TRANSITIONS:
            continue
        index = 0 if phase in (1, 3) else (phase - 3) // 2
        done = next((d for d in dones if d[0] > tick[0] and d[2][0] == index), None)
        if not done:
            continue
        until = ticks[k + 1][0] if k + 1 < len(ticks) else done[0] + 100000
        # A frame counts once the display server has reported it on the screen.
        shown = [t for t in trace if t[1] == "shown" and tick[0] <= t[0] < until]
        copies = [t for t in trace if t[1] == "memcpy" and tick[0] <= t[0] <= done[0]]
        # Without the timed copies (no ZP_TRACE_COPY) the frames composed are the presents.
        composed = copies or [t for t in trace if t[1] == "present" and tick[0] <= t[0] <= done[0]]
        if len(shown) < 2 or not composed:
            continue
        span = (done[0] - tick[0]) / 1e6
        copy_cpu = sum(c[2][2] for c in copies) / 1e6
        cpu = ((at(samples, done[0], 1) - at(samples, tick[0], 1)) / 1e6 - copy_cpu) / len(composed)
        server = (at(samples, done[0], 2) - at(samples, tick[0], 2)) / 1e6 / len(composed)
        copy = statistics.median(c[2][2] for c in copies) / 1e6 if copies else 0.0
        changed = statistics.median(c[2][0] for c in copies) if copies else 0
        yield Transition(phase, tick[0], shown, composed, span, cpu, server, copy, changed)
