#!/usr/bin/env python3
"""Draws the promo-server's pictures: posters for three sibling games of Dorvik Games.

    python3 tools/promo-server/make_pictures.py [--keep-svg DIR]

Writes into tools/promo-server/pictures/:
    promo_solitaire.png   500 x 400   Clover Solitaire
    promo_bingo.jpg       600 x 900   Bingo Bloom
    promo_mahjong.png     800 x 1200  Jade River Mahjong (larger than the game's
                                      640 x 1136 screen on purpose: the game shrinks it)

Each poster is SVG written here with the game's drawing kit (tools/assets/svgkit.py),
rendered by rsvg-convert at 1 px per unit with lettering from the committed Roboto
Condensed fonts in assets/Fonts only; the JPEG goes PNG -> pngtopnm -> cjpeg.
The tools come from scripts/setup-assets --install.

Every poster keeps two areas plain background, because the game draws over them:
the DOWNLOAD button (320 x 80, centred, its bottom about 60 px above the bottom edge)
and the close button in the top-right corner. Both are kept clear with a margin, also
for the shrunk mahjong poster, whose pixels the game draws at 0.8.
"""

from __future__ import annotations

import argparse
import math
import os
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

HERE = Path(__file__).resolve().parent
ROOT = HERE.parents[1]
OUT = HERE / "pictures"

sys.dont_write_bytecode = True  # keep tools/assets free of __pycache__
sys.path.insert(0, str(ROOT / "tools" / "assets"))

from svgkit import (COND, COND_IT, CREAM, GOLD, GOLD_DARK, GOLD_HI, GOLD_LIGHT, Svg,  # noqa: E402
                    circle, ellipse, f, group, lettering, path, rrect, sparkle)

STUDIO = "DORVIK GAMES PRESENTS"


# ---------------------------------------------------------------- shared pieces
def studio_line(s: Svg, x, y, size, colour):
    return (f'<text x="{f(x)}" y="{f(y)}" font-size="{f(size)}" {COND} fill="{colour}" '
            f'letter-spacing="{f(size * 0.18)}">{STUDIO}</text>')


def title(s: Svg, txt, x, y, size, fill, outline, ring, anchor="middle", spacing=1.0,
          font=COND):
    """Poster lettering: a soft drop shadow, then svgkit's ringed, outlined, sheened text."""
    shadow = s.blur(size * 0.05)
    common = (f'x="{f(x + size * 0.04)}" y="{f(y + size * 0.06)}" font-size="{f(size)}" {font} '
              f'text-anchor="{anchor}" letter-spacing="{f(spacing)}"')
    back = (f'<text {common} fill="#000000" stroke="#000000" stroke-width="{f(size * 0.2)}" '
            f'stroke-linejoin="round" opacity="0.35" filter="{shadow}">{txt}</text>')
    return back + "\n" + lettering(s, txt, x, y, size, fill, font=font, outline=outline,
                                   ow=size * 0.1, ring=(ring, size * 0.17), sheen=0.5,
                                   anchor=anchor, spacing=spacing)


def tagline(x, y, size, colour, txt, anchor="middle", shadow="#000000"):
    common = (f'x="{f(x)}" y="{f(y)}" font-size="{f(size)}" {COND_IT} '
              f'text-anchor="{anchor}" letter-spacing="{f(size * 0.03)}"')
    return (f'<text {common} fill="{shadow}" opacity="0.45" transform="translate(1.5 2)">'
            f'{txt}</text>\n<text {common} fill="{colour}">{txt}</text>')


def unit(inner: str, cx, cy, scale, rot=0.0, **attrs) -> str:
    """Places a drawing made in unit coordinates around (0, 0)."""
    return group(inner, transform=f"translate({f(cx)} {f(cy)}) rotate({f(rot)}) "
                                  f"scale({f(scale)})", **attrs)


# ---------------------------------------------------------------- suits (unit size)
HEART = ("M0,0.42 C-0.2,0.24 -0.5,0.02 -0.5,-0.2 C-0.5,-0.38 -0.36,-0.48 -0.23,-0.48 "
         "C-0.12,-0.48 -0.03,-0.42 0,-0.32 C0.03,-0.42 0.12,-0.48 0.23,-0.48 "
         "C0.36,-0.48 0.5,-0.38 0.5,-0.2 C0.5,0.02 0.2,0.24 0,0.42 Z")
