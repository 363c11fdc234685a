#!/usr/bin/env python3
"""Draws saver.ico, the demo screen saver's icon: a monitor whose dark screen shows three
coloured names drifting at different heights. Run by hand when the picture changes; the build
uses the committed saver.ico."""
import struct
import sys

FRAME = (0x60, 0x60, 0x68)
FRAME_LIGHT = (0xA8, 0xA8, 0xB0)
SCREEN = (0x10, 0x14, 0x30)
STAND = (0x48, 0x48, 0x50)
NAMES = [(0xFF, 0xD7, 0x00), (0x00, 0xBF, 0xFF), (0xFF, 0x69, 0xB4)]


def draw(size):
    """Rows of (r, g, b, a) from the top, for a size x size icon."""
    s = size / 32.0
    pixels = [[(0, 0, 0, 0)] * size for _ in range(size)]

    def fill(x0, y0, x1, y1, colour):
        for y in range(int(y0 * s), max(int(y0 * s) + 1, int(y1 * s))):
            for x in range(int(x0 * s), max(int(x0 * s) + 1, int(x1 * s))):
                if 0 <= x < size and 0 <= y < size:
                    pixels[y][x] = colour + (255,)

    fill(1, 3, 31, 25, FRAME)
    fill(1, 3, 31, 4, FRAME_LIGHT)
    fill(3, 5, 29, 23, SCREEN)
    fill(13, 25, 19, 28, STAND)
    fill(8, 28, 24, 30, STAND)
    # The names: short bars of "text" with gaps between the characters.
    for (x0, y0, length), colour in zip([(5, 7, 5), (12, 13, 6), (6, 19, 4)], NAMES):
        for i in range(length):
            fill(x0 + 2 * i, y0, x0 + 2 * i + 1.5, y0 + 2, colour)
    return pixels


def bitmap(size):
    """One icon image: BITMAPINFOHEADER, 32-bit colours bottom-up, then the AND mask."""
    pixels = draw(size)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    colours = b"".join(
        bytes((b, g, r, a)) for row in reversed(pixels) for (r, g, b, a) in row)
    mask_row = ((size + 31) // 32) * 4
    mask = b""
    for row in reversed(pixels):
        bits = 0
        for x, (_, _, _, a) in enumerate(row):
            if a == 0:
                bits |= 1 << (mask_row * 8 - 1 - x)
        mask += bits.to_bytes(mask_row, "big")
    return header + colours + mask


def main(path):
    images = [bitmap(32), bitmap(16)]
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, image in zip((32, 16), images):
        out += struct.pack("<BBBBHHII", size, size, 0, 0, 1, 32, len(image), offset)
        offset += len(image)
    out += b"".join(images)
    with open(path, "wb") as f:
        f.write(out)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "saver.ico")
