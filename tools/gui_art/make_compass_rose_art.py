#!/usr/bin/env python3
"""Paints the compass rose of the chart's wind and current panel.

  resources/images/compass_rose.png   image 553: 256 x 256 grey on black; a
                                      graduated ring (a tick every 5
                                      degrees, longer every 30, longest at
                                      the four points), a thin inner circle,
                                      and the letters N, E, S and W outside
                                      the ring, north up

The program loads it as a mask: the brightness becomes the alpha of white,
so black is clear and the panel's tint colours the rest. The letters are
the 5 x 7 cell font of make_tape_art.py, drawn three times as large;
the lines are drawn by the sails dial's canvas. Only
the Python standard library is used.

  python3 tools/gui_art/make_compass_rose_art.py resources/images
"""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_sails_dial_art import canvas as dial_canvas  # noqa: E402
from make_tape_art import GLYPHS, png  # noqa: E402

SIZE = 256
CENTRE = SIZE / 2.0
RING = 92.0          # outer radius of the ticks, pixels
INNER = 60.0         # the thin inner circle
LETTER_RADIUS = 112.0
LETTER_SCALE = 3
BLACK = (0, 0, 0, 255)
BRIGHT = (255, 255, 255, 255)
GREY = (190, 190, 190, 255)


class canvas(dial_canvas):
    def __init__(self):
        super().__init__(SIZE, BLACK)

    def circle(self, radius, colour, width):
        for y in range(SIZE):
            for x in range(SIZE):
                d = math.hypot(x + 0.5 - CENTRE, y + 0.5 - CENTRE)
                if abs(d - radius) <= width / 2.0:
                    self.put(x, y, colour)

    def letter(self, cx, cy, ch, colour):
        s = LETTER_SCALE
        x0, y0 = int(round(cx - 2.5 * s)), int(round(cy - 3.5 * s))
        for gy, row in enumerate(GLYPHS[ch]):
            for gx, bit in enumerate(row):
                if bit == "1":
                    for dy in range(s):
                        for dx in range(s):
                            self.put(x0 + gx * s + dx, y0 + gy * s + dy, colour)


def along(degrees, radius):
    """A point `radius` from the centre, `degrees` clockwise from north."""
    a = math.radians(degrees)
    return CENTRE + radius * math.sin(a), CENTRE - radius * math.cos(a)


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "resources/images"
    c = canvas()
    c.circle(RING, GREY, 1.5)
    c.circle(INNER, GREY, 1.0)
    for d in range(0, 360, 5):
        if d % 90 == 0:
            length, width, colour = 22, 3.0, BRIGHT
        elif d % 30 == 0:
            length, width, colour = 14, 2.0, BRIGHT
        else:
            length, width, colour = 7, 1.0, GREY
        x0, y0 = along(d, RING - length)
        x1, y1 = along(d, RING)
        c.line(x0, y0, x1, y1, colour, width)
    for d, ch in ((0, "N"), (90, "E"), (180, "S"), (270, "W")):
        x, y = along(d, LETTER_RADIUS)
        c.letter(x, y, ch, BRIGHT)
    with open(os.path.join(out, "compass_rose.png"), "wb") as f:
        f.write(png(SIZE, SIZE, c.pixels))


if __name__ == "__main__":
    main()
