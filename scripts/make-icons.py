#!/usr/bin/env python3
"""Draws the connector's icon from one list of shapes: the scalable SVG, the PNG sizes and the
Windows .ico (PNG images inside) all come from the same geometry, so every platform shows the same
picture. Run it after changing a shape; its outputs are committed under data/icons/."""
import os
import struct
import sys
import zlib

# Shapes on a 256-unit square, drawn in order: (left, top, right, bottom, corner radius, colour).
SHAPES = [
    (8, 8, 248, 248, 44, (0x1D, 0x5F, 0xA6)),    # tile
    (44, 56, 212, 176, 12, (0xFF, 0xFF, 0xFF)),  # monitor
    (58, 70, 198, 162, 4, (0x3A, 0x8E, 0xDB)),   # screen
    (116, 176, 140, 200, 0, (0xFF, 0xFF, 0xFF)),  # neck
    (80, 198, 176, 214, 7, (0xFF, 0xFF, 0xFF)),   # foot
    (98, 92, 158, 140, 0, None),                  # arrow, drawn below
]
ARROW = [(92, 104), (138, 104), (138, 90), (166, 116), (138, 142), (138, 128), (92, 128)]
ARROW_COLOUR = (0xFF, 0xFF, 0xFF)


def in_rounded(x, y, l, t, r, b, rad):
    if not (l <= x < r and t <= y < b):
        return False
    cx = min(max(x, l + rad), r - rad)
    cy = min(max(y, t + rad), b - rad)
    return (x - cx) ** 2 + (y - cy) ** 2 <= rad * rad


def in_polygon(x, y, pts):
    inside = False
    j = len(pts) - 1
    for i, (xi, yi) in enumerate(pts):
        xj, yj = pts[j]
        if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
            inside = not inside
        j = i
    return inside


def colour_at(x, y):
    found = None
    for l, t, r, b, rad, col in SHAPES:
        if col is None:
            if in_polygon(x, y, ARROW):
                found = ARROW_COLOUR
        elif in_rounded(x, y, l, t, r, b, rad):
            found = col
    return found


def render(size, samples=4):
    rows = []
    scale = 256.0 / size
    for py in range(size):
        row = bytearray([0])
        for px in range(size):
            acc = [0, 0, 0, 0]
            for sy in range(samples):
                for sx in range(samples):
                    c = colour_at((px + (sx + 0.5) / samples) * scale, (py + (sy + 0.5) / samples) * scale)
                    if c:
                        acc[0] += c[0]; acc[1] += c[1]; acc[2] += c[2]; acc[3] += 255
            n = samples * samples
            a = acc[3] // n
            if a:
                row += bytes([acc[0] * 255 // acc[3], acc[1] * 255 // acc[3], acc[2] * 255 // acc[3], a])
            else:
                row += b"\0\0\0\0"
        rows.append(bytes(row))
    return rows


def png(size):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    raw = b"".join(render(size))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def ico(images):
    head = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    entries, blobs = b"", b""
    for size, data in images:
        dim = 0 if size >= 256 else size
        entries += struct.pack("<BBBBHHII", dim, dim, 0, 0, 1, 32, len(data), offset)
        blobs += data
        offset += len(data)
    return head + entries + blobs


def svg():
    hexc = lambda c: "#%02x%02x%02x" % c
    parts = ['<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256" viewBox="0 0 256 256">']
    for l, t, r, b, rad, col in SHAPES:
        if col is None:
            pts = " ".join("%d,%d" % p for p in ARROW)
            parts.append('  <polygon points="%s" fill="%s"/>' % (pts, hexc(ARROW_COLOUR)))
        else:
            parts.append('  <rect x="%d" y="%d" width="%d" height="%d" rx="%d" fill="%s"/>' % (l, t, r - l, b - t, rad, hexc(col)))
    parts.append("</svg>")
    return "\n".join(parts) + "\n"


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "data", "icons")
    os.makedirs(out, exist_ok=True)
    name = os.path.join(out, "brannoway-connector")
    with open(name + ".svg", "w") as f:
        f.write(svg())
    pngs = {s: png(s) for s in (16, 32, 48, 256)}
    with open(name + "-48.png", "wb") as f:
        f.write(pngs[48])
    # The Linux window's built-in icon as plain RGBA rows: decoding a PNG there would load every
    # image-format plug-in of Qt before the first window.
    with open(name + "-48.rgba", "wb") as f:
        f.write(b"".join(row[1:] for row in render(48)))
    with open(name + ".ico", "wb") as f:
        f.write(ico(sorted(pngs.items())))


if __name__ == "__main__":
    main()
