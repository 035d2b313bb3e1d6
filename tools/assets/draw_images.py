#!/usr/bin/env python3
"""Writes the SVG source of every picture of the game into assets/src/.

Each picture is drawn in design units (pixels of the 640 x 1136 design screen) and
rendered by render.py at 2x. assets/src/pictures.json records, per picture, its design
size, its render zoom and, for sliced pictures, the nine-slice borders [l, b, r, t] in
design units; make_manifest.py copies that into assets/manifest.json.

    python3 tools/assets/draw_images.py [--out assets/src]
"""

from __future__ import annotations

import argparse
import json
import random
import sys
from pathlib import Path

sys.dont_write_bytecode = True  # keep tools/assets free of __pycache__
sys.path.insert(0, str(Path(__file__).resolve().parent))

from svgkit import (BLACK, BLACK_IT, COND, CREAM, GOLD, GOLD_DARK, GOLD_HI, GOLD_LIGHT,  # noqa: E402
                    GOLD_MID, INK, PURPLE, PURPLE_DEEP, PURPLE_HI, PURPLE_MID, SCHEMES, Svg,
                    circle, ellipse, f, group, lettering, path, rrect, sparkle, star_points)
import symbols as sym  # noqa: E402

PICTURES: dict[str, dict] = {}


def picture(name, w, h, border=None, zoom=2.0, scale=None):
    """Registers a drawer. border = [l, b, r, t] in design units for sliced pictures."""
    def deco(fn):
        PICTURES[name] = {"fn": fn, "size": [w, h], "border": border, "zoom": zoom,
                          "scale": scale if scale is not None else zoom}
        return fn
    return deco


# ====================================================================== main screen
@picture("pattern", 64, 64)
def pattern():
    """Seamless 64 x 64 tile: a quilted diamond lattice on deep purple."""
    s = Svg(64, 64, "quilted purple tile")
    s.add(f'<rect width="64" height="64" fill="{PURPLE_DEEP}"/>')
    # each diamond cell gets a soft top-left light, so the quilt reads as padded
    cell = s.rad([(0, "#3c1356"), (0.7, "#290a3d"), (1, "#1d062b")], cx=0.38, cy=0.34, r=0.7)
    for cx, cy in ((32, 32), (0, 0), (64, 0), (0, 64), (64, 64)):
        s.add(path(f"M{cx},{cy - 31} L{cx + 31},{cy} L{cx},{cy + 31} L{cx - 31},{cy} Z",
                   fill=cell))
    lines = "M0,32 L32,0 L64,32 L32,64 Z M-32,32 L0,0 L32,-32 M32,96 L64,64 L96,32"
    s.add(path(lines, fill="none", stroke="#12031c", stroke_width="2.2"))
    s.add(path("M0,33 L32,1 L64,33 M0,-31 L32,-63 M32,65 L64,97", fill="none",
               stroke="#5a2280", stroke_width="0.8", stroke_opacity="0.6"))
    # brass studs where the seams cross (the corner ones wrap into one stud)
    stud = s.rad([(0, "#fff0b0"), (0.45, "#c98e2a"), (1, "#5a3306")], cx=0.38, cy=0.34, r=0.7)
    for x, y in ((0, 32), (64, 32), (32, 0), (32, 64)):
        s.add(circle(x, y, 2.6, fill="#12031c"), circle(x, y, 1.9, fill=stud))
    return s


MARQUEE = (48, 76, 552, 396)  # x, y, w, h of the marquee plate inside the frame


@picture("bg", 648, 660, border=[60, 60, 60, 520])
def bg():
    """The cabinet: a rounded gold rim on deep purple, with the lit marquee on top.

    Sliced: 60-unit sides and bottom, a 520-unit top that holds the marquee (the
    machine's content always starts 520 units below the frame's top edge). The middle
    band (y 520..600) is flat purple, so it stretches cleanly to any height.
    """
    W, H = 648, 660
    s = Svg(W, H, "cabinet frame with marquee")
    gold = s.lin([(0, GOLD_HI), (0.25, GOLD_LIGHT), (0.6, GOLD), (1, GOLD_MID)],
                 0, 0, 260, 420, user=True)
    s.add(rrect(0, 0, W, H, 42, fill=INK))
    s.add(rrect(3, 3, W - 6, H - 6, 39, fill=GOLD_DARK))
    s.add(rrect(4.5, 4.5, W - 9, H - 9, 37.5, fill=gold))
    s.add(rrect(9.5, 9.5, W - 19, H - 19, 32.5, fill="none", stroke="#fffbe0",
                stroke_width="1.6", stroke_opacity="0.8"))
    s.add(rrect(15, 15, W - 30, H - 30, 27, fill=GOLD_DARK))
    s.add(rrect(17, 17, W - 34, H - 34, 25, fill=INK))
    interior = s.lin([(0, "#4a1670"), (0.45, PURPLE), (0.79, "#2e0c47"), (1, "#2e0c47")])
    s.add(rrect(19, 19, W - 38, H - 38, 23, fill=interior))
    # inner shadow along the rim (light from the top-left: deeper on the top and left)
    clip = s.clip(rrect(19, 19, W - 38, H - 38, 23))
    s.add(group(rrect(17, 17, W - 34, H - 34, 25, fill="none", stroke=INK, stroke_width="10",
                      stroke_opacity="0.75", filter=s.blur(4)), clip_path=clip))
    # corner jewels on the rim
    for cx, cy in ((28, 28), (W - 28, 28), (28, H - 28), (W - 28, H - 28)):
        s.add(jewel(s, cx, cy, 7.5))
    s.add(marquee(s, *MARQUEE))
    return s


