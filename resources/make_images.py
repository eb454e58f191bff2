#!/usr/bin/env python3
"""Draws the program's images: the main window's logo (PNG) and the window and tray icon (ICO).

Usage: make_images.py <output folder>

Everything is drawn here from a few shapes (a bar of rev lights, a ring of LEDs and a small
pixel font), so the build needs nothing beyond Python itself.
"""
import math
import os
import struct
import sys
import zlib

# A 5 x 7 pixel font for the word mark, one string of five bits per row.
GLYPHS = {
    "V": ["10001", "10001", "10001", "10001", "10001", "01010", "00100"],
    "O": ["01110", "10001", "10001", "10001", "10001", "10001", "01110"],
    "R": ["11110", "10001", "10001", "11110", "10100", "10010", "10001"],
    "N": ["10001", "11001", "10101", "10011", "10001", "10001", "10001"],
    "E": ["11111", "10000", "10000", "11110", "10000", "10000", "11111"],
    "L": ["10000", "10000", "10000", "10000", "10000", "10000", "11111"],
    "U": ["10001", "10001", "10001", "10001", "10001", "10001", "01110"],
    "X": ["10001", "10001", "01010", "00100", "01010", "10001", "10001"],
}

GREEN = (40, 200, 70)
AMBER = (250, 180, 20)
RED = (230, 40, 40)
BLUE = (40, 110, 240)
INK = (36, 40, 48)


class Canvas:
    """Straight (not premultiplied) RGBA pixels, transparent at the start."""

    def __init__(self, width, height):
        self.width = width
        self.height = height
        self.pixels = [[(0, 0, 0, 0)] * width for _ in range(height)]

    def blend(self, x, y, colour, coverage):
        if not (0 <= x < self.width and 0 <= y < self.height) or coverage <= 0:
            return
        r, g, b = colour
        alpha = min(1.0, coverage)
        dr, dg, db, da = self.pixels[y][x]
        da /= 255.0
        out = alpha + da * (1 - alpha)
        mix = lambda s, d: int(round((s * alpha + d * da * (1 - alpha)) / out))
        self.pixels[y][x] = (mix(r, dr), mix(g, dg), mix(b, db), int(round(out * 255)))

    def disc(self, cx, cy, radius, colour):
        """A filled circle with a soft edge, lit a little towards its top left."""
        for y in range(int(cy - radius - 1), int(cy + radius + 2)):
            for x in range(int(cx - radius - 1), int(cx + radius + 2)):
                distance = math.hypot(x + 0.5 - cx, y + 0.5 - cy)
                coverage = radius + 0.5 - distance
                if coverage <= 0:
                    continue
                light = max(0.0, 1.0 - math.hypot(x + 0.5 - (cx - radius / 3), y + 0.5 - (cy - radius / 3)) / radius)
                shade = tuple(min(255, int(c + (255 - c) * 0.55 * light)) for c in colour)
                self.blend(x, y, shade, coverage)

    def rounded_box(self, left, top, right, bottom, radius, colour):
        for y in range(top, bottom):
            for x in range(left, right):
                dx = max(left + radius - (x + 0.5), 0, (x + 0.5) - (right - radius))
                dy = max(top + radius - (y + 0.5), 0, (y + 0.5) - (bottom - radius))
                self.blend(x, y, colour, radius + 0.5 - math.hypot(dx, dy))

    def text(self, left, top, word, scale, colour):
        x = left
        for letter in word:
            for row, bits in enumerate(GLYPHS[letter]):
                for column, bit in enumerate(bits):
                    if bit == "1":
                        for dy in range(scale):
                            for dx in range(scale):
                                self.blend(x + column * scale + dx, top + row * scale + dy, colour, 1.0)
            x += 6 * scale


def png_bytes(canvas):
    raw = b"".join(b"\0" + b"".join(struct.pack("4B", *p) for p in row) for row in canvas.pixels)
    chunk = lambda kind, data: (struct.pack(">I", len(data)) + kind + data
                                + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))
    header = struct.pack(">IIBBBBB", canvas.width, canvas.height, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9))
            + chunk(b"IEND", b""))


def ico_bytes(canvases):
    """An icon file of 32-bit images (BGRA, bottom-up, with the AND mask the format wants)."""
    images = []
    for canvas in canvases:
        size = canvas.width
        header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
        colour = b"".join(struct.pack("4B", p[2], p[1], p[0], p[3])
                          for row in reversed(canvas.pixels) for p in row)
        mask_row = ((size + 31) // 32) * 4
        mask = b"".join(
            bytes(sum((0x80 >> (x % 8)) for x in range(byte * 8, min(size, byte * 8 + 8)) if row[x][3] == 0)
                  for byte in range(mask_row))
            for row in reversed(canvas.pixels))
        images.append((size, header + colour + mask))
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, data in images:
        out += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    return out + b"".join(data for _, data in images)


def rev_colours(count):
    """Green, then amber, then red, then the blue shift lights, as on a rev bar."""
    steps = [GREEN] * 4 + [AMBER] * 2 + [RED] * 2 + [BLUE] * 2
    return [steps[i * len(steps) // count] for i in range(count)]


def draw_logo():
    logo = Canvas(240, 64)
    logo.rounded_box(0, 0, 240, 64, 10, INK)
    for i, colour in enumerate(rev_colours(10)):
        logo.disc(24 + i * 21.3, 16, 7, colour)
    logo.text(24, 32, "VORNELUX", 4, (235, 238, 242))
    return logo


def draw_icon(size):
    icon = Canvas(size, size)
    centre = size / 2
    icon.disc(centre, centre, size / 2 - 0.5, INK)
    leds = 10
    for i, colour in enumerate(rev_colours(leds)):
        # A ring open at the bottom, lit clockwise from the lower left, like a rev gauge.
        angle = math.radians(225 - i * 270 / (leds - 1))
        ring = size * 0.34
        icon.disc(centre + ring * math.cos(angle), centre - ring * math.sin(angle), max(1.0, size * 0.075), colour)
    icon.disc(centre, centre, max(1.0, size * 0.12), (235, 238, 242))
    return icon


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "logo.png"), "wb") as f:
        f.write(png_bytes(draw_logo()))
    with open(os.path.join(folder, "vornelux.ico"), "wb") as f:
        f.write(ico_bytes([draw_icon(size) for size in (16, 32, 48)]))


if __name__ == "__main__":
    main()