DIAMOND = "M0,-0.5 C0.12,-0.3 0.24,-0.14 0.38,0 C0.24,0.14 0.12,0.3 0,0.5 " \
          "C-0.12,0.3 -0.24,0.14 -0.38,0 C-0.24,-0.14 -0.12,-0.3 0,-0.5 Z"
SPADE = ("M0,-0.5 C0.18,-0.3 0.48,-0.12 0.48,0.1 C0.48,0.26 0.36,0.34 0.24,0.34 "
         "C0.14,0.34 0.07,0.3 0.03,0.24 C0.05,0.34 0.1,0.42 0.18,0.5 L-0.18,0.5 "
         "C-0.1,0.42 -0.05,0.34 -0.03,0.24 C-0.07,0.3 -0.14,0.34 -0.24,0.34 "
         "C-0.36,0.34 -0.48,0.26 -0.48,0.1 C-0.48,-0.12 -0.18,-0.3 0,-0.5 Z")


def club(fill: str) -> str:
    return "\n".join([
        circle(0, -0.24, 0.21, fill=fill), circle(-0.23, 0.07, 0.21, fill=fill),
        circle(0.23, 0.07, 0.21, fill=fill), circle(0, 0.02, 0.12, fill=fill),
        path("M-0.04,0.05 C-0.04,0.25 -0.09,0.4 -0.18,0.5 L0.18,0.5 "
             "C0.09,0.4 0.04,0.25 0.04,0.05 Z", fill=fill)])


def suit(name: str, fill: str) -> str:
    if name == "club":
        return club(fill)
    return path({"heart": HEART, "diamond": DIAMOND, "spade": SPADE}[name], fill=fill)


def clover_leaf(fill: str, vein: str) -> str:
    """A four-leaf clover in unit size: four hearts around a centre, and a stem."""
    leaves = [group(path(HEART, fill=fill), transform=f"rotate({a}) translate(0 -0.25) "
                                                      "scale(0.58)")
              for a in (45, 135, 225, 315)]
    stem = path("M0.02,0.05 C0.12,0.25 0.2,0.38 0.36,0.5", fill="none", stroke=fill,
                stroke_width="0.07", stroke_linecap="round")
    veins = path("M-0.3,-0.3 L0.3,0.3 M-0.3,0.3 L0.3,-0.3", fill="none", stroke=vein,
                 stroke_width="0.025", stroke_linecap="round", opacity="0.6")
    return "\n".join([stem] + leaves + [veins])


# ====================================================================== solitaire
def playing_card(s: Svg, rank: str, suit_name: str, w: float, h: float) -> str:
    """A card centred on (0, 0): the rank and a small suit in two corners, a big suit inside."""
    red = suit_name in ("heart", "diamond")
    ink = "#d3203a" if red else "#1d2330"
    face = s.lin([(0, "#ffffff"), (1, "#eef1ec")])
    x0, y0 = -w / 2, -h / 2
    size = w * 0.25
    index = (f'<text x="{f(x0 + w * 0.15)}" y="{f(y0 + size + 6)}" font-size="{f(size)}" '
             f'{COND} fill="{ink}" text-anchor="middle">{rank}</text>\n'
             + unit(suit(suit_name, ink), x0 + w * 0.15, y0 + size + 18, w * 0.14))
    return "\n".join([
        rrect(x0 + 3, y0 + 5, w, h, w * 0.1, fill="#000000", opacity="0.3",
              filter=s.blur(4)),
        rrect(x0, y0, w, h, w * 0.1, fill=face, stroke="#b9c4b8", stroke_width="1.5"),
        rrect(x0 + 5, y0 + 5, w - 10, h - 10, w * 0.07, fill="none", stroke=ink,
              stroke_width="1", opacity="0.25"),
        index,
        group(index, transform="rotate(180)"),
        unit(suit(suit_name, ink), 0, 2, w * 0.5),
    ])


