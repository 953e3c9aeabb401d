#!/usr/bin/env python3
"""Paints the pictures of the conning display compiled into the program.

  resources/images/conning_rose.png    image 551: 256 x 256; a compass ring
                                       under the plot of heading, course,
                                       current and wind: a tick every 10
                                       degrees (longer every 30), N, E, S, W
  resources/images/conning_scale.png   image 554: 512 x 64; the scale of the
                                       rate-of-turn and rudder boxes: +-42
                                       units across, a tick every 10, labels
                                       at 0, 20 and 40 each side
  resources/images/conning_depth.png   image 555: 256 x 256; the frame of the
                                       depth trace with 0 to 40 m down its
                                       left margin

White marks on a clear background (alpha 0); the page tints them. Letters
and digits are the 5 x 7 cell font of make_tape_art.py. Only the Python
standard library is used.

  python3 tools/gui_art/make_conning_art.py resources/images
"""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_tape_art import GLYPHS, png  # noqa: E402

CLEAR = (0, 0, 0, 0)
WHITE = (255, 255, 255, 255)


class picture:
    def __init__(self, width, height, scale=2):
        self.width, self.height, self.scale = width, height, scale
        self.pixels = [CLEAR] * (width * height)

    def put(self, x, y):
        if 0 <= x < self.width and 0 <= y < self.height:
            self.pixels[y * self.width + x] = WHITE

    def box(self, x1, y1, x2, y2):
        for y in range(int(y1), int(y2)):
            for x in range(int(x1), int(x2)):
                self.put(x, y)

    def line(self, x1, y1, x2, y2, width=2):
        steps = int(max(abs(x2 - x1), abs(y2 - y1))) + 1
        for i in range(steps + 1):
            t = i / steps
            x, y = x1 + (x2 - x1) * t, y1 + (y2 - y1) * t
            self.box(round(x - width / 2), round(y - width / 2), round(x + width / 2), round(y + width / 2))

    def text(self, cx, cy, label):
        """The label centred on (cx, cy)."""
        s = self.scale
        w, h = len(label) * 6 * s - s, 7 * s
        x0, y0 = round(cx - w / 2), round(cy - h / 2)
        for i, ch in enumerate(label):
            for gy, row in enumerate(GLYPHS[ch]):
                for gx, bit in enumerate(row):
                    if bit == "1":
                        self.box(x0 + (i * 6 + gx) * s, y0 + gy * s, x0 + (i * 6 + gx + 1) * s, y0 + (gy + 1) * s)


def rose():
    size = 256
    p = picture(size, size)
    c, r = size / 2, size / 2 - 30
    for d in range(0, 360, 10):
        a = math.radians(d)
        inner = r - (14 if d % 30 == 0 else 7)
        # Heading d lies clockwise from north (up).
        p.line(c + inner * math.sin(a), c - inner * math.cos(a), c + r * math.sin(a), c - r * math.cos(a))
    for d in range(0, 360):
        a = math.radians(d)
        p.box(round(c + r * math.sin(a)) - 1, round(c - r * math.cos(a)) - 1, round(c + r * math.sin(a)) + 1,
              round(c - r * math.cos(a)) + 1)
    for d, letter in ((0, "N"), (90, "E"), (180, "S"), (270, "W")):
        a = math.radians(d)
        p.text(c + (r + 15) * math.sin(a), c - (r + 15) * math.cos(a), letter)
    return size, size, p.pixels


def scale():
    w, h = 512, 64
    p = picture(w, h)
    half = w / 2
    p.box(0, h - 3, w, h)
    for u in range(-40, 41, 10):
        x = half + u / 42.0 * (half - 1)
        length = 24 if u % 20 == 0 else 12
        p.box(round(x) - 1, h - length, round(x) + 1, h)
        if u % 20 == 0:
            p.text(x, 16, str(abs(u)))
    return w, h, p.pixels


def depth_box():
    size = 256
    p = picture(size, size)
    # The trace fills x from the margin on and y from the top line down to
    # 40 m, in the page's proportions (see the conning page).
    left = round(size * 0.08 / 0.605)
    top = round(size * 0.025 / 0.685)
    bottom = size - round(size * 0.02 / 0.685)
    p.box(left, top, size, top + 2)
    p.box(left, bottom - 2, size, bottom)
    p.box(left, top, left + 2, bottom)
    p.box(size - 2, top, size, bottom)
    for m in range(0, 41, 10):
        y = top + (bottom - top) * m / 40.0
        p.box(left - 6, round(y) - 1, left, round(y) + 1)
        p.text(left / 2 - 2, min(max(y, top + 8), bottom - 8), str(m))
    return size, size, p.pixels


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    for name, (w, h, pixels) in {"conning_rose.png": rose(), "conning_scale.png": scale(),
                                 "conning_depth.png": depth_box()}.items():
        with open(os.path.join(out, name), "wb") as f:
            f.write(png(w, h, pixels))
    return 0


if __name__ == "__main__":
    sys.exit(main())
