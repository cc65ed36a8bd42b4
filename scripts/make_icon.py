#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Draws the program's icon independently and writes it as a 31 x 31, 4-bit, 16-colour BMP file.

The build grows the icon with the core's own step (resources/icons/, vexilant_make_icons); this
plain drawing is the reference the install test compares it with, byte for byte.

The picture is the program's own start: the default rule 12359 grown from the single live centre
cell of a 31 x 31 grid (dead surroundings) for 31 / 2 = 15 generations. Each cell alive at the end
is coloured by the generation in which the growth first reached it, so the rings of growth show as
bands of colour; dead cells take the background colour.

Usage: scripts/make_icon.py OUTPUT.bmp
"""
import struct
import sys

SIZE = 31
RULE = {1, 2, 3, 5, 9}   # live-cell counts of a 3 x 3 block (the cell included) that give a live cell
GENERATIONS = SIZE // 2

# Entry 0 is the background; 1..15 run from the centre's colour outwards.
PALETTE = [
    (0x10, 0x12, 0x2A),
    (0xFF, 0xFF, 0xFF), (0xFF, 0xF4, 0xA0), (0xFF, 0xE6, 0x40), (0xFF, 0xC8, 0x00),
    (0xFF, 0xA0, 0x00), (0xFF, 0x78, 0x00), (0xF0, 0x50, 0x10), (0xE0, 0x28, 0x28),
    (0xC8, 0x10, 0x50), (0xA0, 0x10, 0x78), (0x78, 0x18, 0xA0), (0x50, 0x28, 0xC0),
    (0x30, 0x48, 0xD8), (0x20, 0x78, 0xE0), (0x20, 0xA8, 0xD0),
]


def grow():
    """Returns the index grid: 0 for dead cells, else the generation (1..15) a cell first came alive."""
    live = [[0] * SIZE for _ in range(SIZE)]
    first = [[0] * SIZE for _ in range(SIZE)]
    centre = SIZE // 2
    live[centre][centre] = 1
    first[centre][centre] = 1
    for generation in range(1, GENERATIONS + 1):
        after = [[0] * SIZE for _ in range(SIZE)]
        for y in range(SIZE):
            for x in range(SIZE):
                count = 0
                for dy in (-1, 0, 1):
                    for dx in (-1, 0, 1):
                        yy, xx = y + dy, x + dx
                        if 0 <= yy < SIZE and 0 <= xx < SIZE:
                            count += live[yy][xx]
                after[y][x] = 1 if count in RULE else 0
                if after[y][x] and not first[y][x]:
                    first[y][x] = generation
        live = after
    return [[first[y][x] if live[y][x] else 0 for x in range(SIZE)] for y in range(SIZE)]


def bmp_bytes(indices):
    """A BITMAPINFOHEADER BMP of 4 bits per pixel, bottom-up rows padded to 4 bytes."""
    row_bytes = ((SIZE * 4 + 31) // 32) * 4
    rows = bytearray()
    for y in reversed(range(SIZE)):
        row = bytearray(row_bytes)
        for x in range(SIZE):
            shift = 4 if x % 2 == 0 else 0
            row[x // 2] |= indices[y][x] << shift
        rows += row
    palette = b"".join(struct.pack("<BBBB", b, g, r, 0) for (r, g, b) in PALETTE)
    offset = 14 + 40 + len(palette)
    info = struct.pack("<IiiHHIIiiII", 40, SIZE, SIZE, 1, 4, 0, len(rows), 2835, 2835, 16, 16)
    header = struct.pack("<2sIHHI", b"BM", offset + len(rows), 0, 0, offset)
    return header + info + palette + bytes(rows)


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: scripts/make_icon.py OUTPUT.bmp")
    path = sys.argv[1]
    assert len(PALETTE) == 16
    with open(path, "wb") as out:
        out.write(bmp_bytes(grow()))


if __name__ == "__main__":
    main()