def solitaire() -> Svg:
    W, H = 500, 400
    s = Svg(W, H, "Clover Solitaire by Dorvik Games")
    felt = s.rad([(0, "#3fbf5f"), (0.55, "#1f8a3e"), (1, "#0c4f24")], cx=0.35, cy=0.32, r=0.85)
    s.add(f'<rect width="{W}" height="{H}" fill="{felt}"/>')
    # the table's stitched edge
    s.add(rrect(10, 10, W - 20, H - 20, 18, fill="none", stroke="#bfe8a4", stroke_width="2",
                stroke_dasharray="7 6", opacity="0.45"))

    # clovers drifting on the felt, away from the buttons
    for cx, cy, sc, rot, op in ((42, 352, 46, -18, 0.35), (458, 352, 40, 24, 0.3),
                                (40, 250, 26, 12, 0.25)):
        s.add(unit(clover_leaf("#9be07e", "#1a6a30"), cx, cy, sc, rot, opacity=f(op)))

    s.add(studio_line(s, 30, 40, 13, GOLD_LIGHT))
    s.add(title(s, "CLOVER", 30, 104, 66, "#f4ffe8", "#0b3a1a", "#ffffff", anchor="start",
                spacing=1.5))
    gold = s.lin([(0, GOLD_HI), (0.5, GOLD_LIGHT), (1, GOLD)])
    s.add(title(s, "SOLITAIRE", 32, 152, 44, gold, "#3a2204", GOLD_DARK, anchor="start",
                spacing=1.2))
    s.add(tagline(34, 192, 22, CREAM, "Deal, stack, relax.", anchor="start"))

    # a fan of four aces, pivoting about a point below the hand
    px, py = 364, 274
    for rank, name, rot in (("A", "spade", -28), ("A", "heart", -9), ("A", "club", 9),
                            ("A", "diamond", 28)):
        card = playing_card(s, rank, name, 80, 112)
        s.add(group(group(card, transform=f"translate({px} {py - 112})"),
                    transform=f"rotate({rot} {px} {py})"))
    # a lucky clover tucked on the front card's corner
    s.add(sparkle(270, 118, 9, "#fffbd0", 0.9), sparkle(474, 226, 7, "#fffbd0", 0.8))
    return s


# ====================================================================== bingo
BALL_COLOURS = {"B": ("#8fd2ff", "#1e7fe0", "#0a3f8a"), "I": ("#ffb0c8", "#ee3a6a", "#8a0c30"),
                "N": ("#fff0a0", "#f5b92e", "#9a5a00"), "G": ("#b8f59a", "#3cbf3c", "#136a18"),
                "O": ("#ffc79a", "#ff7a1c", "#9a3a00")}


def bingo_ball(s: Svg, cx, cy, r, letter: str, number: int) -> str:
    lo, mid, dark = BALL_COLOURS[letter]
    shell = s.rad([(0, "#ffffff"), (0.18, lo), (0.6, mid), (1, dark)], cx=0.36, cy=0.3, r=0.75)
    return "\n".join([
        ellipse(cx + r * 0.12, cy + r * 0.95, r * 0.8, r * 0.18, fill="#2a0030", opacity="0.3",
                filter=s.blur(r * 0.08)),
        circle(cx, cy, r + 3, fill="#2a0a36"),
        circle(cx, cy, r, fill=shell),
        circle(cx, cy, r * 0.56, fill="#fffdf6", stroke="#2a0a36", stroke_width=f(r * 0.05)),
        f'<text x="{f(cx)}" y="{f(cy - r * 0.13)}" font-size="{f(r * 0.3)}" {COND} '
        f'fill="{dark}" text-anchor="middle">{letter}</text>',
        f'<text x="{f(cx)}" y="{f(cy + r * 0.35)}" font-size="{f(r * 0.48)}" {COND} '
        f'fill="#2a0a36" text-anchor="middle">{number}</text>',
        ellipse(cx - r * 0.38, cy - r * 0.5, r * 0.24, r * 0.13, fill="#ffffff", opacity="0.75",
                transform=f"rotate(-35 {f(cx - r * 0.38)} {f(cy - r * 0.5)})"),
    ])


