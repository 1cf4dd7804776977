#!/usr/bin/env python3
"""Writes the interface's small textures as PNG files into assets/textures/.

The shop buttons' rounded backgrounds (green while a purchase is possible, grey while it is not)
and the coin icon are drawn here, so the repository carries the recipe with the files and they
can be tuned and written again: ./tools/make_textures.py [output folder]. The output is the same
bit for bit on every run.
"""
import math
import os
import struct
import sys
import zlib


def write_png(path, width, height, pixels):
    """pixels: rows of (r, g, b, a) tuples, 8 bits each."""
    raw = bytearray()
    for row in pixels:
        raw.append(0)  # no filter
        for r, g, b, a in row:
            raw += bytes((r, g, b, a))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", header))
        f.write(chunk(b"IDAT", zlib.compress(bytes(raw), 9)))
        f.write(chunk(b"IEND", b""))


def mix(a, b, t):
    return tuple(int(round(x + (y - x) * t)) for x, y in zip(a, b))


def coverage_rounded(x, y, size, radius):
    """How much of pixel (x, y) lies inside a square of the given size with rounded corners."""
    samples = 4
    inside = 0
    for sy in range(samples):
        for sx in range(samples):
            px = x + (sx + 0.5) / samples
            py = y + (sy + 0.5) / samples
            cx = min(max(px, radius), size - radius)
            cy = min(max(py, radius), size - radius)
            if (px - cx) ** 2 + (py - cy) ** 2 <= radius * radius:
                inside += 1
    return inside / (samples * samples)


def button(top, bottom, highlight, shadow, size=96, radius=12, band=12):
    """A rounded plate lit from above: a bright top edge, a vertical fall, a darker base band."""
    rows = []
    for y in range(size):
        row = []
        for x in range(size):
            cover = coverage_rounded(x, y, size, radius)
            if y < 4:
                colour = highlight
            elif y >= size - band:
                colour = shadow
            else:
                colour = mix(top, bottom, (y - 4) / (size - band - 5))
            row.append(colour + (int(round(255 * cover)),))
        rows.append(row)
    return rows


def coin(size=64):
    """A gold disc with a darker rim, an inner ring and a soft highlight towards the upper left."""
    centre = size / 2
    outer = size / 2 - 2
    rim = outer - 4
    ring = rim - 5
    rows = []
    for y in range(size):
        row = []
        for x in range(size):
            samples = 4
            hits = 0
            for sy in range(samples):
                for sx in range(samples):
                    dx = x + (sx + 0.5) / samples - centre
                    dy = y + (sy + 0.5) / samples - centre
                    if dx * dx + dy * dy <= outer * outer:
                        hits += 1
            dx = x + 0.5 - centre
            dy = y + 0.5 - centre
            d = math.hypot(dx, dy)
            if d > rim:
                colour = (214, 128, 16)
            elif abs(d - ring) < 1.2:
                colour = (232, 160, 28)
            else:
                light = max(0.0, 1.0 - math.hypot(dx + size * 0.15, dy + size * 0.15) / (size * 0.55))
                colour = mix((250, 184, 40), (255, 226, 120), light)
            row.append(colour + (int(round(255 * hits / (samples * samples))),))
        rows.append(row)
    return rows


def hand(width=96, height=128):
    """A pointing hand, index finger up, in a light skin tone with a dark outline: the
    "hold and drag" hint of the first levels."""

    def capsule(px, py, x0, y0, x1, y1, r):
        # distance from the segment (x0, y0)-(x1, y1), less the radius
        vx, vy = x1 - x0, y1 - y0
        t = max(0.0, min(1.0, ((px - x0) * vx + (py - y0) * vy) / max(vx * vx + vy * vy, 1e-9)))
        return math.hypot(px - x0 - vx * t, py - y0 - vy * t) - r

    def shape(px, py):
        parts = [
            capsule(px, py, 49, 16, 49, 70, 10),   # index finger
            capsule(px, py, 66, 58, 66, 78, 9),    # middle finger, folded
            capsule(px, py, 80, 64, 80, 82, 8),    # ring finger, folded
            capsule(px, py, 30, 78, 20, 94, 9),    # thumb
            capsule(px, py, 46, 88, 70, 100, 24),  # palm
        ]
        return min(parts)

    skin, outline = (255, 222, 186), (48, 44, 56)
    rows = []
    samples = 3
    for y in range(height):
        row = []
        for x in range(width):
            fill = edge = 0
            for sy in range(samples):
                for sx in range(samples):
                    d = shape(x + (sx + 0.5) / samples, y + (sy + 0.5) / samples)
                    if d <= 0:
                        fill += 1
                    elif d <= 3.5:
                        edge += 1
            n = samples * samples
            cover = (fill + edge) / n
            colour = mix(outline, skin, fill / max(fill + edge, 1)) if cover > 0 else (0, 0, 0)
            row.append(colour + (int(round(255 * cover)),))
        rows.append(row)
    return rows


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "assets", "textures")
    os.makedirs(out, exist_ok=True)
    write_png(os.path.join(out, "UpgradeEnable.png"), 96, 96,
              button((107, 229, 114), (57, 180, 78), (178, 255, 178), (31, 117, 46)))
    write_png(os.path.join(out, "UpgradeDisable.png"), 96, 96,
              button((158, 160, 168), (133, 136, 143), (184, 186, 194), (97, 99, 107)))
    write_png(os.path.join(out, "Coin.png"), 64, 64, coin())
    write_png(os.path.join(out, "Hand.png"), 96, 128, hand())


if __name__ == "__main__":
    main()
