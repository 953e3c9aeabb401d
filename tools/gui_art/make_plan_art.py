#!/usr/bin/env python3
"""Paints the plan pictures the weapons panel marks its stations on.

  resources/images/hull_plan.png   image 295: 128 x 256, a hull seen from
                                   above with the bow up: pointed bow,
                                   rounded shoulders, square transom, a
                                   deckhouse and the centre line
  resources/images/jet_plan.png    image 466: 256 x 256, a jet seen from
                                   above with the nose up: fuselage, swept
                                   wings, tailplane and the canopy

Both are white lines and a light grey deck on black, which is their colour
key (the page loads them with black as transparent) and tints them. Only the
Python standard library is used; the PNG writer is the one of make_gui_art.py.

  python3 tools/gui_art/make_plan_art.py resources/images
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_gui_art import png  # noqa: E402

BLACK = (0, 0, 0, 255)
LINE = (255, 255, 255, 255)
FILL = (120, 120, 120, 255)


def inside(poly, x, y):
    """Even-odd rule: whether the point lies inside the polygon."""
    hit = False
    n = len(poly)
    for i in range(n):
        x1, y1 = poly[i]
        x2, y2 = poly[(i + 1) % n]
        if (y1 > y) != (y2 > y) and x < x1 + (y - y1) * (x2 - x1) / (y2 - y1):
            hit = not hit
    return hit


def paint(width, height, shapes, outline):
    """Shapes are (polygon, colour) filled in order; the outline of each
    polygon is where a pixel is inside and a neighbour is not."""
    pixels = [BLACK] * (width * height)
    for poly, colour in shapes:
        cover = [[inside(poly, x + 0.5, y + 0.5) for x in range(width)] for y in range(height)]
        for y in range(height):
            for x in range(width):
                if not cover[y][x]:
                    continue
                edge = outline and any(not (0 <= x + dx < width and 0 <= y + dy < height and cover[y + dy][x + dx])
                                       for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1), (2, 0), (-2, 0),
                                                      (0, 2), (0, -2)))
                pixels[y * width + x] = LINE if edge else colour
    return pixels


def mirror(half, cx):
    """A polygon symmetric about x = cx from its right half, top to bottom."""
    return half + [(2 * cx - x, y) for x, y in reversed(half)]


def hull():
    w, h = 128, 256
    outline = mirror([(64, 6), (88, 40), (104, 90), (108, 140), (106, 200), (100, 248)], 64)
    house = [(46, 110), (82, 110), (82, 170), (46, 170)]
    pixels = paint(w, h, [(outline, FILL), (house, FILL)], True)
    for y in range(20, 240):
        pixels[y * w + 63] = LINE
    return w, h, pixels


def jet():
    w, h = 256, 256
    body = mirror([(128, 4), (138, 30), (142, 70), (142, 230), (136, 250)], 128)
    wing = mirror([(128, 100), (236, 168), (236, 180), (128, 160)], 128)
    tail = mirror([(128, 200), (180, 236), (180, 246), (128, 236)], 128)
    canopy = mirror([(128, 34), (134, 48), (134, 74), (128, 82)], 128)
    pixels = paint(w, h, [(wing, FILL), (tail, FILL), (body, FILL), (canopy, FILL)], True)
    return w, h, pixels


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else "resources/images"
    for name, make in (("hull_plan.png", hull), ("jet_plan.png", jet)):
        w, h, pixels = make()
        with open(os.path.join(folder, name), "wb") as f:
            f.write(png(w, h, pixels))


if __name__ == "__main__":
    main()
