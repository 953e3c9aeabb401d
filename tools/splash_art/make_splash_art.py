#!/usr/bin/env python3
"""Paints the two start-up pictures compiled into the program.

  resources/images/splash.png   bitmap 470: the picture shown on the desktop
                                while the graphics device is being created,
                                480 x 320; its lower-left strip (0, 299) to
                                (220, 319) carries the status line in the blue
                                0x274283, which the picture continues.
  resources/images/loading.png  image 173: the loading screen behind the
                                message panel and the time bar, 640 x 480.

Everything is drawn here from code: gradients, a sun, waves, boat
silhouettes and the product name in a stroke lettering of our own. Only the
Python standard library is used (zlib for the PNG stream).

  python3 tools/splash_art/make_splash_art.py resources/images
"""
import math
import os
import struct
import sys
import zlib


class Picture:
    def __init__(self, width, height):
        self.w = width
        self.h = height
        self.px = [[(0.0, 0.0, 0.0)] * width for _ in range(height)]

    def fill(self, colour_at):
        for y in range(self.h):
            row = self.px[y]
            for x in range(self.w):
                row[x] = colour_at(x + 0.5, y + 0.5)

    def blend(self, x, y, colour, alpha):
        if 0 <= x < self.w and 0 <= y < self.h and alpha > 0:
            r, g, b = self.px[y][x]
            a = min(alpha, 1.0)
            self.px[y][x] = (r + (colour[0] - r) * a, g + (colour[1] - g) * a, b + (colour[2] - b) * a)

    def polygon(self, points, colour, alpha=1.0):
        """Fills a polygon with 4 x 4 supersampled coverage."""
        xs = [p[0] for p in points]
        ys = [p[1] for p in points]
        x0, x1 = max(0, int(min(xs))), min(self.w - 1, int(max(xs)) + 1)
        y0, y1 = max(0, int(min(ys))), min(self.h - 1, int(max(ys)) + 1)
        n = len(points)
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                hits = 0
                for sy in range(4):
                    py = y + (sy + 0.5) / 4
                    for sx in range(4):
                        px = x + (sx + 0.5) / 4
                        inside = False
                        j = n - 1
                        for i in range(n):
                            xi, yi = points[i]
                            xj, yj = points[j]
                            if (yi > py) != (yj > py) and px < (xj - xi) * (py - yi) / (yj - yi) + xi:
                                inside = not inside
                            j = i
                        hits += inside
                if hits:
                    self.blend(x, y, colour, alpha * hits / 16.0)

    def stroke(self, a, b, width, colour, alpha=1.0):
        """A line with round ends, its edge smoothed over one pixel."""
        half = width / 2
        x0, x1 = int(min(a[0], b[0]) - half - 1), int(max(a[0], b[0]) + half + 2)
        y0, y1 = int(min(a[1], b[1]) - half - 1), int(max(a[1], b[1]) + half + 2)
        dx, dy = b[0] - a[0], b[1] - a[1]
        ll = dx * dx + dy * dy
        for y in range(max(0, y0), min(self.h, y1)):
            for x in range(max(0, x0), min(self.w, x1)):
                px, py = x + 0.5, y + 0.5
                t = 0.0 if ll == 0 else max(0.0, min(1.0, ((px - a[0]) * dx + (py - a[1]) * dy) / ll))
                d = math.hypot(px - (a[0] + t * dx), py - (a[1] + t * dy))
                cover = max(0.0, min(1.0, half + 0.5 - d))
                if cover > 0:
                    self.blend(x, y, colour, alpha * cover)

    def polyline(self, points, width, colour, alpha=1.0):
        """Connected segments blended once, so that the joints do not darken."""
        half = width / 2
        cover = {}
        for a, b in zip(points, points[1:]):
            dx, dy = b[0] - a[0], b[1] - a[1]
            ll = dx * dx + dy * dy
            for y in range(max(0, int(min(a[1], b[1]) - half - 1)), min(self.h, int(max(a[1], b[1]) + half + 2))):
                for x in range(max(0, int(min(a[0], b[0]) - half - 1)), min(self.w, int(max(a[0], b[0]) + half + 2))):
                    px, py = x + 0.5, y + 0.5
                    t = 0.0 if ll == 0 else max(0.0, min(1.0, ((px - a[0]) * dx + (py - a[1]) * dy) / ll))
                    d = math.hypot(px - (a[0] + t * dx), py - (a[1] + t * dy))
                    c = max(0.0, min(1.0, half + 0.5 - d))
                    if c > cover.get((x, y), 0.0):
                        cover[(x, y)] = c
        for (x, y), c in cover.items():
            self.blend(x, y, colour, alpha * c)

    def disc(self, cx, cy, r, colour, alpha=1.0, soft=1.0, bottom=None):
        y_end = min(self.h, int(cy + r + soft + 2))
        if bottom is not None:
            y_end = min(y_end, bottom)
        for y in range(max(0, int(cy - r - soft - 1)), y_end):
            for x in range(max(0, int(cx - r - soft - 1)), min(self.w, int(cx + r + soft + 2))):
                d = math.hypot(x + 0.5 - cx, y + 0.5 - cy)
                cover = max(0.0, min(1.0, (r + soft / 2 - d) / soft))
                if cover > 0:
                    self.blend(x, y, colour, alpha * cover)

    def png(self):
        raw = bytearray()
        for row in self.px:
            raw.append(0)
            for r, g, b in row:
                raw += bytes((clamp8(r), clamp8(g), clamp8(b)))

        def chunk(kind, data):
            body = kind + data
            return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

        header = struct.pack(">IIBBBBB", self.w, self.h, 8, 2, 0, 0, 0)
        return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(raw), 9)) +
                chunk(b"IEND", b""))