def jewel(s: Svg, cx, cy, r):
    gem = s.rad([(0, "#ffd0ff"), (0.35, "#d050ff"), (0.8, "#6a0a9a"), (1, "#2a0440")],
                cx=0.36, cy=0.32, r=0.72)
    return "\n".join([circle(cx, cy, r + 2.5, fill=INK), circle(cx, cy, r + 1.2, fill=GOLD_DARK),
                      circle(cx, cy, r, fill=gem),
                      ellipse(cx - r * 0.35, cy - r * 0.4, r * 0.35, r * 0.2, fill="#ffffff",
                              opacity="0.9")])


def bulb(s: Svg, cx, cy, r, halo):
    lamp = s.rad([(0, "#ffffff"), (0.35, "#fff6c0"), (0.75, "#ffc23a"), (1, "#d06a00")],
                 cx=0.4, cy=0.38, r=0.65)
    return "\n".join([circle(cx, cy, r * 2.4, fill=halo),
                      circle(cx, cy, r + 1.4, fill=INK),
                      circle(cx, cy, r, fill=lamp)])


def marquee(s: Svg, x, y, w, h):
    out = []
    # frame of the plate: gold with a row of lamps
    out.append(rrect(x - 2, y - 2, w + 4, h + 4, 30, fill=INK, filter=s.blur(3)))
    frame = s.lin([(0, GOLD_HI), (0.4, GOLD), (1, GOLD_DARK)], 0, 0, 0.6, 1)
    out.append(rrect(x, y, w, h, 28, fill=frame, stroke=INK, stroke_width="3"))
    out.append(rrect(x + 5, y + 5, w - 10, h - 10, 23, fill="#6a0f2a", stroke=GOLD_DARK,
                     stroke_width="1.5"))
    ix, iy, iw, ih = x + 22, y + 22, w - 44, h - 44
    inner_clip = s.clip(rrect(ix, iy, iw, ih, 14))
    # a sunburst of alternating purples behind the name
    cx, cy = x + w / 2, y + h * 0.46
    rays = []
    import math
    n = 28
    for k in range(n):
        a0 = 2 * math.pi * k / n
        a1 = a0 + math.pi / n
        rr = 600
        rays.append(f"M{f(cx)},{f(cy)} L{f(cx + rr * math.cos(a0))},{f(cy + rr * math.sin(a0))} "
                    f"L{f(cx + rr * math.cos(a1))},{f(cy + rr * math.sin(a1))} Z")
    burst_bg = s.rad([(0, "#8a2ec0"), (0.55, "#4a1470"), (1, "#220736")], cx=0.5, cy=0.46,
                     r=0.75)
    glowc = s.rad([(0, "#ffe89a", 0.55), (0.5, "#ff9a3a", 0.15), (1, "#ff9a3a", 0)],
                  cx=0.5, cy=0.46, r=0.55)
    out.append(group([rrect(ix, iy, iw, ih, 14, fill=burst_bg),
                      path(" ".join(rays), fill="#ffffff", opacity="0.07"),
                      rrect(ix, iy, iw, ih, 14, fill=glowc),
                      # inner shadow of the plate
                      rrect(ix - 2, iy - 2, iw + 4, ih + 4, 16, fill="none", stroke=INK,
                            stroke_width="9", stroke_opacity="0.8", filter=s.blur(4))],
                     clip_path=inner_clip))
    out.append(rrect(ix, iy, iw, ih, 14, fill="none", stroke=INK, stroke_width="3"))
    # lamps around the frame: evenly spaced along the straight edges
    halo = s.rad([(0, "#fff2a0", 0.7), (0.5, "#ffb030", 0.25), (1, "#ff8000", 0)])
    lamps = rounded_rect_points(x + 11.5, y + 11.5, w - 23, h - 23, 16.5, spacing=33)
    for px, py in lamps:
        out.append(bulb(s, px, py, 4.2, halo))
    # the name
    name_fill = s.lin([(0, "#ffffff"), (0.3, GOLD_HI), (0.55, GOLD_LIGHT), (0.8, GOLD),
                       (1, "#d0740c")])
    glow = s.glow(blur=7, color="#ffb040", opacity=0.8, grow=3)
    out.append(group(title_text(s, "VORNEL", cx, y + 212, 118, name_fill,
                                ring=GOLD_LIGHT), filter=glow))
    out.append(ribbon(s, cx, y + 282, 330, 70, "red"))
    out.append(lettering(s, "SLOTS", cx, y + 304, 60, "#ffffff", font=BLACK_IT, ow=10,
                         sheen=0.3, spacing=8))
    for sx, sy, sr in ((x + 70, y + 70, 12), (x + w - 76, y + 84, 9), (x + 96, y + 250, 8),
                       (x + w - 92, y + 240, 13), (cx + 160, y + 120, 7)):
        out.append(sparkle(sx, sy, sr, "#ffffff", 0.95))
    return "\n".join(out)


