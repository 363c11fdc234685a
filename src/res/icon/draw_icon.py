#!/usr/bin/env python3
"""Draws the installer's icon and writes it as installer.ico beside this script.

A small monitor whose screen shows a night sky (the screen saver) with a green arrow pointing
into it (the installing), at 16, 32 and 48 pixels, 32-bit colour with alpha. Run it again after
changing the drawing; the .ico is committed so that builds need no Python.
"""
import math
import os
import struct


def draw(size):
    """Returns size*size RGBA tuples, rows top first."""
    s = size / 32.0  # the drawing is made for 32 pixels and scaled
    pixels = [[(0, 0, 0, 0)] * size for _ in range(size)]

    def fill(x0, y0, x1, y1, colour):
        for y in range(max(0, int(round(y0 * s))), min(size, int(round(y1 * s)))):
            for x in range(max(0, int(round(x0 * s))), min(size, int(round(x1 * s)))):
                pixels[y][x] = colour

    # Stand and foot of the monitor.
    fill(13, 24, 19, 27, (120, 120, 128, 255))
    fill(8, 27, 24, 29, (90, 90, 98, 255))
    # Frame.
    fill(2, 3, 30, 25, (70, 72, 80, 255))
    # Screen: a night-sky gradient.
    for y in range(int(round(5 * s)), int(round(23 * s))):
        t = (y / s - 5) / 18.0
        colour = (int(20 + 30 * t), int(30 + 50 * t), int(90 + 80 * t), 255)
        for x in range(int(round(4 * s)), int(round(28 * s))):
            pixels[y][x] = colour
    # A crescent moon.
    cx, cy, r = 21.5 * s, 10.5 * s, 3.6 * s
    for y in range(size):
        for x in range(size):
            inside = (x + 0.5 - cx) ** 2 + (y + 0.5 - cy) ** 2 <= r * r
            bite = (x + 0.5 - cx - 1.6 * s) ** 2 + (y + 0.5 - cy + 1.2 * s) ** 2 <= (r * 0.85) ** 2
            if inside and not bite:
                pixels[y][x] = (250, 226, 120, 255)
    # Stars.
    for sx, sy in ((7, 8), (12, 6), (26, 19), (16, 12)):
        fill(sx, sy, sx + 1.2, sy + 1.2, (255, 255, 240, 255))
    # A green arrow down into the screen.
    fill(8.5, 11, 12.5, 16, (60, 190, 90, 255))
    for row in range(6):
        y0 = 16 + row * 0.9
        fill(10.5 - (5 - row) * 0.9, y0, 10.5 + (5 - row) * 0.9, y0 + 0.9, (60, 190, 90, 255))
    return pixels


def bmp_image(size):
    """One icon image: a BITMAPINFOHEADER, 32-bit BGRA rows bottom up, then the AND mask."""
    pixels = draw(size)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    rows = b"".join(bytes(c for r, g, b, a in row for c in (b, g, r, a)) for row in reversed(pixels))
    mask_stride = ((size + 31) // 32) * 4
    mask = bytearray()
    for row in reversed(pixels):
        bits = bytearray(mask_stride)
        for x, (_, _, _, a) in enumerate(row):
            if a == 0:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bits
    return header + rows + bytes(mask)


def main():
    sizes = (16, 32, 48)
    images = [bmp_image(size) for size in sizes]
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, image in zip(sizes, images):
        out += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(image), offset)
        offset += len(image)
    out += b"".join(images)
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "installer.ico")
    with open(path, "wb") as f:
        f.write(out)


if __name__ == "__main__":
    main()
