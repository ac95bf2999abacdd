#!/usr/bin/env python3
"""Draws Brimvale's images and writes them next to this script.

    icon.png    48x48 RGBA application icon: a floppy disk on a rounded blue square
    logo.gif    312x56 two-frame animated logo for the About box, looping forever
    static.png  312x56 black picture the logo control shows while not playing

and the same application icon at every size the desktop asks for, which the install puts
under share/icons/hicolor:

    ../packaging/icons/<size>.png   for each size in ICON_SIZES

and icon.ico, those sizes in one Windows icon file (PNG images inside), for the Windows build.

Only the Python standard library is used, so the images can be rebuilt anywhere, byte for
byte the same:

    python3 resources/make_images.py
"""

import math
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
PACKAGING_ICONS = os.path.join(os.path.dirname(HERE), "packaging", "icons")

BLACK = (0, 0, 0)
WHITE = (255, 255, 255)
BLUE = (0, 128, 192)
DARK_BLUE = (0, 64, 96)
GREY = (200, 200, 200)

LOGO_WIDTH = 312
LOGO_HEIGHT = 56


# --------------------------------------------------------------------------------------------
# PNG


def png_chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def write_png(path, width, height, rows, colour_type):
    """rows: one bytes object per row, already packed for the colour type (2 RGB, 6 RGBA)."""
    raw = b"".join(b"\x00" + row for row in rows)  # filter type 0 (none) on every row
    ihdr = struct.pack(">IIBBBBB", width, height, 8, colour_type, 0, 0, 0)
    data = (
        b"\x89PNG\r\n\x1a\n"
        + png_chunk(b"IHDR", ihdr)
        + png_chunk(b"IDAT", zlib.compress(raw, 9))
        + png_chunk(b"IEND", b"")
    )
    with open(path, "wb") as f:
        f.write(data)


# --------------------------------------------------------------------------------------------
# Icon: drawn as shapes, each pixel averaged over 4x4 sample points to soften the edges.


def in_rounded_rect(x, y, left, top, right, bottom, radius):
    if x < left or x > right or y < top or y > bottom:
        return False
    cx = min(max(x, left + radius), right - radius)
    cy = min(max(y, top + radius), bottom - radius)
    return (x - cx) ** 2 + (y - cy) ** 2 <= radius**2


def in_rect(x, y, left, top, right, bottom):
    return left <= x <= right and top <= y <= bottom


def icon_sample(x, y):
    """Colour (r, g, b, a) of the icon at a point; coordinates in pixels, 0..48."""
    if not in_rounded_rect(x, y, 1.5, 1.5, 46.5, 46.5, 9.0):
        return (0, 0, 0, 0)
    # Disk body: a square with its top-right corner cut off.
    body = in_rect(x, y, 11, 10, 37, 38) and (x - 31) - (y - 10) <= 0
    if not body:
        return BLUE + (255,)
    # Metal shutter at the top, with the slot in it.
    if in_rect(x, y, 16, 10, 30, 20):
        if in_rect(x, y, 24, 12.5, 27.5, 18):
            return WHITE + (255,)
        return BLUE + (255,)
    # Label at the bottom, with three written lines.
    if in_rect(x, y, 15, 24, 33, 38):
        for line_top in (27, 31, 35):
            if in_rect(x, y, 18, line_top, 30, line_top + 1.9):
                return DARK_BLUE + (255,)
        return (225, 240, 250, 255)
    return WHITE + (255,)


ICON_DESIGN_SIZE = 48
ICON_SIZES = (16, 24, 32, 48, 64, 128, 256)


def icon_rows_at(size):
    """The icon as RGBA rows, size x size pixels, drawn from the same shapes at any size.

    Each pixel averages a grid of sample points at most a quarter of a design pixel apart
    (4x4 at the design size of 48, more when the icon is drawn smaller), so thin shapes still
    leave their share of colour in a small icon.
    """
    steps = max(4, math.ceil(4 * ICON_DESIGN_SIZE / size))
    scale = ICON_DESIGN_SIZE / size
    rows = []
    for py in range(size):
        row = bytearray()
        for px in range(size):
            r = g = b = a = 0
            for sy in range(steps):
                for sx in range(steps):
                    cr, cg, cb, ca = icon_sample(
                        (px + (sx + 0.5) / steps) * scale, (py + (sy + 0.5) / steps) * scale
                    )
                    r += cr * ca
                    g += cg * ca
                    b += cb * ca
                    a += ca
            if a:
                row += bytes((round(r / a), round(g / a), round(b / a), round(a / steps**2)))
            else:
                row += b"\x00\x00\x00\x00"
        rows.append(bytes(row))
    return rows


