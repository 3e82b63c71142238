"""Pictures on a slow disk, measured: when pictures 0 and 5 arrive against the steps that show
them (step 1 at 1 s, step 3 at 9 s at speed 2), and when each is shown. The disk is made slow
by strace's delay on every read of the picture files, or by tests/reliability/slow_files.cpp
(a wait on every read, or reads paced to a disk of so many bytes a second). Run with the
program to measure and, beside it, a baseline build's directory; each run is printed for both.

  bench/slow_disk_bench.py BIN [BASELINE]"""

import concurrent.futures
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import saver_figures  # noqa: E402,F401  (puts tests/ on the path)
from saver_harness import Saver, Xvfb  # noqa: E402

FILES = [f"Z_Palto{n}.dat" for n in range(7)] + ["Z_PaltoM.dat"]
# Handles follow the order the pictures are asked for: picture n has handle n + 1.
WATCHED = [("picture 0", 1, 1), ("picture 5", 6, 3)]  # name, handle, step that shows it


def strace_reads(ms):
    def wrap(saver_dir):
        paths = sum((["-P", os.path.join(saver_dir, f)] for f in FILES), [])
        return ["strace", "-f", "-qq", "-o", "/dev/null", "-e", "trace=read,pread64", *paths,
                "-e", f"inject=read,pread64:delay_enter={ms}ms"]
    return dict(wrapper=wrap)


def shim(**env):
    return dict(env={"ZP_SLOW_PATH": ".dat", **{k: str(v) for k, v in env.items()}})


DISKS = [
    ("strace, 50 ms a read", strace_reads(50)),
    ("strace, 100 ms a read", strace_reads(100)),
    ("50 ms a read", shim(ZP_SLOW_READ_MS=50)),
    ("4 MB/s", shim(ZP_SLOW_BYTES_PER_S=4000000)),
    ("1 MB/s", shim(ZP_SLOW_BYTES_PER_S=1000000)),
]


def first_cycle(bin_dir, pictures, disk):
    """(arrived, shown) in ms after the start for each watched picture; shown is None when it
    does not show in the first cycle."""
    with Xvfb(640, 480) as x:
        s = Saver(os.path.join(bin_dir, "z_palto"), pictures, x.display)
        try:
            if "wrapper" in disk:
                s.wrapper = disk["wrapper"](s.dir)
            if "env" in disk:
                s.env.update(disk["env"], LD_PRELOAD=os.path.join(bin_dir, "libzp-slow-files.so"))
            s.start()
            s.wait_for("tick", 4, timeout=60)
            trace = s.trace()
        finally:
            s.stop()
    t0 = trace[0][0]
    ms = lambda t: (t - t0) / 1000  # noqa: E731
    ticks = {t[2][0]: ms(t[0]) for t in trace if t[1] == "tick" and t[2][0] <= 4}
    out = []
    for _, handle, step in WATCHED:
        arrived = next((ms(t[0]) for t in trace if t[1] == "picture" and t[2][0] == handle), None)
        late = next((ms(t[0]) for t in trace if t[1] == "late" and t[2][0] == handle), None)
        shown = ticks[step] if arrived is not None and arrived <= ticks[step] else late
        out.append((arrived, shown, ticks[step]))
    return out


def main():
    bins = [("this build", sys.argv[1])] + ([("baseline", sys.argv[2])] if len(sys.argv) > 2 else [])
    if not shutil.which("strace"):
        print("slow disk: strace is not installed")
        return
    pictures = tempfile.mkdtemp(prefix="zp-bench-slow-")
    try:
        # Pictures of the size a desktop shows: 4.3 MB for the centre ones, 1.4 MB each cell.
        subprocess.run([os.path.join(sys.argv[1], "zp-bench-pictures"), pictures, "1920x1080", "PNG"], check=True,
                       stdout=subprocess.DEVNULL)
        runs = [(disk, label, b) for disk in DISKS for label, b in bins]
        with concurrent.futures.ThreadPoolExecutor(max_workers=5) as pool:
            figures = list(pool.map(lambda r: first_cycle(r[2], pictures, r[0][1]), runs))
    finally:
        shutil.rmtree(pictures, True)
    print("| disk | build | " + " | ".join(f"{n}: arrives / shown (its step)" for n, _, _ in WATCHED) + " |")
    print("|---|---|" + "---|" * len(WATCHED))
    fmt = lambda v: "—" if v is None else f"{v:.0f} ms"  # noqa: E731
    for ((name, _), label, _), cells in zip(runs, figures):
        shown = [f"{fmt(a)} / {fmt(s) if s is not None else 'not this cycle'} ({fmt(st)})" for a, s, st in cells]
        print(f"| {name} | {label} | " + " | ".join(shown) + " |")


if __name__ == "__main__":
    main()
