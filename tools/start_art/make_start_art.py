#!/usr/bin/env python3
"""Paints the start screen's pictures compiled into the program.

  resources/images/start_harbour.png   image 276: a harbour at dusk, 1920 x 1080
  resources/images/start_name.png      image 468: the "Marivane" lettering,
                                       512 x 128, alpha
  resources/images/start_ship_a.png    image 472: a cargo ship's silhouette,
                                       512 x 256, alpha
  resources/images/start_ship_b.png    image 475: a schooner's silhouette,
                                       512 x 256, alpha
  resources/images/icon_flag.png       image 497: a flag (Situations)
  resources/images/icon_gear.png       image 403: a gear wheel (Settings)
  resources/images/icon_help.png       image 402: a question mark (Help)
  resources/images/icon_play.png       image 499: a play triangle (Resume)
  resources/images/icon_door.png       image 405: an open door (Exit)

The icons are 64 x 64, white on transparent, so that the button's colours
tint them. Shapes are polygons and strokes filled at four samples a pixel.
Only the Python standard library is used; the pictures are PNG (the
program's picture loader reads them by their content).

  python3 tools/start_art/make_start_art.py resources/images
"""
import math
import os
import struct
import sys
import zlib


def png(width, height, rows, alpha):
    """rows: list of bytearrays of RGB or RGBA pixels."""
    raw = bytearray()
    for row in rows:
        raw.append(0)
        raw.extend(row)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6 if alpha else 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(raw), 9)) +
            chunk(b"IEND", b""))


class mask:
    """Coverage 0..1 of a width x height picture, drawn at 2 x 2 samples."""

    def __init__(self, width, height):
        self.w, self.h = width, height
        self.s = [[0] * (2 * width) for _ in range(2 * height)]

    def polygon(self, points, value=1):
        pts = [(2 * x, 2 * y) for x, y in points]
        ys = [p[1] for p in pts]
        for sy in range(max(0, int(min(ys))), min(2 * self.h, int(max(ys)) + 1)):
            cy = sy + 0.5
            xs = []
            for i in range(len(pts)):
                (x1, y1), (x2, y2) = pts[i], pts[(i + 1) % len(pts)]
                if (y1 <= cy < y2) or (y2 <= cy < y1):
                    xs.append(x1 + (cy - y1) * (x2 - x1) / (y2 - y1))
            xs.sort()
            row = self.s[sy]
            for a, b in zip(xs[0::2], xs[1::2]):
                for sx in range(max(0, int(math.ceil(a - 0.5))), min(2 * self.w, int(math.floor(b - 0.5)) + 1)):
                    row[sx] = value

    def rect(self, x1, y1, x2, y2, value=1):
        self.polygon([(x1, y1), (x2, y1), (x2, y2), (x1, y2)], value)

    def stroke(self, x1, y1, x2, y2, width, value=1):
        dx, dy = x2 - x1, y2 - y1
        length = math.hypot(dx, dy) or 1.0
        nx, ny = -dy / length * width / 2, dx / length * width / 2
        self.polygon([(x1 + nx, y1 + ny), (x2 + nx, y2 + ny), (x2 - nx, y2 - ny), (x1 - nx, y1 - ny)], value)
        self.disc(x1, y1, width / 2, value)
        self.disc(x2, y2, width / 2, value)

    def disc(self, cx, cy, r, value=1):
        self.ellipse(cx, cy, r, r, value)

    def ellipse(self, cx, cy, rx, ry, value=1):
        n = 48
        self.polygon([(cx + rx * math.cos(2 * math.pi * i / n), cy + ry * math.sin(2 * math.pi * i / n))
                      for i in range(n)], value)

    def arc(self, cx, cy, r, a0, a1, width, value=1, steps=24):
        prev = None
        for i in range(steps + 1):
            a = a0 + (a1 - a0) * i / steps
            p = (cx + r * math.cos(a), cy + r * math.sin(a))
            if prev:
                self.stroke(prev[0], prev[1], p[0], p[1], width, value)
            prev = p

    def coverage(self, x, y):
        a, b = self.s[2 * y], self.s[2 * y + 1]
        return (a[2 * x] + a[2 * x + 1] + b[2 * x] + b[2 * x + 1]) / 4.0


def rgba_rows(m, colour):
    rows = []
    for y in range(m.h):
        row = bytearray()
        for x in range(m.w):
            c = m.coverage(x, y)
            row.extend((colour[0], colour[1], colour[2], int(round(255 * c))))
        rows.append(row)
    return rows


# ---------------------------------------------------------------- ships

