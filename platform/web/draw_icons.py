#!/usr/bin/env python3
"""Draws the page's icons: an experience chart's bars in the screen's light grey on its black, the last
bar (the level reached) white, in the blocks of a text screen.

Usage: draw_icons.py FOLDER   writes icon-32.png, icon-180.png, icon-192.png, icon-512.png and
                              icon-maskable-512.png into FOLDER.

A maskable icon may be cut to a circle of 80% of its width, so its drawing is smaller, inside that circle.
The PNGs are palette images of three colours, built with zlib alone (no imaging library needed).
"""
import struct
import sys
import zlib
from pathlib import Path

BLACK, GREY, WHITE = 0, 1, 2
PALETTE = bytes([0x00, 0x00, 0x00, 0xAA, 0xAA, 0xAA, 0xFF, 0xFF, 0xFF])

# The drawing on a grid of 12x12 blocks: four bars growing as the experience of the levels does, on a
# base line.
GRID = 12
BARS = [(0, 2), (3, 4), (6, 7), (9, 11)]  # (first column, height in blocks); each bar is 2 blocks wide


def block(x, y):
    """The colour of the block in column x, row y (0 at the top)."""
    if y == GRID - 1:
        return GREY  # the base line
    for i, (left, height) in enumerate(BARS):
        if left <= x < left + 2 and y >= GRID - 1 - height:
            return WHITE if i == len(BARS) - 1 else GREY
    return BLACK


def pixels(size, drawing):
    """Rows of palette indices: the drawing `drawing` pixels wide, centred on black, in whole pixels a
    block."""
    unit = drawing // GRID
    margin = (size - unit * GRID) // 2
    rows = []
    for py in range(size):
        row = bytearray(size)
        y = (py - margin) // unit
        if 0 <= py - margin < unit * GRID:
            for px in range(margin, margin + unit * GRID):
                row[px] = block((px - margin) // unit, y)
        rows.append(bytes(row))
    return rows


def png(rows):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    height, width = len(rows), len(rows[0])
    header = struct.pack(">IIBBBBB", width, height, 8, 3, 0, 0, 0)  # 8-bit palette, no interlace
    raw = b"".join(b"\x00" + row for row in rows)  # filter type 0 on every row
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"PLTE", PALETTE) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__.split("\n\n")[1])
    folder = Path(sys.argv[1])
    folder.mkdir(parents=True, exist_ok=True)
    # The drawing fills three quarters of an icon; a maskable one's fits the circle (0.8 / sqrt 2).
    for name, size, drawing in [("icon-32", 32, 24), ("icon-180", 180, 135), ("icon-192", 192, 144),
                                ("icon-512", 512, 384), ("icon-maskable-512", 512, 288)]:
        (folder / f"{name}.png").write_bytes(png(pixels(size, drawing)))


if __name__ == "__main__":
    main()
