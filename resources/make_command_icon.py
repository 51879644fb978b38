#!/usr/bin/env python3
"""Draws the command icon: a lime sticky note on a page, 32 x 32, 16 colours.

Writes command_icon.ico (one image: a 40-byte header, 16 palette entries,
a 4-bit colour mask and a 1-bit transparency mask, 744 bytes in all).
Run it again after changing the picture; the .ico is kept in the repository.
"""
import struct
import sys
from pathlib import Path

# Palette index -> (red, green, blue)
PALETTE = [
    (0, 0, 0),          # 0 black (also behind transparent pixels)
    (255, 255, 255),    # 1 page
    (128, 128, 128),    # 2 page outline
    (192, 192, 192),    # 3 text lines
    (181, 230, 29),     # 4 lime note
    (120, 160, 10),     # 5 note edge
    (214, 245, 110),    # 6 note fold, light
    (60, 90, 0),        # 7 writing on the note
] + [(0, 0, 0)] * 8

SIZE = 32



def draw():
    grid = [['.'] * SIZE for _ in range(SIZE)]

    def box(x0, y0, x1, y1, c):
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                grid[y][x] = c

    # The page, with an outline and lines of text.
    box(3, 1, 24, 30, '2')
    box(4, 2, 23, 29, '1')
    for y in (5, 8, 11, 14, 17, 20):
        box(6, y, 21, y, '3')
    # The lime note over the lower right, its corner folded.
    box(13, 14, 29, 30, '5')
    box(14, 15, 28, 29, '4')
    for i in range(5):  # folded corner, lower right
        for j in range(5 - i):
            grid[29 - i][28 - j] = '.' if i + j < 2 else grid[29 - i][28 - j]
    for i in range(4):
        box(24 + i, 26 + (3 - i), 24 + i, 29 - i, '6')
    box(16, 18, 25, 18, '7')
    box(16, 21, 23, 21, '7')
    box(16, 24, 21, 24, '7')
    return [''.join(r) for r in grid]


def encode(rows):
    header = struct.pack('<IiiHHIIiiII', 40, SIZE, SIZE * 2, 1, 4, 0,
                         SIZE * SIZE // 2 + SIZE * 4, 0, 0, 16, 0)
    palette = b''.join(struct.pack('<BBBB', b, g, r, 0) for r, g, b in PALETTE)
    xor, mask = bytearray(), bytearray()
    for row in reversed(rows):  # bitmaps run bottom-up
        pixels = [0 if c == '.' else int(c) for c in row]
        for x in range(0, SIZE, 2):
            xor.append(pixels[x] << 4 | pixels[x + 1])
        bits = [1 if c == '.' else 0 for c in row]
        for x in range(0, SIZE, 8):
            byte = 0
            for b in bits[x:x + 8]:
                byte = byte << 1 | b
            mask.append(byte)
    image = header + palette + bytes(xor) + bytes(mask)
    assert len(image) == 744, len(image)
    directory = struct.pack('<HHH', 0, 1, 1)
    entry = struct.pack('<BBBBHHII', SIZE, SIZE, 16, 0, 1, 4, len(image), 22)
    return directory + entry + image


def main():
    out = Path(sys.argv[1]) if len(sys.argv) > 1 else \
        Path(__file__).with_name('command_icon.ico')
    out.write_bytes(encode(draw()))


if __name__ == '__main__':
    main()
