#!/usr/bin/env python3
"""Paints the pictures of the vehicle pages.

  resources/images/vehicle_default.png  image 552: 420 x 294, the picture a
                                        vehicle without its own shows: a
                                        plain grey hull and deckhouse seen
                                        from the side on a sky and sea
  resources/images/replay_stop.png      image 454: 32 x 32, a white square
  resources/images/replay_play.png      image 495: 32 x 32, a white triangle
  resources/images/replay_pause.png     image 496: 32 x 32, two white bars

The three replay symbols are white on black, which is their colour key (the
instant replay page loads them with black as transparent). Only the Python
standard library is used; the PNG writer is the one of make_gui_art.py.

  python3 tools/gui_art/make_vehicle_art.py resources/images
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_gui_art import png  # noqa: E402
from make_plan_art import inside  # noqa: E402

BLACK = (0, 0, 0)
WHITE = (255, 255, 255)


def default_vehicle(width=420, height=294):
    """Sky over a sea with a grey hull seen from the side, bow to the right."""
    horizon = int(height * 0.62)
    hull = [(60, 170), (360, 170), (392, 150), (372, 205), (90, 205), (60, 185)]
    house = [(150, 130), (250, 130), (262, 170), (140, 170)]
    pixels = []
    for y in range(height):
        for x in range(width):
            cx, cy = x + 0.5, y + 0.5
            if inside(house, cx, cy):
                c = (200, 200, 196)
            elif inside(hull, cx, cy):
                c = (120, 124, 130) if cy > 188 else (150, 154, 160)
            elif y < horizon:
                t = y / horizon
                c = (int(150 + 70 * t), int(185 + 45 * t), int(225 + 20 * t))
            else:
                t = (y - horizon) / (height - horizon)
                c = (int(40 - 20 * t), int(90 - 40 * t), int(130 - 50 * t))
            pixels.append(c)
    return pixels


def symbol(shape, size=32):
    pixels = []
    for y in range(size):
        for x in range(size):
            pixels.append(WHITE if shape(x + 0.5, y + 0.5) else BLACK)
    return pixels


def stop(x, y):
    return 8 <= x <= 24 and 8 <= y <= 24


def play(x, y):
    return inside([(9, 6), (26, 16), (9, 26)], x, y)


def pause(x, y):
    return 7 <= y <= 25 and (8 <= x <= 13 or 19 <= x <= 24)


def main(folder):
    files = {
        "vehicle_default.png": (420, 294, default_vehicle()),
        "replay_stop.png": (32, 32, symbol(stop)),
        "replay_play.png": (32, 32, symbol(play)),
        "replay_pause.png": (32, 32, symbol(pause)),
    }
    for name, (w, h, pixels) in files.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(png(w, h, pixels))


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "resources/images")