def flower(s: Svg, cx, cy, r, petal: str, heart: str, rot=0.0) -> str:
    petals = [ellipse(0, -0.55, 0.32, 0.5, fill=petal, transform=f"rotate({a})")
              for a in range(0, 360, 72)]
    shine = s.rad([(0, "#ffffff", 0.8), (1, "#ffffff", 0)], cx=0.4, cy=0.35, r=0.6)
    return unit("\n".join(petals + [circle(0, 0, 0.3, fill=heart),
                                    circle(0, 0, 0.3, fill=shine)]), cx, cy, r, rot)


def bingo_card(s: Svg, x, y, size) -> str:
    """A 5 x 5 card with the header, its free centre and a daubed diagonal."""
    cell = size / 5
    head = cell * 0.9
    out = [rrect(x + 6, y + 10, size + 16, size + head + 16, 22, fill="#3a0040", opacity="0.4",
                 filter=s.blur(8)),
           rrect(x - 8, y - 8, size + 16, size + head + 16, 22, fill="#fff7ea",
                 stroke="#3a0a40", stroke_width="4")]
    numbers = [[3, 11, 7, 14, 1], [22, 17, 29, 19, 25], [41, 33, 0, 38, 45],
               [53, 48, 60, 51, 57], [68, 72, 63, 66, 75]]  # by column
    for c, letter in enumerate("BINGO"):
        lo, mid, dark = BALL_COLOURS[letter]
        cx = x + c * cell + cell / 2
        out.append(rrect(x + c * cell + 3, y + 2, cell - 6, head - 6, 10, fill=mid,
                         stroke=dark, stroke_width="2"))
        out.append(f'<text x="{f(cx)}" y="{f(y + head * 0.7)}" font-size="{f(head * 0.62)}" '
                   f'{COND} fill="#ffffff" stroke="{dark}" stroke-width="{f(head * 0.04)}" '
                   f'paint-order="stroke" text-anchor="middle">{letter}</text>')
        for r in range(5):
            cy = y + head + r * cell + cell / 2
            out.append(rrect(x + c * cell + 3, y + head + r * cell + 3, cell - 6, cell - 6, 8,
                             fill="#ffffff", stroke="#e4cfe0", stroke_width="1.5"))
            if c == 2 and r == 2:
                out.append(unit(path(
                    "M0,-0.5 L0.12,-0.16 L0.48,-0.15 L0.19,0.07 L0.29,0.42 L0,0.21 "
                    "L-0.29,0.42 L-0.19,0.07 L-0.48,-0.15 L-0.12,-0.16 Z",
                    fill="#ffc21c", stroke="#b06a00", stroke_width="0.05",
                    stroke_linejoin="round"), cx, cy, cell * 0.78))
                continue
            out.append(f'<text x="{f(cx)}" y="{f(cy + cell * 0.14)}" font-size="{f(cell * 0.4)}" '
                       f'{COND} fill="#3a0a40" text-anchor="middle">{numbers[c][r]}</text>')
            if c == r or c + r == 4:  # both diagonals daubed
                out.append(circle(cx, cy, cell * 0.36, fill="#ff2f8a", opacity="0.55"))
    return "\n".join(out)