def clamp8(v):
    return max(0, min(255, int(round(v))))


def mix(a, b, t):
    t = max(0.0, min(1.0, t))
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(3))


def hex_colour(v):
    return ((v >> 16) & 255, (v >> 8) & 255, v & 255)


# Stroke lettering: each capital a list of polylines in a 4 x 6 cell, y down.
LETTERS = {
    "M": [[(0, 6), (0, 0), (2, 3.5), (4, 0), (4, 6)]],
    "A": [[(0, 6), (2, 0), (4, 6)], [(0.8, 3.8), (3.2, 3.8)]],
    "R": [[(0, 6), (0, 0), (3, 0), (4, 0.8), (4, 2.2), (3, 3), (0, 3)], [(2, 3), (4, 6)]],
    "I": [[(2, 0), (2, 6)], [(1, 0), (3, 0)], [(1, 6), (3, 6)]],
    "V": [[(0, 0), (2, 6), (4, 0)]],
    "N": [[(0, 6), (0, 0), (4, 6), (4, 0)]],
    "E": [[(4, 0), (0, 0), (0, 6), (4, 6)], [(0, 3), (3, 3)]],
    "O": [[(1, 0), (3, 0), (4, 1), (4, 5), (3, 6), (1, 6), (0, 5), (0, 1), (1, 0)]],
    "T": [[(0, 0), (4, 0)], [(2, 0), (2, 6)]],
    "S": [[(4, 0.6), (3.4, 0), (0.8, 0), (0, 0.8), (0, 2.2), (0.8, 3), (3.2, 3), (4, 3.8), (4, 5.2), (3.2, 6),
           (0.6, 6), (0, 5.4)]],
    "D": [[(0, 0), (0, 6), (2.6, 6), (4, 4.6), (4, 1.4), (2.6, 0), (0, 0)]],
    "L": [[(0, 0), (0, 6), (4, 6)]],
    "G": [[(4, 1), (3, 0), (1, 0), (0, 1), (0, 5), (1, 6), (3, 6), (4, 5), (4, 3.4), (2.4, 3.4)]],
    "C": [[(4, 1), (3, 0), (1, 0), (0, 1), (0, 5), (1, 6), (3, 6), (4, 5)]],
    "U": [[(0, 0), (0, 5), (1, 6), (3, 6), (4, 5), (4, 0)]],
    "H": [[(0, 0), (0, 6)], [(4, 0), (4, 6)], [(0, 3), (4, 3)]],
    "W": [[(0, 0), (1, 6), (2, 2.5), (3, 6), (4, 0)]],
    " ": [],
}


def lettering(pic, text, x, y, size, width, colour, spacing=1.6, alpha=1.0):
    """Writes capitals from (x, y), the top left; size is the cap height."""
    unit = size / 6.0
    for ch in text:
        for line in LETTERS[ch]:
            for a, b in zip(line, line[1:]):
                pic.stroke((x + a[0] * unit, y + a[1] * unit), (x + b[0] * unit, y + b[1] * unit), width, colour,
                           alpha)
        x += (4 + spacing) * unit


def lettering_width(text, size, spacing=1.6):
    return len(text) * (4 + spacing) * size / 6.0 - spacing * size / 6.0


def waves(pic, top, bottom, colour, rows, amplitude, phase):
    for k in range(rows):
        t = k / max(1, rows - 1)
        y = top + (bottom - top) * t * t
        amp = amplitude * (0.3 + 0.7 * t)
        period = 30 + 60 * t
        pts = [(x, y + amp * math.sin(x / period * 2 * math.pi + phase + k * 1.7)) for x in range(0, pic.w + 4, 4)]
        pic.polyline(pts, 0.8 + 1.4 * t, colour, 0.18 + 0.25 * t)


def sailing_boat(pic, x, y, s, hull, sail):
    pic.polygon([(x - 40 * s, y), (x + 44 * s, y), (x + 30 * s, y + 11 * s), (x - 30 * s, y + 11 * s)], hull)
    pic.polygon([(x - 2 * s, y - 4 * s), (x - 2 * s, y - 82 * s), (x - 36 * s, y - 4 * s)], sail)
    pic.polygon([(x + 3 * s, y - 6 * s), (x + 3 * s, y - 70 * s), (x + 34 * s, y - 6 * s)], sail, 0.9)
    pic.stroke((x, y), (x, y - 88 * s), 1.6 * s, hull)