def rounded_rect_points(x, y, w, h, r, spacing):
    """Evenly spaced points along a rounded rectangle's outline, starting top-left."""
    import math
    segs = []  # (length, point-at(t) for t in 0..1)
    corners = [(x + w - r, y + r, -90), (x + w - r, y + h - r, 0), (x + r, y + h - r, 90),
               (x + r, y + r, 180)]
    lines = [((x + r, y), (x + w - r, y)), ((x + w, y + r), (x + w, y + h - r)),
             ((x + w - r, y + h), (x + r, y + h)), ((x, y + h - r), (x, y + r))]
    for (p0, p1), (cx, cy, a0) in zip(lines, corners):
        segs.append((math.dist(p0, p1), lambda t, p0=p0, p1=p1:
                     (p0[0] + (p1[0] - p0[0]) * t, p0[1] + (p1[1] - p0[1]) * t)))
        segs.append((math.pi * r / 2, lambda t, cx=cx, cy=cy, a0=a0:
                     (cx + r * math.cos(math.radians(a0 + 90 * t)),
                      cy + r * math.sin(math.radians(a0 + 90 * t)))))
    total = sum(s[0] for s in segs)
    n = max(4, round(total / spacing))
    pts = []
    for k in range(n):
        d = total * k / n
        for length, at in segs:
            if d <= length:
                pts.append(at(d / length))
                break
            d -= length
    return pts


def title_text(s: Svg, txt, x, y, size, fill, ring=GOLD_LIGHT, font=BLACK_IT, spacing=2.0):
    """Big-title lettering: ink, a gold ring, ink again, the fill and a sheen."""
    common = (f'x="{f(x)}" y="{f(y)}" font-size="{f(size)}" {font} text-anchor="middle" '
              f'letter-spacing="{f(spacing)}"')
    out = []
    for col, wd in ((INK, size * 0.3), (ring, size * 0.21), (INK, size * 0.12)):
        out.append(f'<text {common} fill="{col}" stroke="{col}" stroke-width="{f(wd)}" '
                   f'stroke-linejoin="round">{txt}</text>')
    out.append(f'<text {common} fill="{fill}">{txt}</text>')
    sheen = s.lin([(0, "#ffffff", 0.6), (0.45, "#ffffff", 0.15), (0.5, "#ffffff", 0)])
    out.append(f'<text {common} fill="{sheen}">{txt}</text>')
    return "\n".join(out)


RIBBONS = {
    "red": ("#ff6a5a", "#d0101e", "#6a0010", "#8a0814"),
    "blue": ("#7ab8ff", "#1c4ed0", "#0a1a6a", "#0c2580"),
    "purple": ("#c878ff", "#7a22c0", "#3a0a6a", "#4a0c80"),
}


def ribbon(s: Svg, cx, cy, w, h, colour):
    """A banner with folded tails; (cx, cy) is the centre of the front band."""
    lo, mid, dark, fold = RIBBONS[colour]
    band = s.lin([(0, lo), (0.5, mid), (1, dark)])
    tail = s.lin([(0, mid), (1, dark)])
    x0, x1 = cx - w / 2, cx + w / 2
    y0, y1 = cy - h / 2, cy + h / 2
    t = h * 0.55  # tail length
    d = h * 0.18  # tails sit this much lower
    lt = (f"M{f(x0 + 10)},{f(y0 + d)} L{f(x0 - t)},{f(y0 + d)} L{f(x0 - t + h * 0.3)},{f(cy + d)} "
          f"L{f(x0 - t)},{f(y1 + d)} L{f(x0 + 10)},{f(y1 + d)} Z")
    rt = (f"M{f(x1 - 10)},{f(y0 + d)} L{f(x1 + t)},{f(y0 + d)} L{f(x1 + t - h * 0.3)},{f(cy + d)} "
          f"L{f(x1 + t)},{f(y1 + d)} L{f(x1 - 10)},{f(y1 + d)} Z")
    lf = f"M{f(x0)},{f(y1)} L{f(x0 + 10)},{f(y1 + d)} L{f(x0 + 10)},{f(y1)} Z"
    rf = f"M{f(x1)},{f(y1)} L{f(x1 - 10)},{f(y1 + d)} L{f(x1 - 10)},{f(y1)} Z"
    sheen = s.lin([(0, "#ffffff", 0.45), (0.5, "#ffffff", 0.05), (0.52, "#ffffff", 0)])
    return "\n".join([
        path(lt + rt, fill=INK, stroke=INK, stroke_width="6", stroke_linejoin="round"),
        path(lt + rt, fill=tail),
        path(lf + rf, fill=INK, stroke=INK, stroke_width="3", stroke_linejoin="round"),
        path(lf + rf, fill=fold),
        rrect(x0, y0, w, h, 4, fill=INK, stroke=INK, stroke_width="6"),
        rrect(x0, y0, w, h, 4, fill=band),
        rrect(x0 + 3, y0 + 3, w - 6, h - 6, 2, fill="none", stroke=GOLD_LIGHT,
              stroke_width="2"),
        rrect(x0 + 5, y0 + 5, w - 10, h * 0.42, 2, fill=sheen),
    ])


@picture("box", 120, 120, border=[24, 24, 24, 24])
def box():
    """Light grey bevelled tray; the game tints it teal (16, 166, 166)."""
    s = Svg(120, 120, "reel box (grey, tinted teal in game)")
    bevel = s.lin([(0, "#ffffff"), (0.45, "#d8d8d8"), (1, "#6a6a6a")], 0, 0, 1, 1)
    face = s.lin([(0, "#eeeeee"), (1, "#cacaca")])
    s.add(rrect(0.5, 0.5, 119, 119, 18, fill="#303030"))
    s.add(rrect(2, 2, 116, 116, 16.5, fill=bevel))
    s.add(rrect(7, 7, 106, 106, 12, fill=face))
    # the tray floor where the reels sit is slightly sunk: dark top-left, light bottom-right
    groove = s.lin([(0, "#5a5a5a"), (0.5, "#8a8a8a"), (1, "#ffffff")], 0, 0, 1, 1)
    s.add(rrect(10, 10, 100, 100, 9, fill="none", stroke=groove, stroke_width="1.6"))
    return s


