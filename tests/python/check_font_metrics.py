#!/usr/bin/env python3
"""Checks the player's glyph rasteriser on IPA Gothic against the font's own tables, read here
with struct: at every positive size the cell height is the size and the ascent is the Windows
ascent scaled so that ascent + descent fills the cell; a negative size is the em instead, the cell
height then being the Windows ascent + descent at that scale; advances are the hmtx widths at the
same scale; the space is
blank; "i" is narrower than "W" in IPAPGothic only (IPAGothic gives half-width Latin one width).
Skips (exit 77) when the fonts are not installed."""
import math
import struct
import subprocess
import sys
from pathlib import Path

PROBE = sys.argv[1]
FONTS = {"IPAGothic": Path("/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf"),
         "IPAPGothic": Path("/usr/share/fonts/opentype/ipafont-gothic/ipagp.ttf")}
SIZES = (12, 16, 24, 33, 48, 100, -16, -24, -33)
# Glyph code (CP932) -> Unicode
CODES = {0x82A0: 0x3042, 0x20: 0x20, 0x69: 0x69, 0x57: 0x57}


class Font:
    def __init__(self, path):
        self.data = path.read_bytes()
        count = struct.unpack_from(">H", self.data, 4)[0]
        self.tables = {}
        for i in range(count):
            tag, _, offset, length = struct.unpack_from(">4sIII", self.data, 12 + 16 * i)
            self.tables[tag.decode()] = offset
        self.units_per_em = struct.unpack_from(">H", self.data, self.tables["head"] + 18)[0]
        self.win_ascent, self.win_descent = struct.unpack_from(">HH", self.data, self.tables["OS/2"] + 74)
        self.metric_count = struct.unpack_from(">H", self.data, self.tables["hhea"] + 34)[0]

    def glyph_index(self, char):
        """Through the Windows Unicode BMP subtable (format 4) of cmap."""
        cmap = self.tables["cmap"]
        count = struct.unpack_from(">H", self.data, cmap + 2)[0]
        for i in range(count):
            platform, encoding, offset = struct.unpack_from(">HHI", self.data, cmap + 4 + 8 * i)
            if (platform, encoding) != (3, 1):
                continue
            table = cmap + offset
            assert struct.unpack_from(">H", self.data, table)[0] == 4
            segments = struct.unpack_from(">H", self.data, table + 6)[0] // 2
            ends = table + 14
            starts = ends + 2 * segments + 2
            deltas = starts + 2 * segments
            ranges = deltas + 2 * segments
            for s in range(segments):
                end, start = (struct.unpack_from(">H", self.data, at + 2 * s)[0] for at in (ends, starts))
                if not start <= char <= end:
                    continue
                delta = struct.unpack_from(">h", self.data, deltas + 2 * s)[0]
                range_offset = struct.unpack_from(">H", self.data, ranges + 2 * s)[0]
                if range_offset == 0:
                    return (char + delta) & 0xFFFF
                at = ranges + 2 * s + range_offset + 2 * (char - start)
                glyph = struct.unpack_from(">H", self.data, at)[0]
                return (glyph + delta) & 0xFFFF if glyph else 0
            return 0
        raise AssertionError("no Windows Unicode cmap")

    def advance(self, char):
        glyph = min(self.glyph_index(char), self.metric_count - 1)
        return struct.unpack_from(">H", self.data, self.tables["hmtx"] + 4 * glyph)[0]


failures = []


def check(condition, what):
    if not condition:
        print("WRONG " + what)
        failures.append(what)


if not all(path.exists() for path in FONTS.values()):
    print("IPA Gothic is not installed")
    sys.exit(77)

requests = [(face, size, code) for face in FONTS for size in SIZES for code in CODES]
text = "".join(f"{face} {size} {code:x}\n" for face, size, code in requests)
answer = subprocess.run([PROBE, "fontmetrics"], input=text, capture_output=True, text=True, check=True).stdout
lines = answer.splitlines()
check(len(lines) == len(requests), f"{len(lines)} answers to {len(requests)} requests")

fonts = {face: Font(path) for face, path in FONTS.items()}
advances = {}
for (face, size, code), line in zip(requests, lines):
    where = f"{face} {size} px {code:04X}: {line}"
    if line == "unusable":
        check(False, where)
        continue
    height, ascent, descent, advance, black_box = map(int, line.split())
    font = fonts[face]
    cell = font.win_ascent + font.win_descent
    scale = size / cell if size > 0 else -size / font.units_per_em
    want_height = size if size > 0 else round(cell * scale)
    check(height == want_height, f"{where}: cell height {want_height}")
    want_ascent = round(font.win_ascent * scale)
    check(ascent == want_ascent and descent == want_height - want_ascent, f"{where}: ascent {want_ascent}")
    # Advances are rounded to whole pixels half up (FreeType's 26.6 rounding).
    want_advance = math.floor(font.advance(CODES[code]) * scale + 0.5)
    check(advance == want_advance, f"{where}: advance {want_advance}")
    if code == 0x20:
        check(black_box == 0, f"{where}: the space is blank")
    else:
        check(black_box > 0, f"{where}: the glyph is inked")
    advances[face, size, code] = advance

for size in SIZES:
    check(advances["IPAPGothic", size, 0x69] < advances["IPAPGothic", size, 0x57],
          f"IPAPGothic {size} px: i narrower than W")
    check(advances["IPAGothic", size, 0x69] == advances["IPAGothic", size, 0x57],
          f"IPAGothic {size} px: i as wide as W")
    check(abs(advances["IPAGothic", size, 0x82A0] - 2 * advances["IPAGothic", size, 0x57]) <= 1,
          f"IPAGothic {size} px: full width is two half widths")

if failures:
    print(f"{len(failures)} failures")
    sys.exit(1)
print(f"{len(requests)} metrics agree with the fonts' tables")
