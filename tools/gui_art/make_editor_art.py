#!/usr/bin/env python3
"""Paints the pictures of the scenery editors' buttons compiled into the program.

  resources/images/icon_floppy.png    image 407: a floppy disk (Save Changes)
  resources/images/icon_brush.png     image 455: a paint brush (add)
  resources/images/icon_shovel.png    image 456: a shovel (subtract)
  resources/images/icon_undo.png      image 457: a turning arrow (Undo Changes)
  resources/images/icon_spatula.png   image 458: a spatula (set)
  resources/images/icon_hand.png      image 459: a pointing hand (soften)

The icons are 64 x 64, white on transparent as the exit door's (image 405),
so that they stand out on the picture buttons' face. The shapes are filled with the start screen painter's
coverage mask (tools/start_art); only the Python standard library is used.

  python3 tools/gui_art/make_editor_art.py resources/images
"""
import math
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "start_art"))
from make_start_art import mask, png, rgba_rows  # noqa: E402

INK = (255, 255, 255)


def floppy(m):
    m.polygon([(8, 8), (48, 8), (56, 16), (56, 56), (8, 56)])
    m.rect(18, 8, 44, 24, 0)
    m.rect(34, 11, 40, 21)
    m.rect(15, 34, 49, 56, 0)
    m.rect(19, 40, 45, 43)
    m.rect(19, 47, 45, 50)


def brush(m):
    m.stroke(46, 8, 30, 32, 6)
    m.polygon([(26, 30), (36, 36), (30, 46), (20, 40)])
    m.polygon([(20, 40), (30, 46), (22, 58), (8, 58), (12, 48)])


def shovel(m):
    m.stroke(50, 6, 56, 12, 5)
    m.stroke(44, 6, 56, 6, 4)
    m.stroke(53, 9, 30, 32, 5)
    m.polygon([(28, 26), (38, 36), (26, 56), (8, 58), (10, 40)])


def turning_arrow(m):
    m.arc(32, 34, 18, math.radians(-60), math.radians(210), 7)
    # The head at the arc's open end, turning anticlockwise on the screen.
    a = math.radians(-60)
    x, y = 32 + 18 * math.cos(a), 34 + 18 * math.sin(a)
    m.polygon([(x - 10, y - 6), (x + 10, y - 2), (x + 2, y + 12)])


def spatula(m):
    m.stroke(52, 8, 36, 30, 6)
    m.polygon([(32, 24), (42, 34), (22, 58), (6, 42)])
    m.stroke(20, 36, 28, 44, 2, 0)
    m.stroke(16, 40, 24, 48, 2, 0)


def pointing_hand(m):
    m.stroke(14, 18, 14, 40, 9)
    m.polygon([(9, 34), (42, 30), (46, 58), (14, 58)])
    for x in (24, 32, 40):
        m.stroke(x, 30, x, 38, 8)
    m.stroke(42, 44, 52, 36, 7)


ICONS = [
    ("icon_floppy.png", floppy),
    ("icon_brush.png", brush),
    ("icon_shovel.png", shovel),
    ("icon_undo.png", turning_arrow),
    ("icon_spatula.png", spatula),
    ("icon_hand.png", pointing_hand),
]


def write_pictures(pictures, out):
    """Each (file name, painter) as a 64 x 64 white picture in `out`."""
    os.makedirs(out, exist_ok=True)
    for name, paint in pictures:
        m = mask(64, 64)
        paint(m)
        with open(os.path.join(out, name), "wb") as f:
            f.write(png(64, 64, rgba_rows(m, INK), True))


def main():
    write_pictures(ICONS, sys.argv[1] if len(sys.argv) > 1 else "resources/images")


if __name__ == "__main__":
    main()
