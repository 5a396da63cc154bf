#!/usr/bin/env python3
"""Writes the six LED pictures as 4-bit-per-pixel BMP files next to this script.

Each picture is given below as letters, top row first:
W white, S silver, G gray, K black, L lime (the lamp area that the LED recolours).

The files are uncompressed device-independent bitmaps (BITMAPFILEHEADER followed by
BITMAPINFOHEADER), 4 bits per pixel, with the standard 16-colour palette in its usual
order, rows stored bottom-up and padded to whole 32-bit words. Run it again after
changing a picture and commit the .bmp files it writes.
"""

import os
import struct
import sys

# The standard 16-colour palette, in index order, as (red, green, blue).
PALETTE = [
    (0, 0, 0),        # black
    (128, 0, 0),      # maroon
    (0, 128, 0),      # green
    (128, 128, 0),    # olive
    (0, 0, 128),      # navy
    (128, 0, 128),    # purple
    (0, 128, 128),    # teal
    (192, 192, 192),  # silver
    (128, 128, 128),  # gray
    (255, 0, 0),      # red
    (0, 255, 0),      # lime
    (255, 255, 0),    # yellow
    (0, 0, 255),      # blue
    (255, 0, 255),    # fuchsia
    (0, 255, 255),    # aqua
    (255, 255, 255),  # white
]

# Palette index of each letter.
LETTERS = {"K": 0, "S": 7, "G": 8, "L": 10, "W": 15}

PICTURES = {
    "ALEDSM": """
WWWWWWWWWWWWWWWW
WSSSSKKKKKKSSSSG
WSSSKWWWWWSKSSSG
WSSKWWKKKKSSKSSG
WSKWWKLLLLKSSKSG
WKWWKWLWLLLKSGKG
WKWKLLWLLLLLKGKG
WKWKLWLLLLLLKGKG
WKWKLLLLLLLLKGKG
WKWKLLLLLLLLKGKG
WKSSKLLLLLLKGGKG
WSKSSKLLLLKGGKSG
WSSKSSKKKKGGKSSG
WSSSKGGGGGGKSSSG
WSSSSKKKKKKSSSSG
GGGGGGGGGGGGGGGG
""",
    "ALEDLG": """
WWWWWWWWWWWWWWWWWWWWWW
WSSSSSSSKKKKKKSSSSSSSG
WSSSSSKKWWWWWWKKSSSSSG
WSSSKKWWKKKKKKSSKKSSSG
WSSKWWKKLLLLLLKKSSKSSG
WSSKWKLLLLLLLLLLKSKSSG
WSKWKLLLWWLLLLLLLKSKSG
WSKWKLLWWLLLLLLLLKSKSG
WKWKLLWWLLLLLLLLLLKGKG
WKWKLLWLLLLLLLLLLLKGKG
WKWKLLLLLLLLLLLLLLKGKG
WKWKLWWLLLLLLLLLLLKGKG
WKWKLWWLLLLLLLLLLLKGKG
WKWKLLLLLLLLLLLLLLKGKG
WSKSKLLLLLLLLLLLLKGKSG
WSKSKLLLLLLLLLLLLKGKSG
WSSKSKLLLLLLLLLLKGKSSG
WSSKSSKKLLLLLLKKGGKSSG
WSSSKKSSKKKKKKGGKKSSSG
WSSSSSKKGGGGGGKKSSSSSG
WSSSSSSSKKKKKKSSSSSSSG
GGGGGGGGGGGGGGGGGGGGGG
""",
    "ALEDSQSM": """
WWWWWWWWWWWWWWWW
WKKKKKKKKKKKKKKG
WKSSSSSSSSSSSSKG
WKSKKKKKKKKKKGKG
WKSKLLLLLLLLKGKG
WKSKLLWWWLLLKGKG
WKSKLWWLLLLLKGKG
WKSKLWLLLLLLKGKG
WKSKLLLLLLLLKGKG
WKSKLLLLLLLLKGKG
WKSKLLLLLLLLKGKG
WKSKLLLLLLLLKGKG
WKSKKKKKKKKKKGKG
WKSGGGGGGGGGGGKG
WKKKKKKKKKKKKKKG
WGGGGGGGGGGGGGGG
""",
    "ALEDSQLG": """
WWWWWWWWWWWWWWWWWWWWWW
WKKKKKKKKKKKKKKKKKKKKG
WKSSSSSSSSSSSSSSSSSSKG
WKSKKKKKKKKKKKKKKKKGKG
WKSKLLLLLLLLLLLLLLKGKG
WKSKLLLLLLLLLLLLLLKGKG
WKSKLLLLWWLLLLLLLLKGKG
WKSKLLLWWLLLLLLLLLKGKG
WKSKLLWWLLLLLLLLLLKGKG
WKSKLLWLLLLLLLLLLLKGKG
WKSKLLLLLLLLLLLLLLKGKG
WKSKLLLLLLLLLLLLLLKGKG
WKSKLLLLLLLLLLLLLLKGKG
WKSKLLLLLLLLLLLLLLKGKG
WKSKLLLLLLLLLLLLLLKGKG
WKSKLLLLLLLLLLLLLLKGKG
WKSKLLLLLLLLLLLLLLKGKG
WKSKLLLLLLLLLLLLLLKGKG
WKSKKKKKKKKKKKKKKKKGKG
WKSGGGGGGGGGGGGGGGGGKG
WKKKKKKKKKKKKKKKKKKKKG
GGGGGGGGGGGGGGGGGGGGGG
""",
    "ALEDVT": """
WWWWWWWWWWWWWW
WKKKKKKKKKKKKG
WKSSSSSSSSSSKG
WKSKKKKKKKKGKG
WKSKLLLLLLKGKG
WKSKLLWWLLKGKG
WKSKLWWLLLKGKG
WKSKLWLLLLKGKG
WKSKLWLLLLKGKG
WKSKLLLLLLKGKG
WKSKLLLLLLKGKG
WKSKLLLLLLKGKG
WKSKLLLLLLKGKG
WKSKLLLLLLKGKG
WKSKLLLLLLKGKG
WKSKLLLLLLKGKG
WKSKLLLLLLKGKG
WKSKLLLLLLKGKG
WKSKKKKKKKKGKG
WKSGGGGGGGGGKG
WKKKKKKKKKKKKG
GGGGGGGGGGGGGG
""",
    "ALEDHZ": """
WWWWWWWWWWWWWWWWWWWWWW
WKKKKKKKKKKKKKKKKKKKKG
WKSSSSSSSSSSSSSSSSSSKG
WKSKKKKKKKKKKKKKKKKGKG
WKSKLLLLLLLLLLLLLLKGKG
WKSKLLWWWLLLLLLLLLKGKG
WKSKLWWLLLLLLLLLLLKGKG
WKSKLWLLLLLLLLLLLLKGKG
WKSKLLLLLLLLLLLLLLKGKG
WKSKLLLLLLLLLLLLLLKGKG
WKSKKKKKKKKKKKKKKKKGKG
WKGGGGGGGGGGGGGGGGGGKG
WKKKKKKKKKKKKKKKKKKKKG
GGGGGGGGGGGGGGGGGGGGGG
""",
}

