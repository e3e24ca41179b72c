#!/usr/bin/env python3
"""Build Velmora's program icon (resource 1001) from its pixel-art source.

The source file (res/donkey.txt) starts with a legend, one line per palette
character:

    # . transparent
    # k 202020

then holds exactly 50 rows of exactly 50 characters.  '.' is transparent
(AND-mask bit 1, colour 0); every other character must appear in the legend.
Blank lines are ignored; legend lines are the '#' lines before the first row.

Output is a .ico holding one 50x50, 24-bit image with its 1-bit AND mask.

Usage:
    python3 scripts/make_icon.py res/donkey.txt res/donkey.ico \
        [--png preview.png --scale 8]
"""

import argparse
import re
import struct
import sys
import zlib

SIZE = 50
TRANSPARENT = "."
LEGEND_RE = re.compile(r"^#\s+(\S)\s+(\S+)\s*$")


class SourceError(Exception):
    pass


def parse_source(path):
    """Return (palette, rows); palette maps char -> (r, g, b) or None."""
    palette = {TRANSPARENT: None}
    rows = []
    with open(path, "r", encoding="utf-8") as f:
        lines = f.read().splitlines()
    for lineno, raw in enumerate(lines, 1):
        line = raw.rstrip("\r")
        if not line.strip():
            continue
        if not rows and line.startswith("#"):
            m = LEGEND_RE.match(line)
            if not m:
                continue  # a free-form comment line
            ch, value = m.group(1), m.group(2)
            if value.lower() == "transparent":
                if ch != TRANSPARENT:
                    raise SourceError(
                        "%s:%d: only '%s' may be transparent" % (path, lineno, TRANSPARENT))
                continue
            if ch == TRANSPARENT:
                raise SourceError(
                    "%s:%d: '%s' is reserved for transparency" % (path, lineno, TRANSPARENT))
            if not re.fullmatch(r"[0-9A-Fa-f]{6}", value):
                raise SourceError(
                    "%s:%d: bad colour %r for %r (want RRGGBB hex)" % (path, lineno, value, ch))
            if ch in palette:
                raise SourceError("%s:%d: %r defined twice" % (path, lineno, ch))
            palette[ch] = tuple(int(value[i:i + 2], 16) for i in (0, 2, 4))
            continue
        if len(line) != SIZE:
            raise SourceError(
                "%s:%d: row has %d characters, expected %d" % (path, lineno, len(line), SIZE))
        for col, ch in enumerate(line, 1):
            if ch not in palette:
                raise SourceError(
                    "%s:%d: unknown character %r at column %d" % (path, lineno, ch, col))
        rows.append(line)
        if len(rows) > SIZE:
            raise SourceError("%s:%d: more than %d rows" % (path, lineno, SIZE))
    if len(rows) != SIZE:
        raise SourceError("%s: found %d rows, expected %d" % (path, len(rows), SIZE))
    return palette, rows


def build_ico(palette, rows):
    xor_stride = (SIZE * 3 + 3) & ~3          # 152
    and_stride = ((SIZE + 31) // 32) * 4      # 8
    xor = bytearray()
    mask = bytearray()
    for line in reversed(rows):               # DIBs are stored bottom-up
        xrow = bytearray()
        mrow = bytearray(and_stride)
        for x, ch in enumerate(line):
            rgb = palette[ch]
            if rgb is None:
                xrow += b"\0\0\0"
                mrow[x >> 3] |= 0x80 >> (x & 7)
            else:
                r, g, b = rgb
                xrow += bytes((b, g, r))
        xrow += bytes(xor_stride - len(xrow))
        xor += xrow
        mask += mrow
    image_size = len(xor) + len(mask)
    header = struct.pack("<IiiHHIIiiII",
                         40, SIZE, SIZE * 2, 1, 24, 0, image_size, 0, 0, 0, 0)
    bytes_in_res = len(header) + image_size
    icondir = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", SIZE, SIZE, 0, 0, 1, 24, bytes_in_res, 6 + 16)
    return icondir + entry + header + bytes(xor) + bytes(mask)


def png_chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def build_png(palette, rows, scale):
    """Enlarged RGB preview; transparent pixels become a checkerboard."""
    width = height = SIZE * scale
    cell = max(1, scale // 2)
    raw = bytearray()
    for y in range(height):
        raw.append(0)  # filter: none
        line = rows[y // scale]
        for x in range(width):
            rgb = palette[line[x // scale]]
            if rgb is None:
                rgb = (0xCC, 0xCC, 0xCC) if ((x // cell) + (y // cell)) & 1 else (0xFF, 0xFF, 0xFF)
            raw += bytes(rgb)
    ihdr = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", ihdr)
            + png_chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + png_chunk(b"IEND", b""))


def main(argv=None):
    ap = argparse.ArgumentParser(description="Build the Velmora icon from pixel-art text.")
    ap.add_argument("source", help="pixel-art text file (e.g. res/donkey.txt)")
    ap.add_argument("output", help=".ico file to write")
    ap.add_argument("--png", help="also write an enlarged PNG preview here")
    ap.add_argument("--scale", type=int, default=8, help="preview enlargement (default 8)")
    args = ap.parse_args(argv)
    if args.scale < 1:
        ap.error("--scale must be at least 1")
    try:
        palette, rows = parse_source(args.source)
    except (SourceError, OSError, UnicodeDecodeError) as e:
        print("make_icon: %s" % e, file=sys.stderr)
        return 1
    data = build_ico(palette, rows)
    with open(args.output, "wb") as f:
        f.write(data)
    if args.png:
        with open(args.png, "wb") as f:
            f.write(build_png(palette, rows, args.scale))
    return 0


if __name__ == "__main__":
    sys.exit(main())