def cargo_ship(m, scale_x=1.0, scale_y=1.0, ox=0.0, oy=0.0):
    def p(x, y):
        return (ox + x * scale_x, oy + y * scale_y)
    # Hull with a raked bow at the right and a round stern at the left.
    m.polygon([p(20, 190), p(480, 190), p(500, 158), p(470, 228), p(60, 228), p(24, 206)])
    # Containers stacked forward.
    for i in range(7):
        x = 150 + i * 38
        m.rect(*p(x, 150), *p(x + 34, 190))
        if i % 2 == 0:
            m.rect(*p(x, 118), *p(x + 34, 150))
    # Bridge, funnel and mast aft.
    m.rect(*p(60, 110), *p(128, 190))
    m.rect(*p(52, 100), *p(136, 112))
    m.polygon([p(84, 100), p(108, 100), p(104, 60), p(86, 60)])
    m.stroke(*p(96, 60), *p(96, 28), 3 * scale_x)
    m.stroke(*p(420, 190), *p(420, 120), 4 * scale_x)


def schooner(m):
    # Hull with a bowsprit, two masts, gaff sails and jibs.
    m.polygon([(60, 200), (440, 196), (470, 176), (420, 232), (110, 232), (70, 214)])
    m.stroke(440, 186, 500, 168, 4)
    m.stroke(200, 200, 200, 30, 6)
    m.stroke(330, 198, 330, 16, 6)
    m.polygon([(206, 44), (206, 188), (120, 188), (150, 60)])
    m.polygon([(336, 28), (336, 186), (222, 186), (262, 44)])
    m.polygon([(340, 30), (494, 170), (344, 184)])
    m.polygon([(204, 40), (320, 180), (212, 182)])


# ---------------------------------------------------------------- lettering

# Stroke shapes of the letters of "Marivane" in a 60 x 90 cell (y down).
LETTERS = {
    "M": [("l", 4, 88, 4, 4), ("l", 4, 4, 30, 60), ("l", 30, 60, 56, 4), ("l", 56, 4, 56, 88)],
    "a": [("a", 28, 62, 22, 0, 360), ("l", 50, 40, 50, 88)],
    "r": [("l", 8, 40, 8, 88), ("a", 30, 62, 22, 180, 300)],
    "i": [("l", 10, 42, 10, 88), ("d", 10, 22, 6)],
    "v": [("l", 6, 40, 30, 88), ("l", 30, 88, 54, 40)],
    "n": [("l", 8, 40, 8, 88), ("a", 30, 62, 22, 180, 360), ("l", 52, 62, 52, 88)],
    "e": [("l", 8, 62, 52, 62), ("a", 30, 62, 22, 0, 320)],
}

ADVANCES = {"M": 70, "a": 60, "r": 44, "i": 28, "v": 60, "n": 62, "e": 60}


def lettering(m, text, x0, y0, scale, width):
    x = x0
    for ch in text:
        for s in LETTERS[ch]:
            if s[0] == "l":
                m.stroke(x + s[1] * scale, y0 + s[2] * scale, x + s[3] * scale, y0 + s[4] * scale, width)
            elif s[0] == "a":
                m.arc(x + s[1] * scale, y0 + s[2] * scale, s[3] * scale, math.radians(s[4]),
                      math.radians(s[5]), width)
            else:
                m.disc(x + s[1] * scale, y0 + s[2] * scale, s[3] * scale)
        x += ADVANCES[ch] * scale


# ---------------------------------------------------------------- icons

def icon(kind):
    m = mask(64, 64)
    if kind == "flag":
        m.stroke(14, 8, 14, 58, 5)
        m.polygon([(16, 8), (54, 14), (42, 24), (54, 34), (16, 32)])
    elif kind == "gear":
        for i in range(8):
            a = 2 * math.pi * i / 8
            m.stroke(32 + 14 * math.cos(a), 32 + 14 * math.sin(a), 32 + 26 * math.cos(a), 32 + 26 * math.sin(a), 9)
        m.disc(32, 32, 19)
        m.disc(32, 32, 8, 0)
    elif kind == "help":
        m.arc(32, 22, 13, math.radians(180), math.radians(405), 7)
        m.stroke(41, 31, 32, 40, 7)
        m.stroke(32, 40, 32, 44, 7)
        m.disc(32, 55, 5)
    elif kind == "play":
        m.polygon([(16, 8), (56, 32), (16, 56)])
    elif kind == "door":
        m.rect(10, 6, 44, 10)
        m.rect(10, 6, 14, 58)
        m.rect(40, 6, 44, 58)
        m.polygon([(14, 10), (34, 16), (34, 60), (14, 58)])
        m.disc(29, 36, 2.5, 0)
        m.stroke(46, 32, 60, 32, 4)
        m.polygon([(54, 24), (62, 32), (54, 40)])
    return rgba_rows(m, (255, 255, 255))


# ---------------------------------------------------------------- harbour

def lerp(a, b, t):
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(3))


