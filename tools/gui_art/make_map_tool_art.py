#!/usr/bin/env python3
"""Paints the pictures of the situation editor's map tools and speak button.

  resources/images/map_move_to_point.png  image 541: an arrow onto a cross-hair (Move To Point)
  resources/images/map_move_selected.png  image 542: four arrows from a centre (Move Selected)
  resources/images/map_next_waypoint.png  image 543: a waypoint flag behind an arrow (Set Next Waypoint)
  resources/images/map_add_waypoint.png   image 544: a waypoint flag with a plus (Add Waypoint)
  resources/images/map_delete_waypoint.png image 545: a waypoint flag with a cross (Delete Waypoint)
  resources/images/map_zoom_in.png        image 546: a magnifying glass with a plus (Zoom In)
  resources/images/map_zoom_out.png       image 547: a magnifying glass with a minus (Zoom Out)
  resources/images/icon_speaker.png       image 343: a loudspeaker with its sound (Speak)

The pictures are 64 x 64, white on transparent as the editors' other button
pictures, so that the button's colours tint them. The shapes are filled with
the start screen painter's coverage mask (tools/start_art); only the Python
standard library is used.

  python3 tools/gui_art/make_map_tool_art.py resources/images
"""
import math
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "start_art"))
from make_start_art import mask  # noqa: E402
from make_editor_art import write_pictures  # noqa: E402


def magnifier(m):
    m.arc(26, 26, 16, 0, 2 * math.pi, 6, steps=32)
    m.stroke(38, 38, 54, 54, 9)


def zoom_in(m):
    magnifier(m)
    m.stroke(18, 26, 34, 26, 5)
    m.stroke(26, 18, 26, 34, 5)


def zoom_out(m):
    magnifier(m)
    m.stroke(18, 26, 34, 26, 5)


def waypoint_flag(m, x=0, y=0):
    """A pole standing on a small base with a pennant flying right."""
    m.stroke(x + 14, y + 10, x + 14, y + 56, 4)
    m.polygon([(x + 16, y + 10), (x + 38, y + 18), (x + 16, y + 27)])
    m.ellipse(x + 14, y + 56, 9, 3)


def add_waypoint(m):
    waypoint_flag(m)
    m.stroke(36, 46, 56, 46, 6)
    m.stroke(46, 36, 46, 56, 6)


def delete_waypoint(m):
    waypoint_flag(m)
    m.stroke(38, 38, 54, 54, 6)
    m.stroke(54, 38, 38, 54, 6)


def arrow(m, x1, y1, x2, y2, width, head):
    """A shaft from (x1, y1) ending in a head at (x2, y2)."""
    dx, dy = x2 - x1, y2 - y1
    length = math.hypot(dx, dy) or 1.0
    ux, uy = dx / length, dy / length
    bx, by = x2 - head * ux, y2 - head * uy
    m.stroke(x1, y1, bx, by, width)
    m.polygon([(x2, y2), (bx - 0.7 * head * uy, by + 0.7 * head * ux), (bx + 0.7 * head * uy, by - 0.7 * head * ux)])


def next_waypoint(m):
    waypoint_flag(m, 18, 0)
    arrow(m, 4, 44, 28, 44, 6, 12)


def move_selected(m):
    for x, y in ((32, 4), (60, 32), (32, 60), (4, 32)):
        arrow(m, 32, 32, x, y, 6, 13)
    m.disc(32, 32, 6)


def move_to_point(m):
    m.arc(42, 42, 13, 0, 2 * math.pi, 4, steps=32)
    m.stroke(42, 24, 42, 34, 3)
    m.stroke(42, 50, 42, 60, 3)
    m.stroke(24, 42, 34, 42, 3)
    m.stroke(50, 42, 60, 42, 3)
    arrow(m, 6, 6, 36, 36, 6, 14)


def speaker(m):
    m.polygon([(6, 24), (18, 24), (32, 10), (32, 54), (18, 40), (6, 40)])
    for r in (12, 20):
        m.arc(34, 32, r, math.radians(-45), math.radians(45), 4, steps=12)


PICTURES = [
    ("map_move_to_point.png", move_to_point),
    ("map_move_selected.png", move_selected),
    ("map_next_waypoint.png", next_waypoint),
    ("map_add_waypoint.png", add_waypoint),
    ("map_delete_waypoint.png", delete_waypoint),
    ("map_zoom_in.png", zoom_in),
    ("map_zoom_out.png", zoom_out),
    ("icon_speaker.png", speaker),
]


def main():
    write_pictures(PICTURES, sys.argv[1] if len(sys.argv) > 1 else "resources/images")


if __name__ == "__main__":
    main()
