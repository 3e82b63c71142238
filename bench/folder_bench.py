"""A folder of photographs under Xvfb, each figure beside the bundled set in the same run:
launch to the screen covered and to the first picture shown with 100,000 photographs in
1,000 subfolders; peak memory against the folder's size; at 3840 x 2160 with 24-megapixel
photographs, peak memory and the frame rate of each transition while the next cycle decodes.
Run by bench/run-all:  folder_bench.py BIN_DIR"""

import io
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from saver_figures import line, sample_cpu, transitions  # noqa: E402  (puts tests/ on the path)
from harness.processes import status_kb  # noqa: E402
from PIL import Image  # noqa: E402
from saver_harness import Saver, Xvfb  # noqa: E402

BIN = os.path.abspath(sys.argv[1])
PROGRAM = os.path.join(BIN, "z_palto")
WORK = tempfile.mkdtemp(prefix="zp-folder-bench-")


def small_photos():
    """Sixteen small JPEG photographs' bytes (640 x 480, a gradient each)."""
    out = []
    for n in range(16):
        base = Image.linear_gradient("L").resize((640, 480))
        image = Image.merge("RGB", (base, base.rotate(90 * (n % 4)).resize((640, 480)),
                                    Image.new("L", (640, 480), 16 * n)))
        data = io.BytesIO()
        image.save(data, "JPEG", quality=85)
        out.append(data.getvalue())
    return out


def library(count):
    """A folder of `count` photographs, a hundred a subfolder, each file its own."""
    folder = os.path.join(WORK, f"library-{count}")
    if os.path.isdir(folder):
        return folder
    photos = small_photos()
    for n in range(count):
        sub = os.path.join(folder, f"{2000 + n // 36500}", f"album{n // 100:04d}")
        if n % 100 == 0:
            os.makedirs(sub, exist_ok=True)
        with open(os.path.join(sub, f"IMG_{n:06d}.jpg"), "wb") as f:
            f.write(photos[n % len(photos)])
    return folder


def large_photos(count=14):
    """`count` photographs of 6000 x 4000 (24 megapixels), camera-sized JPEGs."""
    folder = os.path.join(WORK, "large")
    if os.path.isdir(folder):
        return folder
    os.makedirs(folder)
    noise = Image.effect_noise((1500, 1000), 40).resize((6000, 4000))
    for n in range(count):
        gradient = Image.linear_gradient("L").rotate(25 * n).resize((6000, 4000))
        image = Image.merge("RGB", (gradient, noise, Image.new("L", (6000, 4000), 18 * n % 256)))
        if n % 3 == 2:
            image = image.transpose(Image.Transpose.ROTATE_90)  # portrait ones too
        image.save(os.path.join(folder, f"DSC{n:05d}.jpg"), "JPEG", quality=92)
    return folder


def cache_env():
    cache = tempfile.mkdtemp(prefix="cache-", dir=WORK)
    return {"XDG_CACHE_HOME": cache}, cache


def first_picture(s, folder):
    """Launch to the screen covered, and to the first frame with a picture shown (the first
    frame shown after step 1, once the pictures it shows are in), in ms."""
    first = s.wait_for("shown", 1)[0]
    tick = s.wait_for("tick", 1, timeout=30)[0][0]
    ready = s.wait_for("cycle", 1, timeout=30)[0][0] if folder else max(p[0] for p in s.wait_for("picture", 8))
    after = max(tick, ready)
    deadline = time.monotonic() + 10
    while time.monotonic() < deadline:
        shown = [t for t in s.trace() if t[1] == "shown" and t[0] > after]
        if shown:
            break
        time.sleep(0.01)
    return (first[0] * 1000 - s.launched_ns) / 1e6, (shown[0][0] * 1000 - s.launched_ns) / 1e6


