"""Pictures the tests write and read: small files drawn pixel by pixel through Pillow, the
solid picture set the desktop tests tell apart on the screen, PNG files crafted chunk by
chunk where a picture must lie about itself, and the colours of a screenshot."""

import io
import os
import struct
import zlib

from PIL import Image


def drawn(width, height, pixel, mode="RGB"):
    """The image of width x height whose pixel (x, y) is pixel(x, y), a tuple of one value
    per channel of `mode`."""
    image = Image.new(mode, (width, height))
    image.putdata([pixel(x, y) for y in range(height) for x in range(width)])
    return image


def encoded(image, fmt, **options):
    out = io.BytesIO()
    image.save(out, fmt, **options)
    return out.getvalue()


def png(width, height, pixel, mode="RGB"):
    """A PNG: pixel(x, y) -> (r, g, b), or (r, g, b, a) with mode "RGBA"."""
    return encoded(drawn(width, height, pixel, mode), "PNG")


def bmp(width, height, pixel):
    """A 24-bit BMP (bottom-up rows): pixel(x, y) -> (r, g, b)."""
    return encoded(drawn(width, height, pixel), "BMP")


def jpeg(width, height, pixel, quality=95):
    """A baseline JPEG with full-resolution colour (no chroma subsampling), so that colours
    keep to their own pixels: pixel(x, y) -> (r, g, b)."""
    return encoded(drawn(width, height, pixel), "JPEG", quality=quality, subsampling=0)


def gif(width, height, *colours):
    """A looping animated GIF of solid frames, one a colour, in order."""
    frames = [Image.new("RGB", (width, height), c) for c in colours]
    return encoded(frames[0], "GIF", save_all=True, append_images=frames[1:], loop=0)


# ---- the solid set --------------------------------------------------------------------

# Solid pictures, one colour each, so a pixel tells which picture is on the screen.
COLOURS = {0: (255, 0, 0), 5: (0, 255, 0), 1: (0, 0, 255), 2: (255, 255, 0), 3: (0, 255, 255),
           4: (255, 0, 255), 6: (128, 128, 128)}
CENTRE_SIZE = (100, 80)   # pictures 0, 5 and 6
CELL_SIZE = (120, 90)     # pictures 1 to 4
MASK_SIZE = (250, 190)    # the block plus 5 pixels each way
MASK_EDGE = (255, 255, 255)
NAMES = [f"Z_Palto{n}.dat" for n in range(7)] + ["Z_PaltoM.dat"]


def write_pictures(directory, centre=None):
    """The eight picture files; `centre` may replace picture 0's colour function."""
    for n, colour in COLOURS.items():
        w, h = CENTRE_SIZE if n in (0, 5, 6) else CELL_SIZE
        fill = centre if (n == 0 and centre) else (lambda x, y, c=colour: c)
        with open(os.path.join(directory, f"Z_Palto{n}.dat"), "wb") as f:
            f.write(png(w, h, fill))
    mw, mh = MASK_SIZE

    def mask(x, y):
        return MASK_EDGE if x < 5 or y < 5 or x >= mw - 5 or y >= mh - 5 else (0, 0, 0)
    with open(os.path.join(directory, "Z_PaltoM.dat"), "wb") as f:
        f.write(png(mw, mh, mask))


def picture_set(directory, data, pad_to=0, names=NAMES):
    """Every picture file of `names` holding `data`; padded (sparsely) to `pad_to` bytes
    when asked."""
    for name in names:
        with open(os.path.join(directory, name), "wb") as f:
            f.write(data)
            if pad_to:
                f.truncate(pad_to)


# ---- crafted files --------------------------------------------------------------------

def png_chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)


def crafted_png(width, height, depth, colour_type, idat):
    """A PNG whose header says what it is told and whose one data chunk is `idat`."""
    return (b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, depth, colour_type,
                                                                   0, 0, 0))
            + png_chunk(b"IDAT", idat) + png_chunk(b"IEND", b""))


def black_png(width, height, depth=8):
    """A black RGB PNG with `depth` bits a channel, compressed as far as zlib goes row by
    row: a large picture in a small file, written without the picture in memory."""
    row = b"\0" + bytes(width * 3 * depth // 8)
    packer = zlib.compressobj(9)
    body = b"".join(packer.compress(row) for _ in range(height)) + packer.flush()
    return crafted_png(width, height, depth, 2, body)


# ---- screenshots ----------------------------------------------------------------------

def colours(image, x, y, w, h):
    """The set of (r, g, b) colours in a rectangle of a Pillow image."""
    if w <= 0 or h <= 0:
        return set()
    found = image.crop((x, y, x + w, y + h)).getcolors(w * h)
    return {c[:3] for _, c in found}


def rows(image):
    """An image's pixels as a list of rows of (r, g, b)."""
    data = list(image.getdata())
    w = image.width
    return [[c[:3] for c in data[r * w:(r + 1) * w]] for r in range(image.height)]


class Shot:
    """A screenshot (a Pillow image): its pixels and colours."""

    def __init__(self, image):
        self.image = image.convert("RGB")
        self.width, self.height = image.size
        self._pixels = self.image.load()

    def pixel(self, x, y):
        return self._pixels[x, y]

    def colours(self, x, y, w, h):
        return colours(self.image, x, y, w, h)

    def colours_outside(self, x, y, w, h):
        """Every colour of the shot but the rectangle's."""
        right, bottom = x + w, y + h
        return (self.colours(0, 0, self.width, y) | self.colours(0, bottom, self.width, self.height - bottom)
                | self.colours(0, y, x, h) | self.colours(right, y, self.width - right, h))


# Each photograph one colour, so where it lies on the screen can be read back; landscape
# ones 3:2, portrait ones 2:3, in every format the desktop reads, some large.
LANDSCAPE = [(200, 40, 40), (40, 200, 40), (40, 40, 200), (200, 200, 40), (40, 200, 200)]
PORTRAIT = [(200, 40, 200), (120, 120, 220), (220, 120, 60)]


def write_photo_folder(folder):
    """A folder of photographs as a user's library holds them, with what else it holds."""
    files = []
    for n, colour in enumerate(LANDSCAPE):
        size = (3000, 2000) if n % 2 else (600, 400)
        files.append((f"{2020 + n % 3}/trip{n % 2}/landscape{n}.{['jpg', 'png', 'bmp', 'gif', 'webp'][n]}",
                      Image.new("RGB", size, colour), ["JPEG", "PNG", "BMP", "GIF", "WEBP"][n]))
    for n, colour in enumerate(PORTRAIT):
        files.append((f"portraits/p{n}.jpg", Image.new("RGB", (400, 600), colour), "JPEG"))
    for name, image, fmt in files:
        path = os.path.join(folder, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        image.save(path, fmt, **({"quality": 95, "subsampling": 0} if fmt == "JPEG" else {}))
    # What a photo library also holds: never shown.
    with open(os.path.join(folder, "notes.txt"), "w") as f:
        f.write("not a picture\n")
    with open(os.path.join(folder, files[0][0]), "rb") as whole, open(os.path.join(folder, "2020", "cut.jpg"), "wb") as f:
        f.write(whole.read()[:300])
    os.makedirs(os.path.join(folder, ".thumbnails"))
    Image.new("RGB", (60, 40), (255, 255, 255)).save(os.path.join(folder, ".thumbnails", "t.png"))
