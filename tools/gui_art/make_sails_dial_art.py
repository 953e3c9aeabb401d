#!/usr/bin/env python3
"""Paints the dial under the sails panel's wind and sail arrows.

  resources/images/sails_dial.png   image 467: 200 x 200 with alpha; a hull
                                    outline with the bow up in the middle,
                                    a ring of ticks every 10 degrees off the
                                    bow (longer every 30), the labels 30, 60,
                                    90 and 120 on each side, and a red arc on
                                    the port (left) side and a green one to
                                    starboard

The arrows start at the picture's centre, so the hull is drawn round it.
The digits are the 5 x 7 cell font of make_tape_art.py. Only the Python
standard library is used.

  python3 tools/gui_art/make_sails_dial_art.py resources/images
"""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_tape_art import GLYPHS, png  # noqa: E402

SIZE = 200
CENTRE = SIZE / 2.0
RING = 86.0          # radius of the tick ring, pixels
ARC = 78.0           # radius of the coloured arcs
ARC_WIDTH = 5.0
LABEL_RADIUS = 66.0
CLEAR = (0, 0, 0, 0)
WHITE = (235, 235, 235, 255)
HULL = (200, 200, 205, 255)
RED = (220, 40, 40, 255)
GREEN = (40, 200, 60, 255)


class canvas:
    def __init__(self, size=SIZE, background=CLEAR):
        self.size = size
        self.pixels = [background] * (size * size)

    def put(self, x, y, colour):
        if 0 <= x < self.size and 0 <= y < self.size:
            self.pixels[int(y) * self.size + int(x)] = colour

    def line(self, x0, y0, x1, y1, colour, width=1.0):
        steps = int(max(abs(x1 - x0), abs(y1 - y0)) * 2) + 1
        r = width / 2.0
        for i in range(steps + 1):
            t = i / steps
            x, y = x0 + (x1 - x0) * t, y0 + (y1 - y0) * t
            for dy in range(int(-r), int(r) + 1):
                for dx in range(int(-r), int(r) + 1):
                    if dx * dx + dy * dy <= r * r + 0.25:
                        self.put(round(x + dx), round(y + dy), colour)

    def text(self, cx, cy, label, colour):
        w = len(label) * 6 - 1
        x0, y0 = int(round(cx - w / 2.0)), int(round(cy - 3.5))
        for i, ch in enumerate(label):
            for gy, row in enumerate(GLYPHS[ch]):
                for gx, bit in enumerate(row):
                    if bit == "1":
                        self.put(x0 + i * 6 + gx, y0 + gy, colour)


def along(degrees, radius):
    """A point `radius` from the centre, `degrees` clockwise off the bow."""
    a = math.radians(degrees)
    return CENTRE + radius * math.sin(a), CENTRE - radius * math.cos(a)


def arc(c, first, last, colour):
    # Both sides of the boat, each from `first` to `last` degrees off the bow.
    for y in range(SIZE):
        for x in range(SIZE):
            dx, dy = x + 0.5 - CENTRE, y + 0.5 - CENTRE
            if abs(math.hypot(dx, dy) - ARC) > ARC_WIDTH / 2:
                continue
            off_bow = math.degrees(math.atan2(dx, -dy))
            if first <= abs(off_bow) <= last and (off_bow < 0) == (colour == RED):
                c.put(x, y, colour)


def hull(c):
    # Widths as the overlay's hull symbol: pointed bow, full beam aft.
    half_length, half_beam = 34.0, 13.0
    outline = [(0, 1), (0.75, 0.5), (1, 0), (1, -0.5), (0.75, -1)]
    side = [(CENTRE + half_beam * u, CENTRE - half_length * v) for u, v in outline]
    other = [(CENTRE - half_beam * u, CENTRE - half_length * v) for u, v in outline]
    for pts in (side, other):
        for (x0, y0), (x1, y1) in zip(pts, pts[1:]):
            c.line(x0, y0, x1, y1, HULL, 2.0)
    c.line(side[-1][0], side[-1][1], other[-1][0], other[-1][1], HULL, 2.0)


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "resources/images"
    c = canvas()
    arc(c, 20, 150, RED)
    arc(c, 20, 150, GREEN)
    for d in range(0, 360, 10):
        inner = RING - (9 if d % 30 == 0 else 5)
        x0, y0 = along(d, inner)
        x1, y1 = along(d, RING)
        c.line(x0, y0, x1, y1, WHITE, 1.5 if d % 30 == 0 else 1.0)
    for d in (30, 60, 90, 120):
        for side in (-1, 1):
            x, y = along(side * d, LABEL_RADIUS)
            c.text(x, y, str(d), WHITE)
    hull(c)
    with open(os.path.join(out, "sails_dial.png"), "wb") as f:
        f.write(png(SIZE, SIZE, c.pixels))


if __name__ == "__main__":
    main()