def startup(runs=5):
    folder = library(100_000)
    with Xvfb(1920, 1080) as x:
        env, cache = cache_env()
        with Saver(PROGRAM, BIN, x.display, speed="2", args=["--pictures", folder], env=env) as s:
            cold = first_picture(s, folder)  # no index yet: the walk finds the first ones
            for _ in range(300):  # the index written once the walk is over
                if os.path.isdir(os.path.join(cache, "z_palto")) and os.listdir(os.path.join(cache, "z_palto")):
                    break
                time.sleep(0.1)
        bundled, photos = [], []
        for _ in range(runs):
            with Saver(PROGRAM, BIN, x.display, speed="2") as s:
                bundled.append(first_picture(s, None))
            with Saver(PROGRAM, BIN, x.display, speed="2", args=["--pictures", folder], env=env) as s:
                photos.append(first_picture(s, folder))
    # Slow storage, as a network share: every getdents64 and openat of the process 3 ms late.
    slow = ["strace", "-f", "-qq", "--seccomp-bpf", "-o", "/dev/null", "-e", "trace=getdents64,openat",
            "-e", "inject=getdents64,openat:delay_enter=3000"]
    slow_bundled, slow_photos = [], []
    if shutil.which("strace"):
        with Xvfb(1920, 1080) as x:
            for _ in range(3):
                with Saver(PROGRAM, BIN, x.display, speed="2", wrapper=slow) as s:
                    slow_bundled.append(first_picture(s, None))
                with Saver(PROGRAM, BIN, x.display, speed="2", args=["--pictures", folder], env=env, wrapper=slow) as s:
                    slow_photos.append(first_picture(s, folder))
    for k, what in ((0, "launch to the screen covered"), (1, "launch to the first picture shown")):
        if slow_photos:
            b = statistics.median(r[k] for r in slow_bundled)
            f = statistics.median(r[k] for r in slow_photos)
            line(f"folder  Qt/Xvfb 1920x1080 {what}, every getdents64 and openat 3 ms late: 100,000 photographs "
                 f"{f:7.1f} ms, the bundled set {b:7.1f} ms (medians of 3)  ratio {f / b:.2f} (goal <= 1.1)")
        b = statistics.median(r[k] for r in bundled)
        f = statistics.median(r[k] for r in photos)
        line(f"folder  Qt/Xvfb 1920x1080 {what}: 100,000 photographs in 1,000 subfolders {f:7.1f} ms, "
             f"the bundled set {b:7.1f} ms (medians of {runs})  ratio {f / b:.2f} (goal <= 1.1); "
             f"the first run, before the index is cached, {cold[k]:7.1f} ms")


def peak_with(folder, size, seconds, events=()):
    w, h = size
    with Xvfb(w, h) as x:
        env, cache = cache_env()
        args = ["--pictures", folder] if folder else []
        with Saver(PROGRAM, BIN, x.display, speed="2", args=args, env=env) as s:
            for event, count in events:
                s.wait_for(event, count, timeout=120)
            end = time.monotonic() + seconds
            while time.monotonic() < end and s.proc.poll() is None:
                time.sleep(0.1)
            return status_kb(s.proc.pid, "VmHWM")


def memory():
    sizes = (100, 10_000, 100_000)
    peaks = {}
    for n in sizes:
        folder = library(n)
        # Until the walk is over and the next cycle is ready, and a little after.
        peaks[n] = peak_with(folder, (1920, 1080), 3, events=(("cycle", 1), ("prepared", 1)))
    bundled = peak_with(None, (1920, 1080), 6, events=(("tick", 1),))
    per_photo = (peaks[sizes[-1]] - peaks[sizes[0]]) * 1024 / (sizes[-1] - sizes[0])
    line(f"folder  Qt/Xvfb 1920x1080 peak RSS with {', '.join(f'{n:,}' for n in sizes)} photographs: "
         f"{', '.join(f'{peaks[n] / 1024:.1f}' for n in sizes)} MB (the bundled set {bundled / 1024:.1f} MB): "
         f"{per_photo:.0f} bytes a photograph (goal <= 200)")


def large():
    folder = large_photos()
    size = (3840, 2160)
    bundled = peak_with(None, size, 20, events=(("tick", 4),))
    with Xvfb(*size) as x:
        env, _ = cache_env()
        with Saver(PROGRAM, BIN, x.display, speed="2", args=["--pictures", folder], env={**env, "ZP_TRACE_COPY": "1"}) as s:
            # Two cycles at speed 2 (48 s each): the second's steps 1 and 3 come while the third
            # cycle decodes, asked for at the second's step 14.
            samples = sample_cpu([s.proc.pid, x.proc.pid], 58, lambda: s.proc.poll() is None)
            trace = s.trace()
            peak = status_kb(s.proc.pid, "VmHWM")
    line(f"folder  Qt/Xvfb 3840x2160 24-megapixel photographs: peak RSS over a cycle and a half {peak / 1024:.1f} MB, "
         f"the bundled set over steps 1 to 7 {bundled / 1024:.1f} MB: {(peak - bundled) / 1024:+.1f} MB "
         f"(goal <= +64 MB)")
    # The next cycle decodes from each cycle's arrival (the first: from the start) to its
    # being ready ("prepared"; the last one measured may still be decoding at the end).
    start = [t[0] for t in trace if t[1] == "start"][:1]
    cycles = [t[0] for t in trace if t[1] == "cycle"]
    ready = [t[0] for t in trace if t[1] == "prepared"] + [float("inf")] * 4
    decoding = list(zip(start, cycles[:1])) + list(zip(cycles, ready))
    for t in transitions(trace, samples):
        start, end = t.shown[0][0], t.shown[0][0] + t.span * 1e6
        overlaps = any(a < end and b > start for a, b in decoding)
        fps = len(t.shown) / t.span
        line(f"folder  Qt/Xvfb 3840x2160 {t.name:<34} {len(t.shown):3d} frames in {t.span * 1000:.0f} ms = "
             f"{fps:5.1f} fps {'while the next cycle decodes' if overlaps else '(no decoding meanwhile)'} "
             f"(goal >= 58)")


if __name__ == "__main__":
    try:
        startup()
        memory()
        large()
    finally:
        shutil.rmtree(WORK, ignore_errors=True)
