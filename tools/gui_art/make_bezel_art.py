#!/usr/bin/env python3
"""Paints the bezel picture behind the small instrument pages.

  resources/images/bezel.png   image 550: a dark grey square with rounded,
                               bevelled edges (light upper left, shadowed
                               lower right), 512 x 512, with alpha: the
                               corners outside the rounding are clear

The pages lay it over their whole window and draw their caption and controls
on it (the panel selection page first). Only the Python standard library is
used; the PNG writer is the one of make_gui_art.py.

  python3 tools/gui_art/make_bezel_art.py resources/images
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_gui_art import png, rounded_box_distance  # noqa: E402

SIZE = 512
RADIUS = 48.0
BEVEL = 14.0
FACE = (46, 48, 52)


def shade(x, y):
    d = rounded_box_distance(x + 0.5, y + 0.5, SIZE, SIZE, RADIUS)
    # A pixel wide edge of partial cover keeps the outline smooth.
    cover = max(0.0, min(1.0, 0.5 - d))
    if cover <= 0.0:
        return (0, 0, 0, 0)
    depth = -d
    r, g, b = FACE
    if depth < BEVEL:
        # Light from the upper left: the bevel brightens where the edge faces
        # up or left and darkens where it faces down or right.
        cx, cy = x - SIZE / 2.0, y - SIZE / 2.0
        facing = -(cx + cy) / (abs(cx) + abs(cy) + 1e-6)
        slope = 1.0 - depth / BEVEL
        gain = 1.0 + 1.1 * facing * slope
        r, g, b = (min(255, max(0, int(c * gain))) for c in (r, g, b))
    else:
        # A faint vertical sheen on the face.
        lift = int(10 * (1.0 - y / SIZE))
        r, g, b = r + lift, g + lift, b + lift
    return (r, g, b, int(round(255 * cover)))


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "resources/images"
    pixels = [shade(x, y) for y in range(SIZE) for x in range(SIZE)]
    with open(os.path.join(out, "bezel.png"), "wb") as f:
        f.write(png(SIZE, SIZE, pixels))


if __name__ == "__main__":
    main()
