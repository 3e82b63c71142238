"""Tiny test pictures, written by the tests themselves: PNG (with alpha) and BMP, and the
EXIF orientation of a JPEG."""
import struct
import zlib


def png(width, height, pixel):
    """pixel(x, y) -> (r, g, b, a)."""
    rows = b''.join(b'\0' + b''.join(bytes(pixel(x, y)) for x in range(width)) for y in range(height))

    def chunk(kind, data):
        return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data))

    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', width, height, 8, 6, 0, 0, 0)) +
            chunk(b'IDAT', zlib.compress(rows)) + chunk(b'IEND', b''))


def bmp(width, height, pixel):
    """pixel(x, y) -> (r, g, b); 24-bit, bottom-up rows padded to 4 bytes."""
    pad = (4 - width * 3 % 4) % 4
    rows = b''.join(b''.join(bytes(pixel(x, y)[::-1]) for x in range(width)) + bytes(pad)
                    for y in reversed(range(height)))
    header = struct.pack('<IiiHHIIiiII', 40, width, height, 1, 24, 0, len(rows), 2835, 2835, 0, 0)
    return b'BM' + struct.pack('<IHHI', 14 + 40 + len(rows), 0, 0, 54) + header + rows


def flattened(rgba):
    """What the saver shows for a pixel: its colour over black, opaque."""
    r, g, b, a = rgba
    return tuple((c * a + 127) // 255 for c in (r, g, b))


def with_orientation(jpeg, orientation):
    """The JPEG with an EXIF block right after its start that holds only the orientation
    (1 to 8), big-endian as cameras write it."""
    ifd = struct.pack('>H', 1) + struct.pack('>HHIHH', 0x0112, 3, 1, orientation, 0) + struct.pack('>I', 0)
    exif = b'Exif\0\0' + b'MM\0*' + struct.pack('>I', 8) + ifd
    return jpeg[:2] + b'\xff\xe1' + struct.pack('>H', len(exif) + 2) + exif + jpeg[2:]


def turned(grid, orientation):
    """A picture given as rows of cells, as a viewer shows it for an EXIF orientation: 2
    mirrors it, 3 turns it upside down, 4 flips it, 6 turns it a quarter right, 8 a quarter
    left; 5 and 7 are 6 and 8 mirrored."""
    def mirror(g):
        return [list(reversed(r)) for r in g]

    def right(g):  # a quarter turn clockwise
        return [list(r) for r in zip(*reversed(g))]
    steps = {1: [], 2: [mirror], 3: [right, right], 4: [right, right, mirror], 5: [mirror, right, right, right],
             6: [right], 7: [mirror, right], 8: [right, right, right]}[orientation]
    for step in steps:
        grid = step(grid)
    return grid