REEL_W, REEL_H = 190, 270


@picture("reel", REEL_W, REEL_H)
def reel():
    """The cream reel strip behind the symbols (also the reel's mask)."""
    s = Svg(REEL_W, REEL_H, "cream reel strip")
    drum = s.lin([(0, "#bfa070"), (0.12, "#eadab8"), (0.3, "#fffaf0"), (0.55, "#fff8ea"),
                  (0.85, "#ead6ae"), (1, "#b8965e")])
    s.add(rrect(0, 0, REEL_W, REEL_H, 12, fill=drum))
    side = s.lin([(0, "#ffffff", 0.25), (0.12, "#ffffff", 0), (0.86, "#5a3a10", 0),
                  (1, "#5a3a10", 0.16)], 0, 0, 1, 0)
    s.add(rrect(0, 0, REEL_W, REEL_H, 12, fill=side))
    return s


def reel_frame(s: Svg):
    return [rrect(1.5, 1.5, REEL_W - 3, REEL_H - 3, 10.5, fill="none", stroke=INK,
                  stroke_width="3"),
            rrect(3.8, 3.8, REEL_W - 7.6, REEL_H - 7.6, 8.5, fill="none", stroke="#ffffff",
                  stroke_width="1", stroke_opacity="0.3")]


@picture("reel_cover", REEL_W, REEL_H)
def reel_cover():
    """Glass over a reel: drum shading top and bottom, a shine on the left, the rim."""
    s = Svg(REEL_W, REEL_H, "reel glass")
    clip = s.clip(rrect(0, 0, REEL_W, REEL_H, 12))
    shade = s.lin([(0, INK, 0.62), (0.1, INK, 0.32), (0.24, INK, 0.06), (0.32, INK, 0),
                   (0.68, INK, 0), (0.78, INK, 0.08), (0.9, INK, 0.36), (1, INK, 0.66)])
    shine = s.lin([(0, "#ffffff", 0.42), (0.3, "#ffffff", 0.1), (0.7, "#ffffff", 0.05),
                   (1, "#ffffff", 0.18)])
    parts = [rrect(0, 0, REEL_W, REEL_H, 12, fill=shade),
             path("M16,6 L44,6 L30,264 L6,264 Z", fill=shine),
             path("M52,6 L60,6 L46,264 L38,264 Z", fill=shine, opacity="0.5"),
             rrect(10, 7, REEL_W - 20, 3, 1.5, fill="#ffffff", opacity="0.35")]
    s.add(group(parts, clip_path=clip))
    s.add(*reel_frame(s))
    return s


@picture("reel_cover_on", REEL_W, REEL_H)
def reel_cover_on():
    """The big-win flash over a reel: warm light, a blazing rim and twinkles."""
    s = Svg(REEL_W, REEL_H, "reel flash")
    clip = s.clip(rrect(0, 0, REEL_W, REEL_H, 12))
    wash = s.rad([(0, "#fffbe0", 0.12), (0.6, "#ffe070", 0.3), (1, "#ffae20", 0.7)],
                 cx=0.5, cy=0.5, r=0.62)
    s.add(group([rrect(0, 0, REEL_W, REEL_H, 12, fill=wash),
                 rrect(2, 2, REEL_W - 4, REEL_H - 4, 11, fill="none", stroke="#ffd040",
                       stroke_width="12", filter=s.blur(5))], clip_path=clip))
    s.add(rrect(2.5, 2.5, REEL_W - 5, REEL_H - 5, 10, fill="none", stroke="#fff6c8",
                stroke_width="4"))
    s.add(rrect(1, 1, REEL_W - 2, REEL_H - 2, 11, fill="none", stroke="#ffb020",
                stroke_width="2"))
    for x, y, r in ((22, 22, 14), (168, 248, 12), (166, 26, 9), (24, 246, 8), (95, 14, 6),
                    (95, 256, 6)):
        s.add(sparkle(x, y, r, "#ffffff"))
    return s


@picture("line_0", 610, 12)
def line_0():
    """The payline through the centre row, with brass arrows at both ends."""
    s = Svg(610, 12, "payline")
    core = s.lin([(0, "#ffa0a0"), (0.45, "#ff1e2e"), (1, "#90000c")])
    s.add(rrect(10, 2, 590, 8, 4, fill="#ff2030", opacity="0.4", filter=s.blur(1.6, 1.0)))
    s.add(rrect(10, 3.6, 590, 4.8, 2.4, fill=INK, opacity="0.7"))
    s.add(rrect(10, 4.4, 590, 3.2, 1.6, fill=core))
    arrow = s.lin([(0, GOLD_HI), (0.6, GOLD), (1, GOLD_DARK)])
    for d in ("M1.5,1.5 L12,6 L1.5,10.5 Z", "M608.5,1.5 L598,6 L608.5,10.5 Z"):
        s.add(path(d, fill=INK, stroke=INK, stroke_width="2.4", stroke_linejoin="round"),
              path(d, fill=arrow))
    return s


ITEM_W, ITEM_H = 170, 80