def bingo() -> Svg:
    W, H = 600, 900
    s = Svg(W, H, "Bingo Bloom by Dorvik Games")
    sky = s.lin([(0, "#ff6fb5"), (0.45, "#d9328f"), (1, "#6a1a9a")])
    s.add(f'<rect width="{W}" height="{H}" fill="{sky}"/>')
    # sun rays behind the card, fading out before the DOWNLOAD area
    cx, cy = 300, 510
    fade = s.rad([(0, "#ffffff", 1), (0.6, "#ffffff", 0.6), (1, "#ffffff", 0)], r=0.5)
    mask = s.uid("m")
    s.defn(f'<mask id="{mask}"><circle cx="{cx}" cy="{cy}" r="250" fill="{fade}"/></mask>')
    rays = []
    for k in range(18):
        a0 = math.radians(k * 20 - 4)
        a1 = math.radians(k * 20 + 4)
        rays.append(f"M{cx},{cy} L{f(cx + 500 * math.cos(a0))},{f(cy + 500 * math.sin(a0))} "
                    f"L{f(cx + 500 * math.cos(a1))},{f(cy + 500 * math.sin(a1))} Z")
    s.add(group(path(" ".join(rays), fill="#fff3b0", opacity="0.22"), mask=f"url(#{mask})"))
    s.add(circle(cx, cy, 200, fill=s.rad([(0, "#fff6c8", 0.55), (1, "#fff6c8", 0)]),))

    s.add(studio_line(s, 40, 62, 18, "#fff3b0"))
    yellow = s.lin([(0, "#fffbd8"), (0.5, "#ffe24a"), (1, "#ffb01c")])
    s.add(title(s, "BINGO", 300, 232, 136, yellow, "#4a0a3a", "#ffffff", spacing=4))
    pink = s.lin([(0, "#ffffff"), (1, "#ffd0ea")])
    s.add(title(s, "BLOOM", 300, 332, 92, pink, "#4a0a3a", "#ff4fa0", spacing=10))

    s.add(group(bingo_card(s, 190, 400, 220), transform="rotate(-4 300 520)"))
    for x, y, r, rot in ((108, 430, 38, 0), (498, 470, 32, 30), (132, 640, 28, 50),
                         (470, 646, 40, 12)):
        s.add(flower(s, x, y, r, "#ffe7f4", "#ffc21c", rot))
    s.add(bingo_ball(s, 112, 548, 52, "B", 7))
    s.add(bingo_ball(s, 492, 566, 48, "O", 68))
    s.add(bingo_ball(s, 430, 392, 34, "G", 53))
    for x, y, r in ((70, 360, 12), (544, 388, 10), (230, 382, 8), (560, 640, 9)):
        s.add(sparkle(x, y, r, "#fffbd0", 0.9))

    s.add(tagline(300, 722, 36, "#fff7ea", "Daub a line, watch it bloom!", shadow="#3a0040"))
    return s


# ====================================================================== mahjong
TILE_W, TILE_H, TILE_D = 104, 140, 15  # face size and the tile's visible depth


def dots(n: int) -> str:
    spots = {1: [(0, 0)], 2: [(0, -0.42), (0, 0.42)], 3: [(-0.3, -0.48), (0, 0), (0.3, 0.48)],
             4: [(-0.27, -0.38), (0.27, -0.38), (-0.27, 0.38), (0.27, 0.38)],
             5: [(-0.27, -0.42), (0.27, -0.42), (0, 0), (-0.27, 0.42), (0.27, 0.42)]}[n]
    r = 0.36 if n == 1 else 0.15
    colours = ["#1a7a6a", "#c8283a", "#1c4ea8"]
    out = []
    for i, (x, y) in enumerate(spots):
        col = colours[(i + n) % 3] if n > 1 else "#c8283a"
        out.append(circle(x, y, r, fill="none", stroke=col, stroke_width=f(r * 0.3)))
        out.append(circle(x, y, r * 0.45, fill=col))
        if n == 1:
            out.append(circle(x, y, r * 0.72, fill="none", stroke="#1a7a6a",
                              stroke_width=f(r * 0.12)))
    return "\n".join(out)


def bamboo(n: int) -> str:
    """Three or four bamboo sticks, each with its knot."""
    placements = {3: [(0, -0.36), (-0.22, 0.36), (0.22, 0.36)],
                  4: [(-0.22, -0.36), (0.22, -0.36), (-0.22, 0.36), (0.22, 0.36)]}[n]
    out = []
    for x, y in placements:
        out.append(rrect(x - 0.07, y - 0.3, 0.14, 0.6, 0.06, fill="#178a4a"))
        out.append(rrect(x - 0.1, y - 0.035, 0.2, 0.07, 0.03, fill="#178a4a"))
        out.append(rrect(x - 0.035, y - 0.27, 0.03, 0.54, 0.015, fill="#ffffff",
                         opacity="0.4"))
    return "\n".join(out)


def dragon() -> str:
    """Our red dragon: a knotted frame of two crossing rings and a gem."""
    red = "#c8283a"
    return "\n".join([
        rrect(-0.38, -0.5, 0.76, 1.0, 0.12, fill="none", stroke=red, stroke_width="0.09"),
        rrect(-0.26, -0.36, 0.52, 0.72, 0.08, fill="none", stroke="#1a7a6a",
              stroke_width="0.05"),
        path("M0,-0.26 L0.18,0 L0,0.26 L-0.18,0 Z", fill=red),
        circle(0, 0, 0.06, fill="#ffe27a"),
    ])


