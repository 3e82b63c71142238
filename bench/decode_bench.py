#!/usr/bin/python3
"""Decoding a photograph to its slot, beside vipsthumbnail in the same run.

A 24-megapixel photograph-like JPEG (gradients, grain at several scales, hard edges, fine
lines) is made here with Pillow; the saver's decoder (zp-bench-decode) and vipsthumbnail
each bring it to a 1920 x 1080 screen's centre slot (864 x 540, whole) and to a cell
(648 x 486, filled about the centre). Time: the median of several runs of each program,
and the cost of one more picture within a run (9 pictures against 1), so that neither
program's start counts. Quality: PSNR of each against Pillow's Lanczos filter over the
whole decoded picture.

    bench/decode_bench.py BIN_DIR [WORK_DIR]
"""
import math
import os
import random
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

from PIL import Image, ImageChops, ImageDraw, ImageFilter, ImageStat

W, H = 6000, 4000
SLOTS = [("centre slot", 864, 540, "whole"), ("cell", 648, 486, "fill")]
RUNS = 7
MORE = 9  # pictures in the longer run


def photograph(path):
    """Something with a photograph's kinds of detail, not flat colour."""
    rng = random.Random(18)
    base = Image.merge("RGB", [
        Image.linear_gradient("L").rotate(angle, resample=Image.BICUBIC).resize((W, H), Image.BICUBIC)
        for angle in (0, 70, 200)])
    light = Image.radial_gradient("L").resize((W, H), Image.BICUBIC)
    base = Image.composite(base, Image.new("RGB", (W, H), (30, 20, 10)), ImageChops.invert(light))
    draw = ImageDraw.Draw(base)
    for _ in range(400):  # objects with hard edges
        x, y = rng.randrange(W), rng.randrange(H)
        r = rng.randrange(20, 500)
        colour = tuple(rng.randrange(256) for _ in range(3))
        shape = rng.randrange(3)
        if shape == 0:
            draw.ellipse((x - r, y - r // 2, x + r, y + r // 2), fill=colour)
        elif shape == 1:
            draw.polygon([(x + rng.randrange(-r, r), y + rng.randrange(-r, r)) for _ in range(5)], fill=colour)
        else:
            draw.line((x, y, x + rng.randrange(-r, r) * 3, y + rng.randrange(-r, r) * 3), fill=colour,
                      width=rng.randrange(1, 6))
    for i in range(0, 900, 3):  # fine lines, the detail that aliases when scaled badly
        draw.line((3000 + i, 200, 3000 + i + 400, 1400), fill=(250, 250, 240), width=1)
    base = base.filter(ImageFilter.GaussianBlur(0.7))  # a lens is never perfectly sharp
    grain = Image.merge("RGB", [Image.effect_noise((W // 4, H // 4), 60).resize((W, H), Image.BICUBIC)
                                for _ in range(3)])
    base = Image.blend(base, grain, 0.18)
    fine = Image.merge("RGB", [Image.effect_noise((W, H), 30) for _ in range(3)])
    base = Image.blend(base, fine, 0.08)
    base.save(path, quality=90)


def timed(command, env=None):
    start = time.perf_counter()
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL, env=env)
    return (time.perf_counter() - start) * 1000


def psnr(a, b):
    assert a.size == b.size, (a.size, b.size)
    squares = sum(ImageStat.Stat(ImageChops.difference(a.convert("RGB"), b.convert("RGB"))).sum2)
    mse = squares / (3 * a.size[0] * a.size[1])
    return float("inf") if mse == 0 else 10 * math.log10(255 * 255 / mse)


def reference(photo, w, h, fit):
    if fit == "whole":
        scale = min(w / photo.width, h / photo.height)
        return photo.resize((round(photo.width * scale), round(photo.height * scale)), Image.LANCZOS)
    aspect = w / h
    cw = min(photo.width, photo.height * aspect)
    ch = cw / aspect
    box = ((photo.width - cw) / 2, (photo.height - ch) / 2, (photo.width + cw) / 2, (photo.height + ch) / 2)
    return photo.resize((w, h), Image.LANCZOS, box=box)


def main():
    bin_dir = sys.argv[1]
    work = os.path.abspath(tempfile.mkdtemp(prefix="zp-decode-bench-", dir=sys.argv[2] if len(sys.argv) > 2 else None))
    try:
        ours = os.path.join(bin_dir, "zp-bench-decode")
        photo_path = os.path.join(work, "photo.jpg")
        photograph(photo_path)
        copies = []
        for i in range(MORE):
            copy = os.path.join(work, f"copy{i}.jpg")
            shutil.copyfile(photo_path, copy)
            copies.append(copy)
        photo = Image.open(photo_path)
        photo.load()
        print(f"decode to the slot: a {W} x {H} JPEG of {os.path.getsize(photo_path) / 1e6:.1f} MB "
              f"(quality 90), 1920 x 1080 screen; median of {RUNS} runs")
        single = dict(os.environ, VIPS_CONCURRENCY="1")
        for name, w, h, fit in SLOTS:
            size = f"{w}x{h}"
            vips = ["vipsthumbnail", "-s", size] + (["-m", "centre"] if fit == "fill" else [])
            ours_cmd = [ours, photo_path, size, fit]
            # Round after round, each program in turn, so that a load on the machine falls on both.
            times = {key: [] for key in ("ours", "ours more", "ours full", "v1", "v1 more", "vd", "vd more")}
            for _ in range(RUNS):
                times["ours"].append(timed(ours_cmd + ["1"]))
                times["v1"].append(timed(vips + [photo_path, "-o", "%s-vips.v"], single))
                times["vd"].append(timed(vips + [photo_path, "-o", "%s-vips.v"]))
                times["ours more"].append(timed(ours_cmd + [str(MORE)]))
                times["v1 more"].append(timed(vips + copies + ["-o", "%s-vips.v"], single))
                times["vd more"].append(timed(vips + copies + ["-o", "%s-vips.v"]))
                times["ours full"].append(timed(ours_cmd + ["1", "--full"]))
            t = {key: statistics.median(values) for key, values in times.items()}
            ours_one, ours_more, ours_full = t["ours"], t["ours more"], t["ours full"]
            figures = {"1 thread": (t["v1"], (t["v1 more"] - t["v1"]) / (MORE - 1)),
                       "its default threads": (t["vd"], (t["vd more"] - t["vd"]) / (MORE - 1))}
            ours_each = (ours_more - ours_one) / (MORE - 1)
            subprocess.run(ours_cmd + ["1", os.path.join(work, "ours.ppm")], check=True, stdout=subprocess.DEVNULL)
            subprocess.run(vips + [photo_path, "-o", os.path.join(work, "vips.png")], check=True, env=single)
            ref = reference(photo, w, h, fit)
            ours_img, vips_img = Image.open(os.path.join(work, "ours.ppm")), Image.open(os.path.join(work, "vips.png"))
            q_ours, q_vips = psnr(ours_img, ref), psnr(vips_img, ref)
            v1_one, v1_each = figures["1 thread"]
            vd_one, vd_each = figures["its default threads"]
            print(f"  {name} {size} {fit} -> {ours_img.size[0]} x {ours_img.size[1]}:")
            print(f"    saver          {ours_one:6.0f} ms a run, {ours_each:5.0f} ms a picture more "
                  f"(decoded at full size first: {ours_full:.0f} ms a run)")
            print(f"    vipsthumbnail  {v1_one:6.0f} ms a run, {v1_each:5.0f} ms a picture more (1 thread); "
                  f"{vd_one:.0f} / {vd_each:.0f} ms on its default threads")
            print(f"    ratio          {ours_one / v1_one:.2f} a run, {ours_each / v1_each:.2f} a picture "
                  f"(goal <= 1.2; against its default threads {ours_one / vd_one:.2f} / {ours_each / vd_each:.2f})")
            print(f"    PSNR against Pillow's Lanczos: saver {q_ours:.2f} dB, vipsthumbnail {q_vips:.2f} dB "
                  f"(difference {q_ours - q_vips:+.2f} dB, goal >= -1)")
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