# Width x height that each picture must have.
SIZES = {
    "ALEDSM": (16, 16),
    "ALEDLG": (22, 22),
    "ALEDSQSM": (16, 16),
    "ALEDSQLG": (22, 22),
    "ALEDVT": (14, 22),
    "ALEDHZ": (22, 14),
}


def rows_of(name):
    rows = PICTURES[name].split()
    width, height = SIZES[name]
    if len(rows) != height or any(len(row) != width for row in rows):
        raise ValueError(f"{name}: picture is not {width} x {height}")
    return rows


def bmp_bytes(rows):
    width, height = len(rows[0]), len(rows)
    row_bytes = ((width * 4 + 31) // 32) * 4
    pixels = bytearray()
    for row in reversed(rows):  # bottom-up
        indexes = [LETTERS[c] for c in row]
        if len(indexes) % 2:
            indexes.append(0)
        line = bytes((indexes[i] << 4) | indexes[i + 1] for i in range(0, len(indexes), 2))
        pixels += line.ljust(row_bytes, b"\0")
    palette = b"".join(struct.pack("<BBBB", b, g, r, 0) for (r, g, b) in PALETTE)
    offset = 14 + 40 + len(palette)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 4, 0, len(pixels), 0, 0, 16, 0)
    header = struct.pack("<2sIHHI", b"BM", offset + len(pixels), 0, 0, offset)
    return header + info + palette + bytes(pixels)


def main():
    out_dir = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    for name in PICTURES:
        with open(os.path.join(out_dir, name + ".bmp"), "wb") as f:
            f.write(bmp_bytes(rows_of(name)))


if __name__ == "__main__":
    main()
