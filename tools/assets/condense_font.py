#!/usr/bin/env python3
"""Makes the counters' seven-segment face from DSEG7 Classic Bold.

The dashboard's counters are laid out for a narrow digital face: nine digits and
two group separators must fit their windows at the counters' size. DSEG7's
digits are 0.82 em wide, so this narrows every glyph to 55 % and adds the comma
the face lacks, as a copy of its zero-width point (it lights the point segment
of the digit before it, as a real display does).

The result is a modified version of an OFL font, so it carries a new name: the
licence reserves the name "DSEG" for the original.
"""
import sys
from pathlib import Path

from fontTools.ttLib import TTFont
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.pens.transformPen import TransformPen

FACTOR = 0.55
FAMILY = "Vornel Segments"
STYLE = "Bold"


def condense(src: Path, dst: Path) -> None:
    font = TTFont(str(src))
    glyf = font["glyf"]
    hmtx = font["hmtx"]
    glyph_set = font.getGlyphSet()
    for name in font.getGlyphOrder():
        pen = TTGlyphPen(glyph_set)
        glyph_set[name].draw(TransformPen(pen, (FACTOR, 0, 0, 1, 0, 0)))
        glyf[name] = pen.glyph()
        advance, lsb = hmtx[name]
        hmtx[name] = (round(advance * FACTOR), round(lsb * FACTOR))
    for name in font.getGlyphOrder():
        glyf[name].recalcBounds(glyf)

    cmap = font.getBestCmap()
    if ord(",") not in cmap and ord(".") in cmap:
        for table in font["cmap"].tables:
            if table.isUnicode():
                table.cmap[ord(",")] = cmap[ord(".")]

    full = f"{FAMILY} {STYLE}"
    postscript = f"{FAMILY.replace(' ', '')}-{STYLE}"
    names = font["name"]
    for record in list(names.names):
        if record.nameID in (1, 16):
            record.string = FAMILY
        elif record.nameID in (2, 17):
            record.string = STYLE
        elif record.nameID == 3:
            record.string = f"{postscript}; condensed from DSEG7 Classic Bold"
        elif record.nameID == 4:
            record.string = full
        elif record.nameID == 6:
            record.string = postscript
    font.save(str(dst))


if __name__ == "__main__":
    here = Path(__file__).resolve().parent
    fonts = here.parent.parent / "assets" / "Fonts"
    src = Path(sys.argv[1]) if len(sys.argv) > 1 else fonts / "DSEG7Classic-Bold.ttf"
    condense(src, fonts / "VornelSegments-Bold.ttf")