def icon_rows():
    return icon_rows_at(ICON_DESIGN_SIZE)


# --------------------------------------------------------------------------------------------
# Pixel fonts: '#' is a lit pixel. Glyphs of one font share a height; widths may differ.

BIG_FONT = {
    "B": ["####.", "#...#", "#...#", "####.", "#...#", "#...#", "####."],
    "R": ["####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"],
    "I": ["#####", "..#..", "..#..", "..#..", "..#..", "..#..", "#####"],
    "M": ["#...#", "##.##", "#.#.#", "#.#.#", "#...#", "#...#", "#...#"],
    "V": ["#...#", "#...#", "#...#", "#...#", "#...#", ".#.#.", "..#.."],
    "A": [".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"],
    "L": ["#....", "#....", "#....", "#....", "#....", "#....", "#####"],
    "E": ["#####", "#....", "#....", "####.", "#....", "#....", "#####"],
}

# Eight rows: the last is for descenders.
SMALL_FONT = {
    "Q": [".###.", "#...#", "#...#", "#...#", "#.#.#", "#..#.", ".##.#", "....."],
    "L": ["#....", "#....", "#....", "#....", "#....", "#....", "#####", "....."],
    "a": [".....", ".....", ".###.", "....#", ".####", "#...#", ".####", "....."],
    "b": ["#....", "#....", "#.##.", "##..#", "#...#", "#...#", "####.", "....."],
    "e": [".....", ".....", ".###.", "#...#", "#####", "#....", ".###.", "....."],
    "l": ["##.", ".#.", ".#.", ".#.", ".#.", ".#.", "###", "..."],
    "n": [".....", ".....", "#.##.", "##..#", "#...#", "#...#", "#...#", "....."],
    "s": [".....", ".....", ".####", "#....", ".###.", "....#", "####.", "....."],
    "u": [".....", ".....", "#...#", "#...#", "#...#", "#..##", ".##.#", "....."],
    "y": [".....", ".....", "#...#", "#...#", "#...#", ".####", "....#", ".###."],
    "'": ["#", "#", ".", ".", ".", ".", ".", "."],
    " ": ["...", "...", "...", "...", "...", "...", "...", "..."],
}


def text_width(font, text, scale, gap):
    widths = [len(font[ch][0]) * scale for ch in text]
    return sum(widths) + gap * scale * (len(text) - 1)


def draw_text(canvas, font, text, left, top, scale, gap, colour):
    x = left
    for ch in text:
        glyph = font[ch]
        for gy, line in enumerate(glyph):
            for gx, cell in enumerate(line):
                if cell == "#":
                    fill_rect(canvas, x + gx * scale, top + gy * scale, scale, scale, colour)
        x += (len(glyph[0]) + gap) * scale


def fill_rect(canvas, left, top, width, height, colour):
    for y in range(max(top, 0), min(top + height, len(canvas))):
        row = canvas[y]
        for x in range(max(left, 0), min(left + width, len(row))):
            row[x] = colour


# --------------------------------------------------------------------------------------------
# Logo frames, as rows of palette indices.

PALETTE = [BLACK, WHITE, BLUE, DARK_BLUE, GREY]
PALETTE += [BLACK] * (256 - len(PALETTE))
INDEX = {colour: i for i, colour in reversed(list(enumerate(PALETTE)))}

WORD = "BRIMVALE"
WORD_SCALE = 6
WORD_TOP = 2
SUBTITLE = "Quenlyn's Lab"


def blank_frame():
    return [[INDEX[BLACK]] * LOGO_WIDTH for _ in range(LOGO_HEIGHT)]


def word_left():
    return (LOGO_WIDTH - text_width(BIG_FONT, WORD, WORD_SCALE, 1)) // 2


def logo_frame_one():
    """White letters with a dark blue shadow over a blue bar."""
    canvas = blank_frame()
    left = word_left()
    draw_text(canvas, BIG_FONT, WORD, left + 2, WORD_TOP + 2, WORD_SCALE, 1, INDEX[DARK_BLUE])
    draw_text(canvas, BIG_FONT, WORD, left, WORD_TOP, WORD_SCALE, 1, INDEX[WHITE])
    width = text_width(BIG_FONT, WORD, WORD_SCALE, 1)
    fill_rect(canvas, left, 49, width, 4, INDEX[BLUE])
    return canvas


def logo_frame_two():
    """Blue letters with the maker's name in small grey type below."""
    canvas = blank_frame()
    left = word_left()
    draw_text(canvas, BIG_FONT, WORD, left + 2, WORD_TOP + 2, WORD_SCALE, 1, INDEX[DARK_BLUE])
    draw_text(canvas, BIG_FONT, WORD, left, WORD_TOP, WORD_SCALE, 1, INDEX[BLUE])
    sub_left = (LOGO_WIDTH - text_width(SMALL_FONT, SUBTITLE, 1, 1)) // 2
    draw_text(canvas, SMALL_FONT, SUBTITLE, sub_left, 47, 1, 1, INDEX[GREY])
    return canvas