def harbour(width=1920, height=1080):
    # A little above the middle of the screen, so that the drifting ships
    # (their keels at the middle) sail on the water.
    horizon = int(height * 0.47)
    sky_top, sky_mid, sky_low = (18, 24, 64), (96, 62, 110), (246, 146, 72)
    sea_near, sea_far = (10, 16, 36), (70, 56, 92)
    sun_x, sun_y, sun_r = width * 0.64, horizon - 40, 70
    # The skyline of the harbour: quay, sheds, cranes, a lighthouse.
    land = mask(width, height)
    land.rect(0, horizon - 24, width * 0.46, horizon + 6)
    land.rect(width * 0.82, horizon - 30, width, horizon + 6)
    for i, (x, w, h) in enumerate([(40, 160, 90), (220, 120, 60), (360, 200, 110), (600, 90, 70), (720, 110, 50)]):
        land.rect(x, horizon - 24 - h, x + w, horizon - 20)
        land.polygon([(x - 6, horizon - 24 - h), (x + w / 2, horizon - 50 - h), (x + w + 6, horizon - 24 - h)])
    for x in (150, 470, 820):
        land.stroke(x, horizon - 24, x, horizon - 260, 10)
        land.stroke(x - 40, horizon - 250, x + 170, horizon - 250, 10)
        land.stroke(x, horizon - 300, x + 60, horizon - 250, 5)
        land.stroke(x + 140, horizon - 250, x + 140, horizon - 180, 3)
    lx = width * 0.9
    land.polygon([(lx - 26, horizon - 30), (lx + 26, horizon - 30), (lx + 14, horizon - 250), (lx - 14, horizon - 250)])
    land.rect(lx - 22, horizon - 280, lx + 22, horizon - 250)
    land.polygon([(lx - 26, horizon - 280), (lx, horizon - 310), (lx + 26, horizon - 280)])
    cargo_ship(land, 1.1, 1.1, width * 0.5, horizon - 250)
    # Lit windows of the sheds and the lighthouse lamp.
    lights = mask(width, height)
    for x in range(60, 780, 46):
        lights.rect(x, horizon - 70, x + 14, horizon - 58)
    lights.rect(lx - 16, horizon - 276, lx + 16, horizon - 256)
    rows = []
    for y in range(height):
        row = bytearray()
        if y < horizon:
            t = y / horizon
            base = lerp(sky_top, sky_mid, t / 0.6) if t < 0.6 else lerp(sky_mid, sky_low, (t - 0.6) / 0.4)
        else:
            t = (y - horizon) / (height - horizon)
            base = lerp(sea_far, sea_near, t ** 0.6)
        for x in range(width):
            if y < horizon:
                d = math.hypot(x - sun_x, y - sun_y)
                glow = max(0.0, 1.0 - d / 600.0) ** 2
                c = lerp(base, (255, 200, 120), glow * 0.7)
                if d < sun_r:
                    c = (255, 214, 150)
            else:
                # The sun's path on the water: broken streaks.
                spread = 40 + (y - horizon) * 0.9
                near = max(0.0, 1.0 - abs(x - sun_x) / spread)
                ripple = 0.5 + 0.5 * math.sin(y * 0.9 + math.sin(x * 0.05) * 3)
                c = lerp(base, (250, 170, 90), near * ripple * 0.8)
            a = land.coverage(x, y) if horizon - 330 <= y <= horizon + 8 else 0
            if a:
                c = lerp(c, (14, 12, 24), a)
                l = lights.coverage(x, y)
                if l:
                    c = lerp(c, (255, 210, 120), l)
            row.extend((int(c[0]), int(c[1]), int(c[2])))
        rows.append(row)
    return rows


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "resources/images"
    os.makedirs(out, exist_ok=True)

    def save(name, width, height, rows, alpha):
        with open(os.path.join(out, name), "wb") as f:
            f.write(png(width, height, rows, alpha))

    name = mask(512, 128)
    lettering(name, "Marivane", 16, 16, 1.0, 9)
    save("start_name.png", 512, 128, rgba_rows(name, (250, 246, 236)), True)
    a = mask(512, 256)
    cargo_ship(a)
    save("start_ship_a.png", 512, 256, rgba_rows(a, (20, 18, 30)), True)
    b = mask(512, 256)
    schooner(b)
    # She sails to the left, towards the cargo ship.
    for row in b.s:
        row.reverse()
    save("start_ship_b.png", 512, 256, rgba_rows(b, (20, 18, 30)), True)
    for file, kind in [("icon_flag.png", "flag"), ("icon_gear.png", "gear"), ("icon_help.png", "help"),
                       ("icon_play.png", "play"), ("icon_door.png", "door")]:
        save(file, 64, 64, icon(kind), True)
    save("start_harbour.png", 1920, 1080, harbour(), False)


if __name__ == "__main__":
    main()
