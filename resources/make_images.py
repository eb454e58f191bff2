#!/usr/bin/env python3
"""Draws the program's images: the main window's logo and the window and tray icon (ICO), and
the device settings dialog's device pictures, digit buttons and LED buttons (PNG).

Usage: make_images.py <output folder>
       make_images.py --list     (the names of the files it draws, one a line)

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

    def fill(self, left, top, right, bottom, colour):
        """An opaque rectangle, clipped to the canvas."""
        r, g, b = colour
        for y in range(max(0, top), min(self.height, bottom)):
            row = self.pixels[y]
            for x in range(max(0, left), min(self.width, right)):
                row[x] = (r, g, b, 255)

    def ring(self, cx, cy, radius, width, colour):
        """A circle's outline with a soft edge."""
        for y in range(int(cy - radius - 1), int(cy + radius + 2)):
            for x in range(int(cx - radius - 1), int(cx + radius + 2)):
                distance = abs(math.hypot(x + 0.5 - cx, y + 0.5 - cy) - radius)
                self.blend(x, y, colour, width / 2 + 0.5 - distance)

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


# ---- the device settings dialog

BODY = (52, 56, 64)
RIM = (28, 30, 34)
GLASS = (18, 10, 10)
WHITE = (235, 238, 242)
GREY = (120, 124, 130)

SEGMENTS = "abcdefg"  # an "8" lights all seven


