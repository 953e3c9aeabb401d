#!/usr/bin/env python3
"""Paints the GUI's control pictures compiled into the program.

  resources/images/knob.png            image 174: a round knob with a marker
                                       dot, 128 x 128
  resources/images/button_white.png    image 227: a glossy white button face,
                                       256 x 64; button_white_down.png (243)
                                       the same face pressed
  resources/images/tile_dark.png       images 228, 229, 230: dark, mid and
  resources/images/tile_mid.png        light grey rounded tiles, 210 x 140;
  resources/images/tile_light.png      tile_*_down.png (244, 245, 246) their
                                       pressed faces, 212 x 143

The GUI loads them with black as the colour key: everything outside a shape
is pure black, and no pixel inside one is. Edges are hard (a pixel belongs to
the shape when its centre does) so that no dark fringe is left where the key
is cut out. Only the Python standard library is used.

  python3 tools/gui_art/make_gui_art.py resources/images
"""
import math
import os
import struct
import sys
import zlib

KEY = (0, 0, 0)
# The darkest colour a shape may use: one step above the key.
FLOOR = 8


def clamp8(v):
    return max(FLOOR, min(255, int(round(v))))


def png(width, height, pixels):
    raw = bytearray()
    for y in range(height):
        raw.append(0)
        for x in range(width):
            raw.extend(pixels[y * width + x])

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    # Pixels of three values are RGB, of four RGBA.
    colour_type = 6 if pixels and len(pixels[0]) == 4 else 2
    header = struct.pack(">IIBBBBB", width, height, 8, colour_type, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(raw), 9)) +
            chunk(b"IEND", b""))


def rounded_box_distance(x, y, w, h, r):
    """Signed distance from a pixel centre to a rounded rectangle filling w x h."""
    qx = abs(x - w / 2.0) - (w / 2.0 - r)
    qy = abs(y - h / 2.0) - (h / 2.0 - r)
    outside = math.hypot(max(qx, 0.0), max(qy, 0.0))
    return outside + min(max(qx, qy), 0.0) - r


def paint(width, height, shade):
    """shade(x, y) gives an (r, g, b) tuple or None for the key."""
    pixels = []
    for y in range(height):
        for x in range(width):
            c = shade(x + 0.5, y + 0.5)
            pixels.append(KEY if c is None else tuple(clamp8(v) for v in c))
    return pixels


def knob():
    size = 128
    cx = cy = size / 2.0
    radius = 60.0
    # The dot sits near the rim at the top: value 0 points up.
    dot_x, dot_y, dot_r = cx, 18.0, 7.0

    def shade(x, y):
        d = math.hypot(x - cx, y - cy)
        if d > radius:
            return None
        if math.hypot(x - dot_x, y - dot_y) <= dot_r:
            return (30, 34, 48)
        # Light from the upper left over a brushed face, a darker rim.
        light = 0.5 + 0.5 * (-(x - cx) - (y - cy)) / (radius * 1.414)
        rim = max(0.0, (d - (radius - 6.0)) / 6.0)
        grooves = 6.0 * math.sin(d * 0.9)
        v = 150 + 80 * light + grooves - 70 * rim
        return (v, v, v + 6)

    return size, size, paint(size, size, shade)


def button(pressed):
    w, h, r = 256, 64, 22.0

    def shade(x, y):
        d = rounded_box_distance(x, y, w, h, r)
        if d > 0:
            return None
        t = y / h
        if pressed:
            # Pressed: the gloss moves down and the face darkens.
            v = 200 + 30 * t
        else:
            v = 255 - 35 * t if t > 0.5 else 255 - 8 * t
        edge = min(1.0, -d / 3.0)
        v = v * (0.6 + 0.4 * edge)
        return (v, v, v + (4 if v < 251 else 0))

    return w, h, paint(w, h, shade)


def tile(level, pressed):
    w, h = (212, 143) if pressed else (210, 140)
    r = 18.0

    def shade(x, y):
        d = rounded_box_distance(x, y, w, h, r)
        if d > 0:
            return None
        t = y / h
        # A raised tile is lit from above, a pressed one from below.
        slope = -28 if pressed else 28
        v = level + slope * (0.5 - t)
        bevel = min(1.0, -d / 5.0)
        v = v * (0.75 + 0.25 * bevel) + (0 if pressed else 30 * (1.0 - bevel))
        if pressed:
            v *= 0.85
        return (v, v, v)

    return w, h, paint(w, h, shade)


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    pictures = {
        "knob.png": knob(),
        "button_white.png": button(False),
        "button_white_down.png": button(True),
        "tile_dark.png": tile(70, False),
        "tile_mid.png": tile(128, False),
        "tile_light.png": tile(190, False),
        "tile_dark_down.png": tile(70, True),
        "tile_mid_down.png": tile(128, True),
        "tile_light_down.png": tile(190, True),
    }
    for name, (w, h, pixels) in pictures.items():
        with open(os.path.join(out, name), "wb") as f:
            f.write(png(w, h, pixels))
    return 0


if __name__ == "__main__":
    sys.exit(main())