def lotus() -> str:
    petals = [ellipse(0, -0.26, 0.13, 0.26, fill="#e8507a", transform=f"rotate({a})")
              for a in (-60, -30, 0, 30, 60)]
    return "\n".join(petals + [
        path("M-0.4,0.12 C-0.2,0.3 0.2,0.3 0.4,0.12 C0.25,0.42 -0.25,0.42 -0.4,0.12 Z",
             fill="#178a4a"),
        circle(0, -0.02, 0.08, fill="#ffc21c")])


def tile(s: Svg, x, y, face: str, lit=False) -> str:
    """A tile whose face's top-left corner is (x, y); the jade back shows below and right."""
    w, h, d = TILE_W, TILE_H, TILE_D
    ivory = s.lin([(0, "#fffdf4"), (0.6, "#f6ecd4"), (1, "#e6d6b0")])
    back = s.lin([(0, "#2fbf8f"), (1, "#0a5a44")])
    out = [
        rrect(x + 6, y + 10, w + d, h + d, 14, fill="#00140f", opacity="0.45",
              filter=s.blur(6)),
        rrect(x + d * 0.4, y + d * 0.55, w + d * 0.6, h + d * 0.45, 14, fill=back),
        rrect(x, y, w + d * 0.45, h + d * 0.45, 13, fill="#e4d2a6"),
        rrect(x, y, w, h, 12, fill=ivory, stroke="#c9b488", stroke_width="1.5"),
        rrect(x + 4, y + 4, w - 8, h * 0.3, 9, fill="#ffffff", opacity="0.45"),
        unit(face, x + w / 2, y + h / 2 + 1, h * 0.64),
    ]
    if lit:
        out.append(rrect(x - 4, y - 4, w + 8, h + 8, 15, fill="none", stroke="#ffe27a",
                         stroke_width="4", opacity="0.9"))
    return "\n".join(out)


def waves(y, amp, length, w) -> str:
    d = [f"M-20,{f(y)}"]
    x = -20
    while x < w + 20:
        d.append(f"q{f(length / 4)},{f(-amp)} {f(length / 2)},0 "
                 f"q{f(length / 4)},{f(amp)} {f(length / 2)},0")
        x += length
    return " ".join(d)


def mahjong() -> Svg:
    W, H = 800, 1200
    s = Svg(W, H, "Jade River Mahjong by Dorvik Games")
    water = s.lin([(0, "#0c5a54"), (0.5, "#0a7a68"), (1, "#053a36")])
    s.add(f'<rect width="{W}" height="{H}" fill="{water}"/>')
    # a moon behind the tiles and the river's ripples, ending well above the button
    s.add(circle(400, 640, 300, fill=s.rad([(0, "#fff4c8", 0.5), (0.55, "#ffe27a", 0.18),
                                              (1, "#ffe27a", 0)])))
    s.add(circle(400, 640, 190, fill="#ffe9a8", opacity="0.28"))
    for i, y in enumerate(range(550, 910, 36)):
        s.add(path(waves(y, 9, 120 + i * 6, W), fill="none", stroke="#8ff0d4",
                   stroke_width="3", stroke_linecap="round", opacity=f(0.16 - i * 0.012),
                   transform=f"translate({-(i * 37) % 120} 0)"))

    s.add(studio_line(s, 56, 86, 24, "#bff5e0"))
    jade = s.lin([(0, "#e8fff4"), (0.5, "#8ff0c8"), (1, "#2fbf8f")])
    s.add(title(s, "JADE RIVER", 400, 262, 124, jade, "#02261f", "#ffffff", spacing=3))
    gold = s.lin([(0, GOLD_HI), (0.45, GOLD_LIGHT), (1, GOLD)])
    s.add(title(s, "MAHJONG", 400, 412, 150, gold, "#3a2204", GOLD_DARK, spacing=6))

    # a small pyramid: three tiles at the back, four in front, a lit pair on top
    x0 = 400 - 2 * TILE_W - 12
    back_row = [(x0 + TILE_W * 0.5 + 4 + i * (TILE_W + 8), 492) for i in range(3)]
    front_row = [(x0 + i * (TILE_W + 8), 622) for i in range(4)]
    faces = {"back": [bamboo(3), dots(5), lotus()],
             "front": [dots(3), dragon(), bamboo(4), dots(1)]}
    for (x, y), face in zip(back_row, faces["back"]):
        s.add(tile(s, x, y, face))
    for (x, y), face in zip(front_row, faces["front"]):
        s.add(tile(s, x, y, face))
    # the matching pair the player is about to take
    s.add(tile(s, 400 - TILE_W - 70, 752, dots(2), lit=True))
    s.add(tile(s, 400 + 62, 752, dots(2), lit=True))
    s.add(path("M318,822 C362,798 438,798 482,822", fill="none", stroke="#ffe27a",
               stroke_width="4", stroke_dasharray="2 10", stroke_linecap="round"))
    for x, y, r in ((110, 560, 16), (690, 600, 13), (150, 830, 11), (660, 880, 15)):
        s.add(sparkle(x, y, r, "#fff6d0", 0.85))

    s.add(tagline(400, 972, 46, "#f0fff8", "Match the tiles. Calm the river.",
                  shadow="#012a22"))
    return s


