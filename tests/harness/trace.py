"""The saver's trace (ZP_TRACE=FILE): one line an event, "MICROSECONDS EVENT NUMBER...",
on the monotonic clock."""

import time


def read(path):
    """The trace so far: (microseconds, event, [numbers])."""
    out = []
    try:
        with open(path) as f:
            for line in f:
                parts = line.split()
                if len(parts) >= 2 and parts[0].isdigit():
                    out.append((int(parts[0]), parts[1], [int(p) for p in parts[2:]]))
    except FileNotFoundError:
        pass
    return out


def wait_for(path, event, count=1, timeout=20.0, proc=None, step=0.005):
    """Waits until the trace holds `count` lines of `event` and returns them; gives up
    early when `proc` (a Popen) has ended."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        lines = [t for t in read(path) if t[1] == event]
        if len(lines) >= count:
            return lines
        if proc is not None and proc.poll() is not None:
            break
        time.sleep(step)
    status = f" (exit status {proc.poll()})" if proc is not None else ""
    raise RuntimeError(f"no {count} x '{event}' in the trace{status}")


def ticks(path):
    """Every cycle's ticks so far: {screen id: [(step, due ms)]}, the primary one's under 0."""
    out = {}
    for _, event, n in read(path):
        if event == "tick":
            out.setdefault(0, []).append((n[0], n[1]))
        elif event == "tick-on":
            out.setdefault(n[0], []).append((n[1], n[2]))
    return out


def screens(path):
    """The other monitors' cycles started so far: [(id, width, height)], in order."""
    return [tuple(n) for _, event, n in read(path) if event == "screen"]


def apart_on_grid(due, others, grid=2000):
    """How near a tick due at `due` comes to any tick of cycles that ticked at `others`:
    every tick of a cycle comes a whole number of `grid` ms after its first one, so two
    cycles' ticks meet only where their places on that grid do."""
    return min(min((due - o) % grid, (o - due) % grid) for o in others)


def late_cycle(path, screen):
    """A cycle that began while others ran: the step of its first tick, how near that tick
    came to the others' ticks so far on their grid, and how many cycles ticked."""
    cycles = ticks(path)
    step, due = cycles[screen][0]
    others = [d for i, t in cycles.items() if i != screen for _, d in t]
    return step, apart_on_grid(due, others), len(cycles)
