#!/usr/bin/env python3
"""Paints the control strip of the marine radar page.

  resources/images/radar_strip.png   image 435: a slate panel, 128 x 512,
                                     with a raised rim and recessed wells
                                     behind the control groups (arrows and
                                     toggles, knobs, range buttons)

The page lays it under its buttons and knobs on the right of the plan
display. Only the Python standard library is used; the PNG writer is the
one of make_gui_art.py.

  python3 tools/gui_art/make_radar_strip_art.py resources/images
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_gui_art import png, rounded_box_distance  # noqa: E402

WIDTH, HEIGHT = 128, 512
FACE = (58, 64, 72)
RIM = 6.0
# Wells as fractions of the height from the top: the toggles and arrows,
# the six knobs, then ACQ, RING, OVER, TRACK and the range buttons.
WELLS = [(0.02, 0.40), (0.42, 0.71), (0.73, 0.98)]


def well_depth(x, y):
    for top, bottom in WELLS:
        y1, y2 = top * HEIGHT, bottom * HEIGHT
        if 8 <= x < WIDTH - 8 and y1 <= y < y2:
            edge = min(x - 8, WIDTH - 9 - x, y - y1, y2 - 1 - y)
            return edge
    return None


def shade(x, y):
    d = rounded_box_distance(x + 0.5, y + 0.5, WIDTH, HEIGHT, 10.0)
    cover = max(0.0, min(1.0, 0.5 - d))
    if cover <= 0.0:
        return (0, 0, 0, 0)
    r, g, b = FACE
    depth = -d
    if depth < RIM:
        # The rim catches the light on its upper and left faces.
        lit = 1.25 if (x < WIDTH / 2) == (y < HEIGHT / 2) or x < RIM or y < RIM else 0.75
        r, g, b = (int(c * lit) for c in (r, g, b))
    else:
        edge = well_depth(x, y)
        if edge is not None:
            dark = 0.55 if edge >= 2 else 0.4
            r, g, b = (int(c * dark) for c in (r, g, b))
    return (min(255, r), min(255, g), min(255, b), int(round(255 * cover)))


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "resources/images"
    pixels = [shade(x, y) for y in range(HEIGHT) for x in range(WIDTH)]
    with open(os.path.join(out, "radar_strip.png"), "wb") as f:
        f.write(png(WIDTH, HEIGHT, pixels))


if __name__ == "__main__":
    main()
