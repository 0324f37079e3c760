#!/usr/bin/env python3
"""Draws the programs' icon, a white wind vane on a blue disc, and writes it
as ventrelle.ico in the sizes Explorer picks for its views. Each image is a
PNG, which Windows reads in icons since Vista and which keeps the programs
small. Run it again after changing the drawing and commit both."""

import math
import struct
import sys
import zlib

SUPERSAMPLING = 4
BLUE = (30, 111, 184)
WHITE = (255, 255, 255)


def distance_to_segment(px, py, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)))
    return math.hypot(px - (ax + t * dx), py - (ay + t * dy))


def inside_triangle(px, py, a, b, c):
    def side(p, q, r):
        return (p[0] - r[0]) * (q[1] - r[1]) - (q[0] - r[0]) * (p[1] - r[1])

    d1, d2, d3 = side((px, py), a, b), side((px, py), b, c), side((px, py), c, a)
    negative = d1 < 0 or d2 < 0 or d3 < 0
    positive = d1 > 0 or d2 > 0 or d3 > 0
    return not (negative and positive)


def colour_at(x, y):
    """RGBA of the unit square's point (x, y), y downwards."""
    if math.hypot(x - 0.5, y - 0.5) > 0.47:
        return None
    # The vane's shaft from south-west to north-east, its arrow head at the
    # north-east end, its tail two feathers.
    if distance_to_segment(x, y, 0.27, 0.73, 0.66, 0.34) < 0.045:
        return WHITE
    if inside_triangle(x, y, (0.78, 0.22), (0.56, 0.30), (0.70, 0.44)):
        return WHITE
    for offset in (0.0, 0.09):
        if distance_to_segment(x, y, 0.27 + offset, 0.73 - offset,
                               0.20 + offset, 0.57 - offset) < 0.035:
            return WHITE
    return BLUE


def pixels(size):
    """Rows of (r, g, b, a) from the top, each pixel averaged over samples."""
    rows = []
    n = SUPERSAMPLING
    for row in range(size):
        line = []
        for column in range(size):
            r = g = b = a = 0
            for i in range(n):
                for j in range(n):
                    colour = colour_at((column + (j + 0.5) / n) / size,
                                       (row + (i + 0.5) / n) / size)
                    if colour:
                        r, g, b, a = r + colour[0], g + colour[1], b + colour[2], a + 1
            if a:
                line.append((r // a, g // a, b // a, 255 * a // (n * n)))
            else:
                line.append((0, 0, 0, 0))
        rows.append(line)
    return rows


def png(size):
    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data
                + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))

    raw = b"".join(b"\0" + bytes(v for pixel in line for v in pixel) for line in pixels(size))
    return (b"\x89PNG\r\n\x1a\n"
            + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def icon(sizes):
    images = [png(size) for size in sizes]
    directory = struct.pack("<HHH", 0, 1, len(images))
    offset = len(directory) + 16 * len(images)
    for size, image in zip(sizes, images):
        directory += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32,
                                 len(image), offset)
        offset += len(image)
    return directory + b"".join(images)


if __name__ == "__main__":
    target = sys.argv[1] if len(sys.argv) > 1 else "ventrelle.ico"
    with open(target, "wb") as out:
        out.write(icon([16, 24, 32, 48, 256]))