def motor_boat(pic, x, y, s, hull, cabin):
    pic.polygon([(x - 70 * s, y - 6 * s), (x + 60 * s, y - 6 * s), (x + 84 * s, y - 16 * s), (x + 62 * s, y + 8 * s),
                 (x - 64 * s, y + 8 * s)], hull)
    pic.polygon([(x - 40 * s, y - 6 * s), (x - 36 * s, y - 24 * s), (x + 10 * s, y - 24 * s), (x + 26 * s, y - 6 * s)],
                cabin)
    pic.polygon([(x - 30 * s, y - 10 * s), (x - 28 * s, y - 20 * s), (x + 6 * s, y - 20 * s), (x + 16 * s, y - 10 * s)],
                (40, 60, 90), 0.8)
    pic.stroke((x - 20 * s, y - 24 * s), (x - 20 * s, y - 40 * s), 1.4 * s, hull)


def splash():
    w, h = 480, 320
    pic = Picture(w, h)
    strip = hex_colour(0x274283)
    horizon = 190
    sky_top, sky_low = (12, 26, 70), (70, 110, 170)
    sea_top, sea_low = (38, 72, 130), strip

    def background(x, y):
        if y < horizon:
            return mix(sky_top, sky_low, (y / horizon) ** 1.4)
        return mix(sea_top, sea_low, ((y - horizon) / (h - horizon)) ** 0.7)

    pic.fill(background)
    pic.disc(360, horizon - 26, 60, (150, 175, 215), 0.18, soft=40)
    pic.disc(360, horizon - 26, 20, (245, 235, 200), 0.95, soft=3)
    # The sun's path on the water.
    for k in range(18):
        y = horizon + 4 + k * 6
        half = 14 + k * 3.5
        pic.stroke((360 - half, y), (360 + half, y), 1.5, (230, 220, 190), 0.35 * (1 - k / 18))
    waves(pic, horizon + 3, h - 24, (210, 225, 245), 14, 2.5, 0.4)
    sailing_boat(pic, 140, horizon + 34, 1.0, (10, 16, 34), (236, 240, 248))
    title = "MARIVANE"
    size = 40
    lettering(pic, title, (w - lettering_width(title, size)) / 2 + 2, 42 + 2, size, 5.0, (0, 0, 20), alpha=0.5)
    lettering(pic, title, (w - lettering_width(title, size)) / 2, 42, size, 5.0, (250, 250, 255))
    sub = "ON THE WATER"
    lettering(pic, sub, (w - lettering_width(sub, 12, 2.4)) / 2, 100, 12, 1.6, (200, 215, 240), spacing=2.4)
    # The status strip: exactly the blue the status line is written on.
    for y in range(299, 320):
        for x in range(0, 220):
            pic.px[y][x] = strip
    return pic


def loading():
    w, h = 640, 480
    pic = Picture(w, h)
    horizon = 300
    sky_top, sky_mid, sky_low = (30, 40, 90), (190, 110, 90), (250, 190, 120)
    sea_top, sea_low = (70, 70, 110), (14, 24, 60)

    def background(x, y):
        if y < horizon:
            t = y / horizon
            return mix(sky_top, sky_mid, t / 0.7) if t < 0.7 else mix(sky_mid, sky_low, (t - 0.7) / 0.3)
        return mix(sea_top, sea_low, ((y - horizon) / (h - horizon)) ** 0.8)

    pic.fill(background)
    # The sun half set: nothing of it below the horizon.
    pic.disc(470, horizon - 8, 90, (255, 200, 140), 0.2, soft=60, bottom=horizon)
    pic.disc(470, horizon - 8, 30, (255, 236, 190), 1.0, soft=2, bottom=horizon)
    for k in range(26):
        y = horizon + 3 + k * 6.5
        half = 20 + k * 5
        pic.stroke((470 - half, y), (470 + half, y), 1.8, (255, 210, 150), 0.4 * (1 - k / 26))
    waves(pic, horizon + 2, h - 10, (255, 200, 170), 18, 3.0, 1.1)
    # Distant headland.
    pic.polygon([(0, horizon), (0, horizon - 22), (60, horizon - 30), (140, horizon - 18), (220, horizon - 8),
                 (260, horizon)], (40, 34, 60))
    motor_boat(pic, 200, horizon + 92, 1.2, (12, 12, 26), (225, 225, 235))
    sailing_boat(pic, 560, horizon + 20, 0.45, (30, 26, 48), (230, 200, 180))
    title = "MARIVANE"
    size = 44
    x = (w - lettering_width(title, size)) / 2
    lettering(pic, title, x + 2, 28 + 2, size, 5.5, (20, 10, 30), alpha=0.5)
    lettering(pic, title, x, 28, size, 5.5, (255, 250, 240))
    return pic


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "resources/images"
    os.makedirs(out, exist_ok=True)
    for name, make in (("splash.png", splash), ("loading.png", loading)):
        with open(os.path.join(out, name), "wb") as f:
            f.write(make().png())


if __name__ == "__main__":
    main()
