#!/usr/bin/env python3
"""Paints the speech bubbles of the message box and the quit question.

  resources/images/bubble_question.png  image 177: a white speech bubble
                                        with a blue question mark, 128 x 128
  resources/images/bubble_notice.png    image 178: the same bubble with an
                                        orange exclamation mark, 128 x 128

Like the other control pictures they are loaded with black as the colour
key: everything outside the bubble is pure black, nothing inside is. Edges
are hard (a pixel belongs to a shape when its centre does). Only the Python
standard library is used; the PNG writer is the one of make_gui_art.py.

  python3 tools/gui_art/make_bubble_art.py resources/images
"""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_gui_art import KEY, clamp8, png  # noqa: E402

SIZE = 128
# The bubble: an ellipse in the upper part with a tail to the lower left.
CX, CY, RX, RY = 66.0, 54.0, 56.0, 44.0
TAIL = ((30.0, 84.0), (52.0, 92.0), (14.0, 122.0))
OUTLINE = 4.0


def inside_triangle(x, y, tri):
    (x1, y1), (x2, y2), (x3, y3) = tri

    def side(ax, ay, bx, by):
        return (x - bx) * (ay - by) - (ax - bx) * (y - by)

    d1, d2, d3 = side(x1, y1, x2, y2), side(x2, y2, x3, y3), side(x3, y3, x1, y1)
    negative = d1 < 0 or d2 < 0 or d3 < 0
    positive = d1 > 0 or d2 > 0 or d3 > 0
    return not (negative and positive)


def ellipse_value(x, y, grow=0.0):
    return ((x - CX) / (RX + grow)) ** 2 + ((y - CY) / (RY + grow)) ** 2


def in_bubble(x, y, grow=0.0):
    if ellipse_value(x, y, grow) <= 1.0:
        return True
    if grow == 0.0:
        return inside_triangle(x, y, TAIL)
    # The tail's outline: the triangle grown about its centre.
    gx = sum(p[0] for p in TAIL) / 3.0
    gy = sum(p[1] for p in TAIL) / 3.0
    grown = tuple((gx + (px - gx) * 1.25, gy + (py - gy) * 1.18) for px, py in TAIL)
    return inside_triangle(x, y, grown)


def question_mark(x, y):
    # The hook: a ring segment around (66, 42), open to the lower left.
    d = math.hypot(x - 66.0, y - 42.0)
    angle = math.degrees(math.atan2(y - 42.0, x - 66.0))
    if 10.0 <= d <= 21.0 and not (100.0 < angle < 175.0):
        return True
    # The stem from the ring's foot down to above the dot.
    if 60.0 <= x <= 71.0 and 58.0 <= y <= 72.0:
        return True
    return math.hypot(x - 65.5, y - 83.0) <= 6.5


def exclamation_mark(x, y):
    # A bar narrowing downwards and a dot.
    if 18.0 <= y <= 70.0:
        half = 7.5 - 3.0 * (y - 18.0) / 52.0
        if abs(x - 66.0) <= half:
            return True
    return math.hypot(x - 66.0, y - 83.0) <= 6.5


def bubble(mark, colour):
    def shade(x, y):
        if not in_bubble(x, y, OUTLINE):
            return None
        if not in_bubble(x, y):
            return (40, 48, 64)
        if mark(x, y):
            return colour
        # White with a soft light from the upper left.
        t = ((x - CX) + (y - CY)) / (RX + RY)
        v = 250 - 22 * max(0.0, t)
        return (v, v, v + 3 if v < 252 else v)

    pixels = []
    for row in range(SIZE):
        for col in range(SIZE):
            c = shade(col + 0.5, row + 0.5)
            pixels.append(KEY if c is None else tuple(clamp8(v) for v in c))
    return pixels


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    pictures = {
        "bubble_question.png": bubble(question_mark, (30, 80, 190)),
        "bubble_notice.png": bubble(exclamation_mark, (225, 110, 20)),
    }
    for name, pixels in pictures.items():
        with open(os.path.join(out, name), "wb") as f:
            f.write(png(SIZE, SIZE, pixels))
    return 0


if __name__ == "__main__":
    sys.exit(main())