# --------------------------------------------------------------------------------------------
# GIF


def lzw_encode(pixels, min_code_size=8):
    """Variable-width GIF LZW of a sequence of palette indices, packed LSB first."""
    clear = 1 << min_code_size
    end = clear + 1
    out = bytearray()
    bit_buffer = 0
    bit_count = 0

    def emit(code, size):
        nonlocal bit_buffer, bit_count
        bit_buffer |= code << bit_count
        bit_count += size
        while bit_count >= 8:
            out.append(bit_buffer & 0xFF)
            bit_buffer >>= 8
            bit_count -= 8

    def reset():
        return {}, end + 1, min_code_size + 1

    table, next_code, code_size = reset()
    emit(clear, code_size)
    prefix = None
    for value in pixels:
        if prefix is None:
            prefix = value
            continue
        key = (prefix, value)
        if key in table:
            prefix = table[key]
            continue
        emit(prefix, code_size)
        table[key] = next_code
        next_code += 1
        # The decoder adds this entry one code later, so it widens its codes when the entry
        # just added here no longer fits the current width.
        if next_code > (1 << code_size) and code_size < 12:
            code_size += 1
        if next_code == 4096:
            emit(clear, code_size)
            table, next_code, code_size = reset()
        prefix = value
    if prefix is not None:
        emit(prefix, code_size)
    emit(end, code_size)
    if bit_count:
        out.append(bit_buffer & 0xFF)
    return bytes(out)


def sub_blocks(data):
    out = bytearray()
    for start in range(0, len(data), 255):
        chunk = data[start : start + 255]
        out.append(len(chunk))
        out += chunk
    out.append(0)
    return bytes(out)


def write_gif(path, width, height, palette, frames, delay):
    """frames: lists of rows of palette indices, each covering the whole picture."""
    data = bytearray(b"GIF89a")
    # Global colour table of 256 entries, 8 bits of colour resolution, background index 0.
    data += struct.pack("<HHBBB", width, height, 0x80 | (7 << 4) | 7, 0, 0)
    for r, g, b in palette:
        data += bytes((r, g, b))
    # Loop forever.
    data += b"\x21\xff\x0bNETSCAPE2.0\x03\x01" + struct.pack("<H", 0) + b"\x00"
    for frame in frames:
        # Graphic control: dispose by restoring the background, no transparent colour.
        data += b"\x21\xf9\x04" + struct.pack("<BHB", 2 << 2, delay, 0) + b"\x00"
        data += b"\x2c" + struct.pack("<HHHHB", 0, 0, width, height, 0)
        pixels = [index for row in frame for index in row]
        data += b"\x08" + sub_blocks(lzw_encode(pixels, 8))
    data += b"\x3b"
    with open(path, "wb") as f:
        f.write(data)


def write_ico(path, pngs):
    """A Windows icon file of (size, PNG bytes) pairs, each image stored as the PNG itself."""
    header = struct.pack("<HHH", 0, 1, len(pngs))
    offset = len(header) + 16 * len(pngs)
    directory = b""
    for size, data in pngs:
        side = 0 if size >= 256 else size  # 0 stands for 256
        directory += struct.pack("<BBBBHHII", side, side, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    with open(path, "wb") as f:
        f.write(header + directory + b"".join(data for _, data in pngs))


# --------------------------------------------------------------------------------------------


def main():
    write_png(os.path.join(HERE, "icon.png"), 48, 48, icon_rows(), 6)
    os.makedirs(PACKAGING_ICONS, exist_ok=True)
    for size in ICON_SIZES:
        write_png(os.path.join(PACKAGING_ICONS, f"{size}.png"), size, size, icon_rows_at(size), 6)
    pngs = []
    for size in ICON_SIZES:
        with open(os.path.join(PACKAGING_ICONS, f"{size}.png"), "rb") as f:
            pngs.append((size, f.read()))
    write_ico(os.path.join(HERE, "icon.ico"), pngs)
    write_gif(
        os.path.join(HERE, "logo.gif"),
        LOGO_WIDTH,
        LOGO_HEIGHT,
        PALETTE,
        [logo_frame_one(), logo_frame_two()],
        200,
    )
    black_row = bytes(LOGO_WIDTH * 3)
    write_png(os.path.join(HERE, "static.png"), LOGO_WIDTH, LOGO_HEIGHT, [black_row] * LOGO_HEIGHT, 2)


if __name__ == "__main__":
    main()
