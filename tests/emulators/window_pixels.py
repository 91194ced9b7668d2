"""What an emulator's window shows, as pixels: its dump by xwd (X Window Dump format), read here."""

import struct
import subprocess

HEADER = struct.Struct(">25I")  # the dump's header: 25 big-endian 32-bit fields


def pixel_colours(session):
    """{(r, g, b): pixels} of the session's emulator window."""
    dump = subprocess.run(["xwd", "-silent", "-id", session.window], env=session.env, capture_output=True,
                          check=True, timeout=15).stdout
    (header_size, _version, _format, _depth, width, height, _xoffset, byte_order, _unit, _bit_order, _pad,
     bits_per_pixel, bytes_per_line, _visual, red_mask, green_mask, blue_mask, _bits_per_rgb, _entries,
     colours, *_window) = HEADER.unpack_from(dump)
    if bits_per_pixel != 32:
        raise AssertionError(f"a dump of {bits_per_pixel} bits a pixel is not read here")
    image = dump[header_size + 12 * colours:]
    order = "<" if byte_order == 0 else ">"
    counts = {}
    for row in range(height):
        line = image[row * bytes_per_line: row * bytes_per_line + 4 * width]
        for (pixel,) in struct.iter_unpack(order + "I", line):
            rgb = tuple((pixel & mask) >> shift(mask) for mask in (red_mask, green_mask, blue_mask))
            counts[rgb] = counts.get(rgb, 0) + 1
    return counts


def shift(mask):
    return (mask & -mask).bit_length() - 1
