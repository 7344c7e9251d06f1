#!/usr/bin/env python3
"""Draws the programs' icon APPMARK: a closed archive box with a zip running down
its front. Writes a Windows .ico with 16, 32 and 48 pixel images (32-bit colour
with alpha), or one PNG of a given size for desktops that take PNG icons.

    make_appmark.py appmark.ico
    make_appmark.py --png 48 appmark-48.png
"""
import struct
import sys
import zlib

SIZES = (16, 32, 48)
SAMPLES = 4  # per axis: edges are smoothed by averaging 16 samples per pixel

BOX = (38, 110, 146)      # the box: a deep teal
LID = (26, 80, 108)       # the lid band across the top
TEETH = (236, 200, 84)    # the zip's teeth: brass
PULL = (250, 236, 180)    # the pull tab


def inside_rounded(x, y, left, top, right, bottom, radius):
    """True when (x, y) lies in the rectangle with rounded corners."""
    if x < left or x > right or y < top or y > bottom:
        return False
    cx = min(max(x, left + radius), right - radius)
    cy = min(max(y, top + radius), bottom - radius)
    return (x - cx) ** 2 + (y - cy) ** 2 <= radius ** 2


def colour_at(u, v):
    """The colour (r, g, b) at a point of the unit square, or None outside the mark."""
    if not inside_rounded(u, v, 0.06, 0.10, 0.94, 0.94, 0.12):
        return None
    # the pull tab hangs from the lid
    if inside_rounded(u, v, 0.40, 0.26, 0.60, 0.44, 0.05):
        return PULL
    if v < 0.28:
        return LID
    # teeth alternate left and right of the middle, one every 0.08
    if 0.42 <= u <= 0.58 and v <= 0.88:
        row = int((v - 0.28) / 0.08)
        left_tooth = row % 2 == 0
        if (left_tooth and u < 0.5) or (not left_tooth and u >= 0.5):
            return TEETH
    return BOX


def render(size):
    """Rows of (r, g, b, a) pixels, top row first."""
    rows = []
    for y in range(size):
        row = []
        for x in range(size):
            r = g = b = a = 0
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    c = colour_at((x + (sx + 0.5) / SAMPLES) / size, (y + (sy + 0.5) / SAMPLES) / size)
                    if c is not None:
                        r, g, b, a = r + c[0], g + c[1], b + c[2], a + 1
            n = SAMPLES * SAMPLES
            row.append((r // a, g // a, b // a, 255 * a // n) if a else (0, 0, 0, 0))
        rows.append(row)
    return rows


def ico_image(size):
    """One icon image: BITMAPINFOHEADER, BGRA rows bottom-up, then the AND mask."""
    rows = render(size)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    pixels = b"".join(bytes((b, g, r, a)) for row in reversed(rows) for (r, g, b, a) in row)
    stride = (size + 31) // 32 * 4  # mask rows are padded to 32 bits
    mask = b""
    for row in reversed(rows):
        bits = bytearray(stride)
        for x, (_, _, _, a) in enumerate(row):
            if a == 0:
                bits[x // 8] |= 0x80 >> (x % 8)  # transparent
        mask += bytes(bits)
    return header + pixels + mask


def write_ico(path):
    images = [ico_image(size) for size in SIZES]
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, image in zip(SIZES, images):
        out += struct.pack("<BBBBHHII", size, size, 0, 0, 1, 32, len(image), offset)
        offset += len(image)
    with open(path, "wb") as f:
        f.write(out + b"".join(images))


def write_png(size, path):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    raw = b"".join(b"\0" + b"".join(bytes(p) for p in row) for row in render(size))
    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


def main(args):
    if len(args) == 1:
        write_ico(args[0])
    elif len(args) == 3 and args[0] == "--png":
        write_png(int(args[1]), args[2])
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main(sys.argv[1:])
