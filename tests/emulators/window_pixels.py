"""What an emulator's window shows, as pixels: its dump by xwd (X Window Dump format), read here, and the
cursor found in it."""

import struct
import subprocess
import time
from dataclasses import dataclass

HEADER = struct.Struct(">25I")  # the dump's header: 25 big-endian 32-bit fields


class WindowImage:
    """One dump of the session's emulator window."""

    def __init__(self, session):
        dump = subprocess.run(["xwd", "-silent", "-id", session.window], env=session.env, capture_output=True,
                              check=True, timeout=15).stdout
        (header_size, _version, _format, _depth, self.width, self.height, _xoffset, byte_order, _unit, _bit_order,
         _pad, bits_per_pixel, self.bytes_per_line, _visual, red_mask, green_mask, blue_mask, _bits_per_rgb,
         _entries, colours, *_window) = HEADER.unpack_from(dump)
        if bits_per_pixel != 32:
            raise AssertionError(f"a dump of {bits_per_pixel} bits a pixel is not read here")
        self.image = dump[header_size + 12 * colours:]
        self.order = "<" if byte_order == 0 else ">"
        self.masks = [(mask, shift(mask)) for mask in (red_mask, green_mask, blue_mask)]

    def row(self, y, x0=0, x1=None):
        """The (r, g, b) pixels of row y from x0 to x1."""
        x1 = self.width if x1 is None else x1
        line = self.image[y * self.bytes_per_line + 4 * x0: y * self.bytes_per_line + 4 * x1]
        return [tuple((pixel & mask) >> s for mask, s in self.masks)
                for (pixel,) in struct.iter_unpack(self.order + "I", line)]

    def colours(self, box=None):
        """{(r, g, b): pixels} in box (x0, y0, x1, y1), the whole window without one."""
        x0, y0, x1, y1 = box or (0, 0, self.width, self.height)
        counts = {}
        for y in range(max(0, y0), min(self.height, y1)):
            for rgb in self.row(y, max(0, x0), min(self.width, x1)):
                counts[rgb] = counts.get(rgb, 0) + 1
        return counts


def shift(mask):
    return (mask & -mask).bit_length() - 1


@dataclass(frozen=True)
class Cursor:
    """A cursor as drawn: its shape and colour, and its size in pixels against the cell's."""

    shape: str  # "block", "underline" (in the cell's lower half), "bar", "hollow", "other"; "none"
    colour: tuple = None
    size: tuple = (0, 0)
    cell: tuple = (0, 0)

    def __str__(self):
        if self.shape == "none":
            return "no cursor"
        return f"{self.shape} of {self.size[0]}x{self.size[1]} pixels in a cell of {self.cell[0]}x{self.cell[1]}, " \
               f"colour #{''.join(f'{c:02x}' for c in self.colour)}"


def cell_box(image, cols, rows, row, col):
    """The pixels of cell (row, col), 1-based, of a text area of cols x rows that fills the window but
    for an even border."""
    width, height = image.width // cols, image.height // rows
    left, top = (image.width - cols * width) // 2, (image.height - rows * height) // 2
    x0, y0 = left + (col - 1) * width, top + (row - 1) * height
    return x0, y0, x0 + width, y0 + height


def cursor_in_cell(image, cols, rows, row, col):
    """The cursor drawn on cell (row, col), whose neighbours must be empty: the pixels around the cell,
    half a cell each way, that are not its background (their most common colour)."""
    x0, y0, x1, y1 = cell_box(image, cols, rows, row, col)
    width, height = x1 - x0, y1 - y0
    box = (x0 - width // 2, y0 - height // 2, x1 + width // 2, y1 + height // 2)
    counts = image.colours(box)
    background = max(counts, key=counts.get)
    drawn = {rgb: n for rgb, n in counts.items() if rgb != background}
    if not drawn:
        return Cursor("none")
    colour = max(drawn, key=drawn.get)
    xs, ys = [], []
    for y in range(max(0, box[1]), min(image.height, box[3])):
        for x, rgb in enumerate(image.row(y, max(0, box[0]), min(image.width, box[2])), max(0, box[0])):
            if rgb == colour:
                xs.append(x)
                ys.append(y)
    size = (max(xs) - min(xs) + 1, max(ys) - min(ys) + 1)
    filled = len(xs) / (size[0] * size[1])
    wide, tall = size[0] >= 0.7 * width, size[1] >= 0.7 * height
    if wide and tall:
        shape = "block" if filled > 0.8 else "hollow"
    elif wide and size[1] <= max(3, height // 4) and max(ys) >= y0 + height // 2:
        shape = "underline"
    elif tall and size[0] <= max(3, width // 4):
        shape = "bar"
    else:
        shape = "other"
    return Cursor(shape, colour, size, (width, height))


def wait_for_cursor(session, row, col, shape, colour, timeout=5.0):
    """Dumps the window until the cursor on cell (row, col) has `shape` and `colour`: a blinking
    cursor shows in some of the dumps."""
    seen = []
    deadline = time.monotonic() + timeout
    while True:
        cursor = cursor_in_cell(WindowImage(session), session.cols, session.rows_count, row, col)
        if cursor.shape == shape and cursor.colour == colour:
            return cursor
        if str(cursor) not in seen:
            seen.append(str(cursor))
        if time.monotonic() > deadline:
            raise AssertionError(f"{session.name}: no {shape} cursor of colour "
                                 f"#{''.join(f'{c:02x}' for c in colour)} on row {row}, column {col}; "
                                 f"seen: {'; '.join(seen)}")
        time.sleep(0.01)
