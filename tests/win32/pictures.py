"""Tiny test pictures, written by the tests themselves: PNG (with alpha) and BMP."""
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