def item_picture(n: int, on: bool) -> Svg:
    s = Svg(ITEM_W, ITEM_H, f"symbol {n}" + (" lit" if on else ""))
    cx, cy = ITEM_W / 2, ITEM_H / 2
    if n == 0:
        # blank: a faint engraved divider, so the strip never looks empty
        line = s.lin([(0, "#8a6a3a", 0), (0.2, "#8a6a3a", 0.45), (0.8, "#8a6a3a", 0.45),
                      (1, "#8a6a3a", 0)], 0, 0, 1, 0)
        hi = s.lin([(0, "#ffffff", 0), (0.2, "#ffffff", 0.7), (0.8, "#ffffff", 0.7),
                    (1, "#ffffff", 0)], 0, 0, 1, 0)
        if on:
            s.add(ellipse(cx, cy, 70, 20, fill=s.rad([(0, "#fff2a0", 0.5), (1, "#ffd040", 0)])))
        s.add(rrect(30, cy - 1.2, 110, 1.4, 0.7, fill=line),
              rrect(30, cy + 0.2, 110, 1.0, 0.5, fill=hi),
              path(star_points(cx, cy, 4, 1.6, 4, -90), fill="#8a6a3a", opacity="0.45"))
        return s
    art = sym.SYMBOLS[n](s)
    if on:
        back = s.rad([(0, "#fffbe0", 0.95), (0.45, "#ffe070", 0.7), (0.8, "#ffb020", 0.25),
                      (1, "#ff9000", 0)], cx=0.5, cy=0.5, r=0.5)
        s.add(rrect(2, 1, ITEM_W - 4, ITEM_H - 2, 16, fill=back))
        s.add(group(group(art, transform=f"translate({f(cx)},{f(cy)})"),
                    filter=s.glow(blur=3, color="#ffffff", opacity=0.95, grow=2, bright=0.22)))
        for x, y, r in ((14, 14, 8), (156, 66, 7), (150, 12, 5)):
            s.add(sparkle(x, y, r, "#ffffff"))
    else:
        s.add(group(group(art, transform=f"translate({f(cx)},{f(cy)})"),
                    filter=s.shadow(1.6, 2.2, 1.4, opacity=0.4)))
    return s


for _n in range(9):
    picture(f"item_{_n}", ITEM_W, ITEM_H)(lambda n=_n: item_picture(n, False))
    picture(f"item_{_n}_on", ITEM_W, ITEM_H)(lambda n=_n: item_picture(n, True))


@picture("dashboard_pattern", 32, 32)
def dashboard_pattern():
    """Seamless dark brushed metal (the grain runs across)."""
    s = Svg(32, 32, "brushed dark metal tile")
    s.add('<rect width="32" height="32" fill="#2e2a34"/>')
    rnd = random.Random(20240611)
    for i in range(64):  # one row per rendered pixel at 2x
        v = rnd.uniform(-1, 1)
        col = "#ffffff" if v > 0 else "#000000"
        s.add(f'<rect x="0" y="{f(i * 0.5)}" width="32" height="0.5" fill="{col}" '
              f'opacity="{f(abs(v) * 0.09)}"/>')
    for _ in range(26):  # brighter scratches, wrapped so the tile stays seamless
        y = rnd.randrange(64) * 0.5
        x = rnd.uniform(0, 32)
        ln = rnd.uniform(4, 18)
        op = rnd.uniform(0.05, 0.14)
        for xx in (x, x - 32):
            s.add(f'<rect x="{f(xx)}" y="{f(y)}" width="{f(ln)}" height="0.5" fill="#ffffff" '
                  f'opacity="{f(op)}"/>')
    return s


@picture("number_bg_s", 40, 40, border=[12, 12, 12, 12])
def number_bg_s():
    """Black LCD window sunk in a bevelled lip."""
    s = Svg(40, 40, "counter window")
    lip = s.lin([(0, "#c6b0d6"), (0.45, "#6a5478"), (1, "#1e1226")], 0, 0, 1, 1)
    wall = s.lin([(0, "#040206"), (0.55, "#251830"), (1, "#8a7094")], 0, 0, 1, 1)
    glass = s.lin([(0, "#160810"), (0.3, "#0a0406"), (1, "#060204")])
    s.add(rrect(0.5, 0.5, 39, 39, 9, fill=lip, stroke=INK, stroke_width="1"))
    s.add(rrect(3, 3, 34, 34, 7, fill=wall))
    s.add(rrect(5, 5, 30, 30, 5, fill=glass))
    s.add(rrect(6, 6, 28, 3.5, 2, fill="#ffffff", opacity="0.06"))
    return s


# ====================================================================== buttons
def push_button(s: Svg, w, h, scheme, content: str, pressed: bool, r=15):
    """A glossy arcade button on its plinth. Pressed: the face sinks onto the plinth."""
    lo, mid, dark, plinth = SCHEMES[scheme]
    m, depth = 3, 6
    sink = depth - 1 if pressed else 0
    fy = 2 + sink
    fh = h - 4 - depth
    out = []
    if not pressed:
        out.append(rrect(m + 1, 10, w - 2 * m, h - 11, r, fill=INK, opacity="0.5",
                         filter=s.blur(1.5)))
    out.append(rrect(m, 2 + depth, w - 2 * m, fh, r, fill=plinth, stroke=INK,
                     stroke_width="2.5"))
    if pressed:
        face = s.lin([(0, mid), (0.55, dark), (1, dark)])
    else:
        face = s.lin([(0, lo), (0.45, mid), (1, dark)])
    out.append(rrect(m, fy, w - 2 * m, fh, r, fill=face, stroke=INK, stroke_width="2.5"))
    rim = s.lin([(0, "#ffffff", 0.8 if not pressed else 0.35), (0.5, "#ffffff", 0.15),
                 (1, "#ffffff", 0.05)], 0, 0, 1, 1)
    out.append(rrect(m + 2.5, fy + 2.5, w - 2 * m - 5, fh - 5, r - 2.5, fill="none", stroke=rim,
                     stroke_width="1.6"))
    gl = 0.6 if not pressed else 0.22
    gloss = s.lin([(0, "#ffffff", gl), (1, "#ffffff", gl * 0.12)])
    out.append(rrect(m + 5, fy + 4, w - 2 * m - 10, fh * 0.42, r - 5, fill=gloss))
    if pressed:  # the rim of the socket throws a shadow over the sunken face
        clip = s.clip(rrect(m, fy, w - 2 * m, fh, r))
        out.append(group(rrect(m - 3, fy - 3, w - 2 * m + 6, fh + 6, r + 2, fill="none",
                               stroke=INK, stroke_width="6", stroke_opacity="0.45",
                               filter=s.blur(2)), clip_path=clip))
    out.append(group(content, transform=f"translate(0,{f(sink)})"))
    return "\n".join(out)


