#!/usr/bin/env python3
"""Paints the tapes of the controls overlay compiled into the program.

  resources/images/compass_tape.png   image 600: 1024 x 64; 360 degrees
                                      across, north in the middle; a tick
                                      every 5 degrees (longer every 10), a
                                      label every 30 (N, E, S, W and the
                                      degrees between)
  resources/images/pitch_tape.png     image 601: 64 x 1024; 360 degrees
                                      down, level in the middle; a tick every
                                      5 degrees, a label every 30

White marks on a clear background (alpha 0); the overlay tints them. The
digits and letters are a 5 x 7 cell font drawn here, twice enlarged. Only
the Python standard library is used.

  python3 tools/gui_art/make_tape_art.py resources/images
"""
import os
import struct
import sys
import zlib

GLYPHS = {
    "0": ["01110", "10001", "10011", "10101", "11001", "10001", "01110"],
    "1": ["00100", "01100", "00100", "00100", "00100", "00100", "01110"],
    "2": ["01110", "10001", "00001", "00010", "00100", "01000", "11111"],
    "3": ["11110", "00001", "00001", "01110", "00001", "00001", "11110"],
    "4": ["00010", "00110", "01010", "10010", "11111", "00010", "00010"],
    "5": ["11111", "10000", "11110", "00001", "00001", "10001", "01110"],
    "6": ["00110", "01000", "10000", "11110", "10001", "10001", "01110"],
    "7": ["11111", "00001", "00010", "00100", "01000", "01000", "01000"],
    "8": ["01110", "10001", "10001", "01110", "10001", "10001", "01110"],
    "9": ["01110", "10001", "10001", "01111", "00001", "00010", "01100"],
    "N": ["10001", "11001", "10101", "10011", "10001", "10001", "10001"],
    "E": ["11111", "10000", "10000", "11110", "10000", "10000", "11111"],
    "S": ["01111", "10000", "10000", "01110", "00001", "00001", "11110"],
    "W": ["10001", "10001", "10001", "10101", "10101", "10101", "01010"],
    "-": ["00000", "00000", "00000", "11111", "00000", "00000", "00000"],
}
SCALE = 2
CLEAR = (0, 0, 0, 0)
WHITE = (255, 255, 255, 255)


def png(width, height, pixels):
    raw = bytearray()
    for y in range(height):
        raw.append(0)
        for x in range(width):
            raw.extend(pixels[y * width + x])

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(raw), 9)) +
            chunk(b"IEND", b""))


class picture:
    def __init__(self, width, height):
        self.width, self.height = width, height
        self.pixels = [CLEAR] * (width * height)

    def put(self, x, y):
        # The tapes repeat: marks at an edge continue at the other one.
        self.pixels[(y % self.height) * self.width + (x % self.width)] = WHITE

    def box(self, x1, y1, x2, y2):
        for y in range(y1, y2):
            for x in range(x1, x2):
                self.put(x, y)

    def text(self, cx, cy, label):
        """The label centred on (cx, cy)."""
        w = len(label) * 6 * SCALE - SCALE
        h = 7 * SCALE
        x0, y0 = cx - w // 2, cy - h // 2
        for i, ch in enumerate(label):
            rows = GLYPHS[ch]
            for gy, row in enumerate(rows):
                for gx, bit in enumerate(row):
                    if bit == "1":
                        self.box(x0 + (i * 6 + gx) * SCALE, y0 + gy * SCALE, x0 + (i * 6 + gx + 1) * SCALE,
                                 y0 + (gy + 1) * SCALE)


def compass_label(degrees):
    return {0: "N", 90: "E", 180: "S", 270: "W"}.get(degrees, str(degrees))


def compass_tape():
    w, h = 1024, 64
    p = picture(w, h)
    for d in range(0, 360, 5):
        # Heading d lies right of north by d / 360 of the width.
        x = (w // 2 + round(d * w / 360.0)) % w
        length = 16 if d % 10 == 0 else 8
        p.box(x, h - length, x + 2, h)
        if d % 30 == 0:
            p.text(x + 1, 18, compass_label(d))
    return w, h, p.pixels


def pitch_tape():
    w, h = 64, 1024
    p = picture(w, h)
    for d in range(-180, 180, 5):
        # Level in the middle; angles above the horizon further down the
        # picture, where the overlay's rising texture coordinate shows them
        # higher on the screen.
        y = (h // 2 + round(d * h / 360.0)) % h
        length = 20 if d % 10 == 0 else 10
        p.box(0, y, length, y + 2)
        p.box(w - length, y, w, y + 2)
        if d % 30 == 0:
            p.text(w // 2, y + 1, str(abs(d)) if d != 0 else "0")
    return w, h, p.pixels


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    for name, (w, h, pixels) in {"compass_tape.png": compass_tape(), "pitch_tape.png": pitch_tape()}.items():
        with open(os.path.join(out, name), "wb") as f:
            f.write(png(w, h, pixels))
    return 0


if __name__ == "__main__":
    sys.exit(main())
