"""What the Wine tests need beyond the shared picture writers (tests/harness/pictures.py):
a transparent pixel as the saver shows it, and the EXIF orientation of a JPEG."""
import struct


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