def word(s: Svg, txt, x, y, size):
    return lettering(s, txt, x, y, size, "#ffffff", font=COND, ow=size * 0.26, sheen=0)


def button_picture(name, w, h, scheme, content_fn):
    for pressed in (False, True):
        nm = name + ("_on" if pressed else "")

        def draw(pressed=pressed, nm=nm):
            s = Svg(w, h, nm.replace("_", " "))
            s.add(push_button(s, w, h, scheme, content_fn(s), pressed))
            return s
        picture(nm, w, h)(draw)


def spin_content(s: Svg):
    fill = s.lin([(0, "#ffffff"), (0.6, "#ffffff"), (1, "#e6ffd0")])
    return lettering(s, "SPIN", 65, 57, 44, fill, font=BLACK_IT, ow=11, sheen=0,
                     ring=(GOLD_LIGHT, 16), spacing=1)


button_picture("bt_spin", 130, 90, "green", spin_content)
button_picture("bt_betmax", 100, 80, "red", lambda s: "\n".join([
    group(sym.coin_stack(s, 3, 12), transform="translate(50,22)"),
    word(s, "BET MAX", 50, 63, 19)]))
button_picture("bt_betone", 100, 80, "orange", lambda s: "\n".join([
    group(sym.coin(s, 13, "1"), transform="translate(50,26)"),
    word(s, "BET ONE", 50, 63, 19)]))
button_picture("bt_leader", 100, 80, "blue", lambda s: "\n".join([
    group(sym.trophy(s), transform="translate(50,26) scale(1.05)"),
    word(s, "LEADERS", 50, 63, 19)]))
button_picture("bt_free", 100, 80, "magenta", lambda s: "\n".join([
    group(sym.gift(s), transform="translate(50,27) scale(1.1)"),
    word(s, "FREE", 50, 64, 22)]))


@picture("bt_free_fire", 100, 80)
def bt_free_fire():
    """Warm glow laid over the free-credits button (same size, face at rest position)."""
    s = Svg(100, 80, "free credits glow")
    m, fy, fh, r = 3, 2, 70, 15
    clip = s.clip(rrect(m, fy, 100 - 2 * m, fh, r))
    heat = s.rad([(0, "#fff6c0", 0.12), (0.55, "#ffc040", 0.25), (1, "#ff6a00", 0.8)],
                 cx=0.5, cy=0.45, r=0.62)
    s.add(rrect(m - 1, fy - 1, 100 - 2 * m + 2, fh + 8, r + 1, fill="none", stroke="#ffa020",
                stroke_width="5", filter=s.blur(2)))
    s.add(group([rrect(m, fy, 100 - 2 * m, fh + 6, r, fill=heat),
                 rrect(m, fy, 100 - 2 * m, fh + 6, r, fill="none", stroke="#ffe060",
                       stroke_width="8", filter=s.blur(3))], clip_path=clip))
    s.add(rrect(m + 1, fy + 1, 100 - 2 * m - 2, fh - 2, r - 1, fill="none", stroke="#fff3a0",
                stroke_width="2.2"))
    for x, y, rr in ((12, 10, 8), (90, 64, 7), (88, 10, 5)):
        s.add(sparkle(x, y, rr, "#ffffff"))
    return s


@picture("bt_setting", 56, 56)
def bt_setting():
    s = Svg(56, 56, "settings gear")
    plate = s.rad([(0, PURPLE_HI), (0.55, PURPLE_MID), (1, PURPLE_DEEP)], cx=0.38, cy=0.34,
                  r=0.7)
    ring = s.lin([(0, GOLD_HI), (0.5, GOLD), (1, GOLD_DARK)], 0, 0, 1, 1)
    gear = s.lin([(0, GOLD_HI), (0.4, GOLD_LIGHT), (0.75, GOLD), (1, GOLD_MID)], 0, 0, 1, 1)
    g = sym.gear_d(28, 28, 17, 12.5, 8, 0.55)
    s.add(circle(29, 30, 25.5, fill=INK, opacity="0.5", filter=s.blur(1.2)))
    s.add(circle(28, 28, 25.5, fill=INK), circle(28, 28, 24, fill=ring),
          circle(28, 28, 20.5, fill=INK), circle(28, 28, 19.5, fill=plate))
    s.add(path(g, fill=INK, stroke=INK, stroke_width="4", stroke_linejoin="round"),
          path(g, fill=gear),
          circle(28, 28, 6, fill=INK), circle(28, 28, 4.8, fill=PURPLE_DEEP),
          ellipse(20, 19, 4, 2, fill="#ffffff", opacity="0.8", transform="rotate(-40 20 19)"),
          ellipse(21, 15, 8, 3.5, fill="#ffffff", opacity="0.18",
                  transform="rotate(-30 21 15)"))
    return s