def seven_segment(canvas, left, top, width, height, colour, point=False):
    """An "8" of seven bars inside the box, with a decimal point when asked."""
    t = max(2, width // 7)
    x0, x1 = left + t, left + width - t - (t if point else 0)
    y0, ym, y1 = top + t, top + height // 2, top + height - t
    bars = {
        "a": (x0 + t, y0 - t, x1 - t, y0),
        "g": (x0 + t, ym - t // 2, x1 - t, ym - t // 2 + t),
        "d": (x0 + t, y1, x1 - t, y1 + t),
        "f": (x0, y0, x0 + t, ym - t // 2),
        "b": (x1 - t, y0, x1, ym - t // 2),
        "e": (x0, ym + t // 2, x0 + t, y1),
        "c": (x1 - t, ym + t // 2, x1, y1),
    }
    for name in SEGMENTS:
        l, t_, r, b = bars[name]
        canvas.rounded_box(l, t_, r, b, 1, colour)
    if point:
        canvas.disc(left + width - t - 1, y1 + t / 2, t * 0.6, colour)


# The states of a digit button: the segments' colour and the frame around them.
DIGIT_STATES = {
    "active": ((240, 50, 40), (70, 20, 20)),
    "used": ((120, 70, 40), (40, 30, 26)),
    "inactive": ((70, 72, 78), (30, 31, 34)),
    "selected": ((60, 230, 90), (20, 70, 30)),
}


def draw_digit(width, height, state, point=False):
    lit, frame = DIGIT_STATES[state]
    canvas = Canvas(width, height)
    canvas.rounded_box(0, 0, width, height, 3, frame)
    canvas.rounded_box(2, 2, width - 2, height - 2, 2, GLASS)
    seven_segment(canvas, 3, 4, width - 6, height - 10, lit, point)
    return canvas


def draw_lcd_character(width, height, state):
    """A character cell of the LCD: a block of 5 x 7 dots."""
    lit, frame = DIGIT_STATES[state]
    canvas = Canvas(width, height)
    canvas.rounded_box(0, 0, width, height, 2, frame)
    canvas.fill(2, 2, width - 2, height - 2, (20, 30, 60))
    dot = (width - 6) / 5
    for row in range(7):
        for column in range(5):
            canvas.disc(3 + dot * (column + 0.5), 5 + (height - 10) / 7 * (row + 0.5), dot * 0.38, lit)
    return canvas


LED_COLOURS = {"red": RED, "blue": BLUE, "amber": AMBER, "green": GREEN}


def draw_led(colour, selected):
    canvas = Canvas(24, 24)
    if selected:
        canvas.disc(12, 12, 11.5, WHITE)
        canvas.disc(12, 12, 9.5, INK)
    else:
        canvas.disc(12, 12, 10.5, INK)
    canvas.disc(12, 12, 7.5 if selected else 8, LED_COLOURS[colour] if selected else tuple(c // 2 for c in LED_COLOURS[colour]))
    return canvas


def rev_bar(canvas, left, right, y, count, radius):
    step = (right - left) / max(1, count - 1)
    for i, colour in enumerate(rev_colours(count)):
        canvas.disc(left + i * step, y, radius, colour)


def display(canvas, left, top, digits, digit_width, digit_height, gap=1):
    """A window of 7-segment digits."""
    width = digits * (digit_width + gap) + 6
    canvas.rounded_box(left, top, left + width, top + digit_height + 6, 4, RIM)
    for d in range(digits):
        seven_segment(canvas, left + 4 + d * (digit_width + gap), top + 4, digit_width - 2, digit_height - 2,
                      (150, 30, 26))


def box_device(width, height):
    canvas = Canvas(width, height)
    canvas.rounded_box(0, 0, width, height, 14, RIM)
    canvas.rounded_box(4, 4, width - 4, height - 4, 11, BODY)
    return canvas


def wheel_device(width, height, round_rim):
    """A steering wheel: a round rim or a formula wheel's grips, and a hub."""
    canvas = Canvas(width, height)
    cx, cy = width / 2, height / 2
    if round_rim:
        canvas.ring(cx, cy + 30, 100, 16, RIM)
    else:
        canvas.rounded_box(40, 20, 90, height - 5, 20, RIM)
        canvas.rounded_box(width - 90, 20, width - 40, height - 5, 20, RIM)
    canvas.rounded_box(90, 10, width - 90, height - 20, 16, BODY)
    return canvas


def draw_sli(digits_per_display, with_displays=True):
    canvas = box_device(450, 145)
    rev_bar(canvas, 60, 390, 16, 13, 6)
    if with_displays:
        display(canvas, 12, 40, digits_per_display, 30, 40)
        display(canvas, 450 - 12 - digits_per_display * 31 - 6, 40, digits_per_display, 30, 40)
    for x in (20, 50, 80, 370, 400, 430):
        canvas.disc(x, 122, 7, AMBER)
    return canvas


def draw_simdash():
    canvas = box_device(467, 223)
    rev_bar(canvas, 70, 397, 14, 15, 6)
    display(canvas, 40, 30, 6, 25, 36)
    display(canvas, 241, 30, 6, 25, 36)
    canvas.rounded_box(60, 95, 400, 180, 6, (20, 30, 60))
    for y, colour in ((50, RED), (75, GREEN), (100, BLUE)):
        canvas.disc(20, y, 7, colour)
        canvas.disc(447, y, 7, colour)
    return canvas


def draw_fanatec(leds_low):
    canvas = wheel_device(450, 145, round_rim=False)
    display(canvas, 180, 40 if not leds_low else 14, 3, 30, 40)
    y = 78 if leds_low else 10
    for i, colour in enumerate([AMBER] * 3 + [RED] * 3 + [BLUE] * 3):
        canvas.disc(135 + i * 24, y, 6, colour)
    return canvas


def draw_round_wheel(led_colours, display_digits=0):
    canvas = wheel_device(450, 145, round_rim=True)
    count = len(led_colours)
    for i, colour in enumerate(led_colours):
        canvas.disc(225 - (count - 1) * 10 + i * 20, 22, 6, colour)
    if display_digits:
        display(canvas, 180, 40, display_digits, 30, 40)
    return canvas


def device_images():
    """Every image of the device settings dialog, by file name."""
    images = {
        "device_sli_pro.png": lambda: draw_sli(6),
        "device_sli_m.png": lambda: draw_sli(6, with_displays=False),
        "device_sli_f1.png": lambda: draw_sli(4),
        "device_simdash.png": draw_simdash,
        "device_fanatec.png": lambda: draw_fanatec(False),
        "device_fanatec_rim1.png": lambda: draw_fanatec(True),
        "device_logitech.png": lambda: draw_round_wheel([GREEN, GREEN, AMBER, AMBER, RED]),
        "device_srw_s1.png": lambda: draw_round_wheel([RED] * 5 + [GREEN] * 5 + [BLUE] * 5),
        "device_fanatec_wheel.png": lambda: draw_round_wheel([], display_digits=3),
        "device_pc_racer.png": lambda: draw_round_wheel([BLUE] * 2 + [GREEN] * 8 + [RED] * 5),
    }
    for state in DIGIT_STATES:
        images[f"digit_{state}.png"] = lambda state=state: draw_digit(31, 45, state)
        images[f"point_digit_{state}.png"] = lambda state=state: draw_digit(31, 45, state, point=True)
        images[f"simdash_digit_{state}.png"] = lambda state=state: draw_digit(25, 40, state)
        images[f"lcd_character_{state}.png"] = lambda state=state: draw_lcd_character(20, 35, state)
    for colour in LED_COLOURS:
        images[f"led_{colour}.png"] = lambda colour=colour: draw_led(colour, False)
        images[f"led_{colour}_selected.png"] = lambda colour=colour: draw_led(colour, True)
    return images


def outputs():
    return {"logo.png": lambda: png_bytes(draw_logo()),
            "vornelux.ico": lambda: ico_bytes([draw_icon(size) for size in (16, 32, 48)]),
            **{name: (lambda draw=draw: png_bytes(draw())) for name, draw in device_images().items()}}


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    if sys.argv[1] == "--list":
        print("\n".join(outputs()))
        return
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    for name, make in outputs().items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(make())


if __name__ == "__main__":
    main()