# ---------------------------------------------------------------- rendering
POSTERS = {
    "promo_solitaire.png": (solitaire, 500, 400),
    "promo_bingo.jpg": (bingo, 600, 900),
    "promo_mahjong.png": (mahjong, 800, 1200),
}


def need(tool: str) -> None:
    if not shutil.which(tool):
        sys.exit(f"{tool} not found: run scripts/setup-assets --install")


def render(svg_path: Path, out: Path, w: int, h: int, env: dict, tmp: Path) -> None:
    png = out if out.suffix == ".png" else tmp / (out.stem + ".png")
    subprocess.run(["rsvg-convert", "--width", str(w), "--height", str(h), "--format", "png",
                    "--background-color", "#000000", "--output", str(png), str(svg_path)],
                   check=True, env=env)
    if out.suffix == ".jpg":
        ppm = subprocess.run(["pngtopnm", str(png)], check=True, capture_output=True).stdout
        # 4:4:4 sampling keeps the coloured lettering's edges sharp
        jpg = subprocess.run(["cjpeg", "-quality", "92", "-sample", "1x1", "-optimize"],
                             input=ppm, check=True, capture_output=True).stdout
        out.write_bytes(jpg)


def main(argv: list[str]) -> int:
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--keep-svg", type=Path, help="also write the SVG sources into this folder")
    ap.add_argument("names", nargs="*", help="only these pictures (file names)")
    args = ap.parse_args(argv)
    for tool in ("rsvg-convert", "pngtopnm", "cjpeg"):
        need(tool)
    fonts = ROOT / "assets" / "Fonts"
    names = args.names or list(POSTERS)
    OUT.mkdir(parents=True, exist_ok=True)
    with tempfile.TemporaryDirectory(prefix="promo-pictures-") as t:
        tmp = Path(t)
        # fontconfig sees only the committed fonts, so every machine letters alike
        conf = tmp / "fonts.conf"
        conf.write_text('<?xml version="1.0"?>\n<!DOCTYPE fontconfig SYSTEM "fonts.dtd">\n'
                        f"<fontconfig><dir>{fonts}</dir><cachedir>{tmp / 'cache'}</cachedir>"
                        "</fontconfig>\n")
        env = dict(os.environ, FONTCONFIG_FILE=str(conf))
        for name in names:
            draw, w, h = POSTERS[name]
            svg = draw()
            assert (svg.w, svg.h) == (w, h), name
            src = tmp / (Path(name).stem + ".svg")
            src.write_text(svg.text())
            if args.keep_svg:
                args.keep_svg.mkdir(parents=True, exist_ok=True)
                shutil.copy(src, args.keep_svg / src.name)
            render(src, OUT / name, w, h, env, tmp)
            print(f"wrote {OUT / name} ({w} x {h})")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