def pill(name, scheme):
    @picture(name, 96, 64, border=[28, 28, 28, 28])
    def draw():
        lo, mid, dark, plinth = SCHEMES[scheme]
        s = Svg(96, 64, f"{scheme} pill button")
        face = s.lin([(0, lo), (0.5, mid), (1, dark)])
        gloss = s.lin([(0, "#ffffff", 0.62), (1, "#ffffff", 0.08)])
        rim = s.lin([(0, "#ffffff", 0.75), (0.5, "#ffffff", 0.15), (1, "#ffffff", 0.05)],
                    0, 0, 1, 1)
        s.add(rrect(2, 7, 92, 55, 26, fill=plinth, stroke=INK, stroke_width="2.5"))
        s.add(rrect(2, 2, 92, 55, 26, fill=face, stroke=INK, stroke_width="2.5"))
        s.add(rrect(4.5, 4.5, 87, 50, 23.5, fill="none", stroke=rim, stroke_width="1.6"))
        s.add(rrect(9, 5, 78, 22, 11, fill=gloss))
        return s
    return draw


pill("bt_green", "green")
pill("bt_gray", "gray")
pill("bt_blue", "blue")


@picture("bt_close", 64, 64)
def bt_close():
    s = Svg(64, 64, "close button")
    lo, mid, dark, plinth = SCHEMES["red"]
    face = s.rad([(0, lo), (0.5, mid), (1, dark)], cx=0.4, cy=0.3, r=0.75)
    ring = s.lin([(0, GOLD_HI), (0.5, GOLD), (1, GOLD_DARK)], 0, 0, 1, 1)
    s.add(circle(33, 35, 28, fill=INK, opacity="0.5", filter=s.blur(1.2)))
    s.add(circle(32, 34, 28, fill=INK), circle(32, 34, 26.5, fill=plinth))
    s.add(circle(32, 30.5, 28, fill=INK), circle(32, 30.5, 26.5, fill=ring),
          circle(32, 30.5, 22, fill=INK), circle(32, 30.5, 21, fill=face))
    s.add(ellipse(32, 20, 14, 7, fill="#ffffff", opacity="0.4"))
    x = "M22,20.5 L42,40.5 M42,20.5 L22,40.5"
    s.add(path(x, stroke=INK, stroke_width="10", stroke_linecap="round", fill="none"),
          path(x, stroke="#ffffff", stroke_width="5", stroke_linecap="round", fill="none"))
    return s


# ====================================================================== popups
@picture("popup_empty", 160, 160, border=[50, 50, 50, 50])
def popup_empty():
    s = Svg(160, 160, "popup panel")
    gold = s.lin([(0, GOLD_HI), (0.3, GOLD_LIGHT), (0.65, GOLD), (1, GOLD_MID)], 0, 0, 1, 1)
    face = s.lin([(0, "#5c2288"), (0.3, "#401260"), (1, "#2a0a42")])
    s.add(rrect(5, 7, 152, 152, 34, fill=INK, opacity="0.55", filter=s.blur(2.5, 0.1)))
    s.add(rrect(2, 2, 156, 156, 36, fill=INK))
    s.add(rrect(4, 4, 152, 152, 34, fill=gold))
    s.add(rrect(8, 8, 144, 144, 30, fill="none", stroke="#fffbe0", stroke_width="1.4",
                stroke_opacity="0.75"))
    s.add(rrect(11, 11, 138, 138, 27, fill=GOLD_DARK))
    s.add(rrect(12.5, 12.5, 135, 135, 25.5, fill=INK))
    s.add(rrect(14, 14, 132, 132, 24, fill=face))
    s.add(rrect(20, 20, 120, 120, 18, fill="none", stroke="#b070e0", stroke_width="1.4",
                stroke_opacity="0.35"))
    top = s.lin([(0, "#ffffff", 0.14), (1, "#ffffff", 0)])
    s.add(rrect(18, 16, 124, 28, 16, fill=top))
    return s


@picture("txt_free_credits", 420, 90)
def txt_free_credits():
    s = Svg(420, 90, "FREE CREDITS title")
    fill = s.lin([(0, "#ffffff"), (0.35, GOLD_HI), (0.6, GOLD_LIGHT), (1, GOLD)])
    s.add(ribbon(s, 210, 40, 330, 62, "red"))
    s.add(lettering(s, "FREE CREDITS", 210, 57, 44, fill, font=BLACK_IT, ow=9, sheen=0.35,
                    spacing=1))
    s.add(sparkle(60, 16, 9, "#ffffff"), sparkle(364, 66, 8, "#ffffff"))
    return s


@picture("icon_cherry", 90, 90)
def icon_cherry():
    s = Svg(90, 90, "cherries")
    face = s.rad([(0, "#fffdf4"), (0.75, CREAM), (1, "#e8d6b0")], cx=0.42, cy=0.38, r=0.62)
    ring = s.lin([(0, GOLD_HI), (0.5, GOLD), (1, GOLD_DARK)], 0, 0, 1, 1)
    s.add(circle(46, 47, 41, fill=INK, opacity="0.5", filter=s.blur(1.5)))
    s.add(circle(45, 45, 42, fill=INK), circle(45, 45, 40.5, fill=ring),
          circle(45, 45, 35, fill=INK), circle(45, 45, 34, fill=face))
    s.add(group(group(sym.cherries(s, 0.78), transform="translate(44,46)"),
                filter=s.shadow(1, 1.5, 1, opacity=0.35)))
    return s


