"""The picture loader under the faults of tests/reliability/test_faults.py, measured: the
peak resident set (VmHWM) with the picture bombs, and the time from a key to the end with a
picture whose open hangs. Run with the program to measure and, beside it, a baseline build
(BASELINE=dir of another build's z_palto); each figure is printed for both.

  bench/loader_bench.py BIN [BASELINE]"""

import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import saver_figures  # noqa: E402,F401  (puts tests/ on the path)
from harness.pictures import black_png, picture_set  # noqa: E402
from harness.processes import gone, status_kb  # noqa: E402
from saver_harness import Saver, Xvfb  # noqa: E402
from test_faults import delayed_open, program_pid  # noqa: E402

MIB = 1024 * 1024
SETS = [
    ("eight PNGs of 8192 x 4096 (96 KB each)", lambda d: picture_set(d, black_png(8192, 4096))),
    ("the same padded to 255 MB each", lambda d: picture_set(d, black_png(8192, 4096), 255 * 1000 * 1000)),
    ("eight 16-bit PNGs of 8192 x 4096", lambda d: picture_set(d, black_png(8192, 4096, 16))),
]


def peak_with(binary, make, settle_s=14):
    """VmHWM in MiB once the saver has loaded the set and run a while."""
    d = tempfile.mkdtemp(prefix="zp-bench-bomb-")
    try:
        make(d)
        with Xvfb(640, 480) as x:
            s = Saver(binary, d, x.display).start()
            try:
                deadline = time.monotonic() + settle_s
                peak = 0
                while time.monotonic() < deadline and s.proc.poll() is None:
                    peak = max(peak, status_kb(s.proc.pid, "VmHWM"))
                    time.sleep(0.1)
                return peak / 1024 if s.proc.poll() is None else f"ended ({s.proc.poll()})"
            finally:
                s.stop()
    finally:
        shutil.rmtree(d, True)


def key_to_exit_with_hung_open(binary, pictures, hang_s=20):
    """Seconds from a key, 2 s after the start, to the end, with picture 3's open held."""
    with Xvfb(640, 480) as x:
        s = Saver(binary, pictures, x.display)
        s.wrapper = delayed_open(os.path.join(s.dir, "Z_Palto3.dat"), hang_s)
        s.start()
        try:
            pid = program_pid(s)
            time.sleep(2)
            start = time.monotonic()
            x.xdotool("key", "a", check=True)
            while not gone(pid) and time.monotonic() - start < hang_s + 10:
                time.sleep(0.002)
            return time.monotonic() - start
        finally:
            s.stop()


def main():
    bins = [("this build", sys.argv[1])] + ([("baseline", sys.argv[2])] if len(sys.argv) > 2 else [])
    for label, make in SETS:
        for who, b in bins:
            peak = peak_with(os.path.join(b, "z_palto"), make)
            print(f"peak RSS, {label}, {who}: " + (f"{peak:.0f} MiB" if isinstance(peak, float) else peak))
    pictures = tempfile.mkdtemp(prefix="zp-bench-pics-")
    try:
        subprocess.run([os.path.join(sys.argv[1], "zp-bench-pictures"), pictures, "640x480", "PNG"], check=True,
                       stdout=subprocess.DEVNULL)
        for who, b in bins:
            seconds = key_to_exit_with_hung_open(os.path.join(b, "z_palto"), pictures)
            print(f"key to exit, picture 3's open held 20 s, {who}: {seconds * 1000:.0f} ms")
    finally:
        shutil.rmtree(pictures, True)


if __name__ == "__main__":
    main()
