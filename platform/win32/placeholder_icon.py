#!/usr/bin/python3
"""Writes a stand-in program icon (32x32, 4 bits, the standard 16 colours) until the
project's icon generator is built next to the host tools."""
import math
import struct
import sys

PALETTE = [(0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128), (0, 128, 128),
           (192, 192, 192), (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0), (0, 0, 255),
           (255, 0, 255), (0, 255, 255), (255, 255, 255)]


def colour(x, y):
    dx, dy = x - 15.5, y - 15.5
    r, a = math.hypot(dx, dy), math.atan2(dy, dx)
    if r < 15 and abs(((r - 2.2 * a) % (2 * math.pi * 1.1)) - 3.4) < 1.1:
        return 7  # light grey spiral
    return [0, 0, 0, 4, 0, 2, 0, 3, 0, 8][(x * 7 + y * 13) % 37 % 10] if (x * y) % 5 == 0 else 0


def main(out):
    header = struct.pack('<IiiHHIIiiII', 40, 32, 64, 1, 4, 0, 512 + 128, 0, 0, 16, 0)
    palette = b''.join(struct.pack('BBBB', b, g, r, 0) for r, g, b in PALETTE)
    xor = bytearray()
    for y in reversed(range(32)):  # bottom-up rows
        for x in range(0, 32, 2):
            xor.append(colour(x, y) << 4 | colour(x + 1, y))
    mask = bytes(128)  # every pixel opaque
    image = header + palette + bytes(xor) + mask
    assert len(image) == 744
    directory = struct.pack('<HHH', 0, 1, 1) + struct.pack('<BBBBHHII', 32, 32, 16, 0, 1, 4, len(image), 22)
    with open(out, 'wb') as f:
        f.write(directory + image)


if __name__ == '__main__':
    main(sys.argv[1])