@picture("icon_alarm", 90, 90)
def icon_alarm():
    s = Svg(90, 90, "alarm clock")
    s.add(group(group(sym.alarm_clock(s), transform="translate(45,47) scale(1.12)"),
                filter=s.shadow(1.5, 2, 1.5, opacity=0.45)))
    return s


@picture("icon_sound", 48, 48)
def icon_sound():
    s = Svg(48, 48, "sound on")
    s.add(group(sym.speaker(s, False), transform="translate(22,24) scale(1.08)"))
    return s


@picture("icon_mute", 48, 48)
def icon_mute():
    s = Svg(48, 48, "sound off")
    s.add(group(sym.speaker(s, True), transform="translate(21,24) scale(1.08)"))
    return s


@picture("star", 44, 44)
def star_pic():
    s = Svg(44, 44, "rating star")
    s.add(group(group(sym.star(s, 19), transform="translate(22,22.5)"),
                filter=s.shadow(1, 1.5, 1, opacity=0.4)))
    return s


# ====================================================================== big-win titles
def big_title(name, top, top_size, bottom, bottom_size, ribbon_colour=None, ring=GOLD_LIGHT,
              bottom_fill=None, sparkles=5):
    @picture(name, 520, 200)
    def draw():
        s = Svg(520, 200, f"big win title {name}")
        halo = s.rad([(0, "#fff2a0", 0.55), (0.5, "#ffb040", 0.22), (1, "#ff8000", 0)])
        s.add(ellipse(260, 100, 255, 96, fill=halo))
        gold = s.lin([(0, "#ffffff"), (0.28, GOLD_HI), (0.55, GOLD_LIGHT), (0.8, GOLD),
                      (1, "#d0740c")])
        glow = s.glow(blur=6, color="#ffae30", opacity=0.85, grow=2.5)
        if bottom is None:
            s.add(group(title_text(s, top, 260, 100 + top_size * 0.36, top_size, gold, ring),
                        filter=glow))
        elif ribbon_colour:
            s.add(group(title_text(s, top, 260, 96, top_size, gold, ring), filter=glow))
            s.add(ribbon(s, 260, 146, 300, 56, ribbon_colour))
            s.add(lettering(s, bottom, 260, 146 + bottom_size * 0.36, bottom_size,
                            bottom_fill or gold, font=BLACK_IT, ow=8, sheen=0.3, spacing=3))
        else:
            s.add(group(title_text(s, top, 260, 74, top_size, gold, ring), filter=glow))
            s.add(group(title_text(s, bottom, 260, 178, bottom_size, bottom_fill or gold, ring),
                        filter=glow))
        rnd = random.Random(name)
        spots = [(40, 40), (480, 52), (70, 170), (456, 168), (262, 16), (20, 110), (500, 110)]
        for x, y in spots[:sparkles]:
            s.add(sparkle(x + rnd.uniform(-8, 8), y + rnd.uniform(-6, 6), rnd.uniform(9, 15),
                          "#ffffff"))
        return s
    return draw


big_title("awesome", "AWESOME!", 90, None, 0, sparkles=5)
big_title("triple", "TRIPLE", 96, "SEVENS", 40, ribbon_colour="red")
big_title("triplewild", "TRIPLE", 64, "WILD!", 104, ring="#8ff0ff", sparkles=6)
big_title("super", "SUPER", 104, "JACKPOT", 40, ribbon_colour="purple", sparkles=7)


# ====================================================================== app icons
def app_icon(s: Svg):
    face = s.rad([(0, "#9a48d0"), (0.5, "#4a1470"), (1, PURPLE_DEEP)], cx=0.4, cy=0.36, r=0.72)
    rim = s.lin([(0, GOLD_HI), (0.45, GOLD), (1, GOLD_DARK)], 0, 0, 1, 1)
    burst = s.rad([(0, "#ffe89a", 0.6), (1, "#ffb040", 0)])
    out = [rrect(1, 1, 62, 62, 14, fill=INK), rrect(2.5, 2.5, 59, 59, 12.5, fill=rim),
           rrect(6, 6, 52, 52, 9.5, fill=INK), rrect(7, 7, 50, 50, 8.5, fill=face),
           circle(32, 33, 24, fill=burst),
           group(sym.seven(s, "red", 0.62, ow=8), transform="translate(32,33)"),
           sparkle(15, 15, 5, "#ffffff"), sparkle(50, 50, 4, "#ffffff")]
    return "\n".join(out)


@picture("icon_0", 64, 64, zoom=1.0)
def icon_0():
    s = Svg(64, 64, "notification icon (small)")
    s.add(app_icon(s))
    return s


@picture("icon_1", 64, 64, zoom=4.0)
def icon_1():
    s = Svg(64, 64, "notification icon (large)")
    s.add(app_icon(s))
    return s


# ====================================================================== output
def main(argv=None):
    root = Path(__file__).resolve().parents[2]
    ap = argparse.ArgumentParser(description=__doc__)
    ap.add_argument("--out", type=Path, default=root / "assets" / "src")
    args = ap.parse_args(argv)
    args.out.mkdir(parents=True, exist_ok=True)
    table = {}
    for name, p in PICTURES.items():
        svg = p["fn"]()
        (args.out / f"{name}.svg").write_text(svg.text(), encoding="utf-8")
        table[name] = {"size": p["size"], "zoom": p["zoom"], "border": p["border"]}
    (args.out / "pictures.json").write_text(json.dumps(table, indent=1) + "\n",
                                            encoding="utf-8")
    print(f"wrote {len(table)} SVG sources to {args.out}")


if __name__ == "__main__":
    main()
