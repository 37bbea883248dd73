#!/usr/bin/env python3
"""Writes box_glyphs.ttf, a tiny TrueType font of rectangles for exact rasteriser tests.

Every edge lies on a multiple of 128 units of a 1024-unit em whose cell (Windows ascent 768 plus
descent 256) is the em itself, so at cell heights 8, 16 and 32 every edge falls on a whole pixel
and every pixel is either fully covered or not at all, whatever the FreeType version.

At 16 pixels (one pixel = 64 units):
  .notdef  hollow box 6 x 10 with a 2 x 6 hole, pen +2, advance 10 (the missing-glyph shape)
  space    no outline, advance 8
  A        solid box 6 x 10 on the baseline, A/B/C = 2/6/2
  g        solid box 6 x 10 reaching 4 pixels below the baseline
  f        solid box 10 x 10 overhanging its advance of 10: A/B/C = 2/10/-2
  U+3042   full-width box 12 x 14 from 2 below the baseline, advance 16
Metrics at 16: ascent 12, descent 4, underline at -2 of thickness 1, strike-out at 5 of size 1.

Usage: /usr/bin/python3 make_box_glyphs.py [output]   (needs python3-fonttools; the committed font is used by the
tests, so only regenerating it needs the package)."""
import sys
from pathlib import Path

from fontTools.fontBuilder import FontBuilder
from fontTools.misc.timeTools import timestampFromString
from fontTools.pens.ttGlyphPen import TTGlyphPen

EM = 1024
ASCENT, DESCENT = 768, 256


def box_glyph(*boxes):
    """A glyph of rectangles (x0, y0, x1, y1); a box listed after another with the opposite
    winding cuts a hole in it."""
    pen = TTGlyphPen(None)
    for index, (x0, y0, x1, y1) in enumerate(boxes):
        corners = [(x0, y0), (x0, y1), (x1, y1), (x1, y0)]  # clockwise: filled
        if index > 0:
            corners.reverse()  # counter-clockwise: a hole
        pen.moveTo(corners[0])
        for corner in corners[1:]:
            pen.lineTo(corner)
        pen.closePath()
    return pen.glyph()


GLYPHS = {
    # name: (advance, boxes)
    ".notdef": (640, [(128, 0, 512, 640), (256, 128, 384, 512)]),
    "space": (512, []),
    "A": (640, [(128, 0, 512, 640)]),
    "g": (640, [(128, -256, 512, 384)]),
    "f": (640, [(128, 0, 768, 640)]),
    "a-hiragana": (1024, [(128, -128, 896, 768)]),
}
CHARACTERS = {0x20: "space", 0x41: "A", 0x66: "f", 0x67: "g", 0x3042: "a-hiragana"}


def build(output):
    builder = FontBuilder(EM, isTTF=True)
    builder.font.recalcTimestamp = False  # the same bytes on every run
    builder.setupGlyphOrder(list(GLYPHS))
    builder.setupCharacterMap(CHARACTERS)
    glyphs = {name: box_glyph(*boxes) for name, (_, boxes) in GLYPHS.items()}
    builder.setupGlyf(glyphs)
    builder.setupHorizontalMetrics(
        {name: (advance, boxes[0][0] if boxes else 0) for name, (advance, boxes) in GLYPHS.items()})
    builder.setupHorizontalHeader(ascent=ASCENT, descent=-DESCENT)
    stamp = timestampFromString("Fri Jan  1 00:00:00 2021")
    builder.setupHead(unitsPerEm=EM, created=stamp, modified=stamp)
    builder.setupNameTable({"familyName": "Box Glyphs", "styleName": "Regular"})
    builder.setupOS2(sTypoAscender=ASCENT, sTypoDescender=-DESCENT, sTypoLineGap=0,
                     usWinAscent=ASCENT, usWinDescent=DESCENT,
                     yStrikeoutSize=64, yStrikeoutPosition=320)
    builder.setupPost(underlinePosition=-128, underlineThickness=64)
    builder.save(output)


if __name__ == "__main__":
    build(sys.argv[1] if len(sys.argv) > 1 else str(Path(__file__).with_name("box_glyphs.ttf")))
