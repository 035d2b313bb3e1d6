"""The reel symbols and the small icons they share (cherries, sevens, coins...).

Each drawer returns SVG markup centred on (0, 0) in design units, so callers place it
with a transform. They use the shared palette and top-left light of svgkit.
"""

from __future__ import annotations

from svgkit import (BLACK, BLACK_IT, COND, CREAM, GOLD, GOLD_DARK, GOLD_HI, GOLD_LIGHT,
                    GOLD_MID, INK, Svg, circle, ellipse, f, group, lettering, path, rrect,
                    sparkle, star_points)

# The seven: a top bar with a tab on the left and a sweeping stem. Box 3..71 x 2..68.
SEVEN_D = ("M3,2 H71 V16 C57,29 48,45 45,68 H19 C21,48 31,33 44,21 H22 V28 H3 Z")
SEVEN_CX, SEVEN_CY = 37, 35

SEVENS = {
    # fill light, mid, dark, inner ring colour
    "red": ("#ff8a70", "#e8161e", "#7c0010", GOLD_LIGHT),
    "purple": ("#e2a8ff", "#9436e6", "#43097e", "#f4f4ff"),
}


def seven(svg: Svg, colour: str, scale: float = 1.0, ow: float = 7.0) -> str:
    lo, mid, hi_dark, ring = SEVENS[colour]
    body = svg.lin([(0, lo), (0.45, mid), (1, hi_dark)], 0, 0, 1, 1)
    sheen = svg.lin([(0, "#ffffff", 0.7), (0.32, "#ffffff", 0.12), (0.42, "#ffffff", 0)])
    d = SEVEN_D
    parts = [
        path(d, fill=INK, stroke=INK, stroke_width=f(ow), stroke_linejoin="round"),
        path(d, fill=body),
        path(d, fill="none", stroke=ring, stroke_width="2.6", stroke_linejoin="round"),
        path(d, fill=sheen),
        # a small specular glint on the top-left of the bar
        ellipse(15, 8, 7, 2.4, fill="#ffffff", opacity="0.75"),
    ]
    return group(parts, transform=f"scale({f(scale)}) translate({-SEVEN_CX},{-SEVEN_CY})")


def bar_plaque(svg: Svg, x, y, w, h, scheme) -> str:
    """One BAR plaque with its lettering; (x, y) is the centre."""
    lo, mid, dark = scheme
    x0, y0 = x - w / 2, y - h / 2
    r = min(h * 0.32, 10)
    body = svg.lin([(0, lo), (0.5, mid), (1, dark)])
    sheen = svg.lin([(0, "#ffffff", 0.65), (0.45, "#ffffff", 0.1), (0.5, "#ffffff", 0)])
    size = h * 0.78
    return "\n".join([
        rrect(x0, y0, w, h, r, fill=INK, stroke=INK, stroke_width="6"),
        rrect(x0, y0, w, h, r, fill=body),
        rrect(x0 + 1.6, y0 + 1.6, w - 3.2, h - 3.2, max(r - 1.5, 1), fill="none",
              stroke="#ffffff", stroke_opacity="0.55", stroke_width="1.4"),
        rrect(x0 + 2, y0 + 2, w - 4, h * 0.45, max(r - 2, 1), fill=sheen),
        lettering(svg, "BAR", x, y + size * 0.36, size, "#ffffff", font=BLACK, ow=size * 0.2,
                  sheen=0, spacing=size * 0.06),
    ])


BAR_COLOURS = {
    1: ("#9ed2ff", "#2f86f0", "#0c3c9a"),  # single bar: blue
    2: ("#aef08a", "#36b52a", "#11631a"),  # double bar: green
    3: ("#ffd98a", "#ff9418", "#a84c00"),  # triple bar: orange
}


def bars(svg: Svg, count: int) -> str:
    scheme = BAR_COLOURS[count]
    if count == 1:
        return bar_plaque(svg, 0, 0, 128, 38, scheme)
    if count == 2:
        return "\n".join([bar_plaque(svg, 0, -16, 118, 27, scheme),
                          bar_plaque(svg, 0, 16, 118, 27, scheme)])
    return "\n".join([bar_plaque(svg, 0, -24, 110, 19, scheme),
                      bar_plaque(svg, 0, 0, 110, 19, scheme),
                      bar_plaque(svg, 0, 24, 110, 19, scheme)])


def cherries(svg: Svg, scale: float = 1.0) -> str:
    """Two cherries on forked stems with a leaf, about 80 x 70 at scale 1."""
    fruit = svg.rad([(0, "#ff9a9a"), (0.25, "#ff3040"), (0.7, "#c40020"), (1, "#5e0010")],
                    cx=0.38, cy=0.34, r=0.7, fx=0.3, fy=0.26)
    leaf = svg.lin([(0, "#b8f060"), (0.5, "#4caf2a"), (1, "#1d6a14")], 0, 0, 1, 1)
    stem_l = "M-18,14 C-16,-4 -6,-20 8,-30"
    stem_r = "M20,18 C20,0 14,-18 8,-30"
    leaf_d = "M8,-30 C16,-42 34,-42 42,-32 C32,-22 16,-22 8,-30 Z"
    parts = [
        path(stem_l, fill="none", stroke=INK, stroke_width="7", stroke_linecap="round"),
        path(stem_r, fill="none", stroke=INK, stroke_width="7", stroke_linecap="round"),
        path(stem_l, fill="none", stroke="#6aa82a", stroke_width="3.2", stroke_linecap="round"),
        path(stem_r, fill="none", stroke="#6aa82a", stroke_width="3.2", stroke_linecap="round"),
        path(leaf_d, fill=INK, stroke=INK, stroke_width="5", stroke_linejoin="round"),
        path(leaf_d, fill=leaf),
        path("M10,-30 C20,-33 30,-33 40,-32", fill="none", stroke="#e8ffb0",
             stroke_width="1.3", stroke_opacity="0.8"),
    ]
    for cx, cy in ((-20, 16), (20, 20)):
        parts += [
            circle(cx, cy, 17.5, fill=INK, stroke=INK, stroke_width="6"),
            circle(cx, cy, 17.5, fill=fruit),
            ellipse(cx - 7, cy - 7, 5.5, 3.6, fill="#ffffff", opacity="0.85",
                    transform=f"rotate(-35 {f(cx - 7)} {f(cy - 7)})"),
            circle(cx + 7, cy + 7, 2, fill="#ffffff", opacity="0.35"),
        ]
    return group(parts, transform=f"scale({f(scale)})")


def plaque(svg: Svg, w, h, body_stops, rim, r=14) -> str:
    x0, y0 = -w / 2, -h / 2
    body = svg.lin(body_stops, 0, 0, 0.4, 1)
    sheen = svg.lin([(0, "#ffffff", 0.5), (0.5, "#ffffff", 0.06), (0.52, "#ffffff", 0)])
    return "\n".join([
        rrect(x0, y0, w, h, r, fill=INK, stroke=INK, stroke_width="7"),
        rrect(x0, y0, w, h, r, fill=body),
        rrect(x0 + 1.5, y0 + 1.5, w - 3, h - 3, r - 1.5, fill="none", stroke=rim,
              stroke_width="3"),
        rrect(x0 + 4, y0 + 3.5, w - 8, h * 0.46, r - 4, fill=sheen),
    ])


def times50(svg: Svg) -> str:
    gold = svg.lin([(0, GOLD_HI), (0.45, GOLD_LIGHT), (0.7, GOLD), (1, GOLD_MID)])
    return "\n".join([
        plaque(svg, 146, 66, [(0, "#ff6a5a"), (0.5, "#d0101e"), (1, "#6a0010")], GOLD_LIGHT),
        sparkle(-60, -22, 7, GOLD_HI), sparkle(62, 22, 6, GOLD_HI),
        lettering(svg, "\u00d7", -40, 17, 44, gold, font=BLACK, ow=7, sheen=0),
        lettering(svg, "50", 14, 22, 62, gold, font=BLACK_IT, ow=8, sheen=0.5),
    ])


def wild(svg: Svg) -> str:
    letters = svg.lin([(0, "#ffffff"), (0.35, GOLD_LIGHT), (0.7, "#ff9c1c"), (1, "#e2581a")])
    return "\n".join([
        plaque(svg, 150, 62, [(0, "#4a62ff"), (0.5, "#1c2aa8"), (1, "#0a0e48")], "#8ff0ff"),
        lettering(svg, "WILD", 0, 19, 50, letters, font=BLACK_IT, ow=8, sheen=0.35,
                  spacing=1),
        sparkle(58, -20, 7, "#ffffff"), sparkle(-62, 18, 5, "#bff6ff"),
    ])


def coin(svg: Svg, r: float, label: str = "", squash: float = 1.0) -> str:
    face = svg.rad([(0, GOLD_HI), (0.45, GOLD_LIGHT), (0.8, GOLD), (1, GOLD_MID)],
                   cx=0.4, cy=0.35, r=0.7)
    parts = [
        ellipse(0, 0, r, r * squash, fill=INK, stroke=INK, stroke_width="4"),
        ellipse(0, 0, r, r * squash, fill=face),
        ellipse(0, 0, r * 0.74, r * 0.74 * squash, fill="none", stroke=GOLD_DARK,
                stroke_width="1.3", stroke_opacity="0.8"),
    ]
    if label:
        parts.append(f'<text x="0" y="{f(r * 0.42)}" font-size="{f(r * 1.2)}" {BLACK} '
                     f'text-anchor="middle" fill="{GOLD_DARK}">{label}</text>')
    return "\n".join(parts)


def coin_stack(svg: Svg, n: int, r: float) -> str:
    """A stack of n coins seen from slightly above."""
    side = svg.lin([(0, GOLD_LIGHT), (0.5, GOLD), (1, GOLD_DARK)], 0, 0, 1, 0)
    parts = []
    step = r * 0.42
    for k in range(n):
        y = (n - 1 - k) * step
        parts.append(rrect(-r, y - r * 0.35, 2 * r, r * 0.7 + step * 0.9, r * 0.35,
                           fill=side, stroke=INK, stroke_width="2.4"))
        parts.append(group(coin(svg, r, "", 0.36), transform=f"translate(0,{f(y - r * 0.35)})"))
    return "\n".join(parts)


def trophy(svg: Svg) -> str:
    gold = svg.lin([(0, GOLD_HI), (0.4, GOLD_LIGHT), (0.75, GOLD), (1, GOLD_DARK)], 0, 0, 1, 1)
    cup = "M-13,-14 H13 V-4 C13,6 7,11 0,11 C-7,11 -13,6 -13,-4 Z"
    handles = "M-13,-10 C-22,-10 -22,2 -10,4 M13,-10 C22,-10 22,2 10,4"
    base = "M-4,10 H4 V15 H9 V19 H-9 V15 H-4 Z"
    return "\n".join([
        path(handles, fill="none", stroke=INK, stroke_width="6", stroke_linecap="round"),
        path(handles, fill="none", stroke=GOLD, stroke_width="2.6", stroke_linecap="round"),
        path(base, fill=INK, stroke=INK, stroke_width="4", stroke_linejoin="round"),
        path(cup, fill=INK, stroke=INK, stroke_width="4", stroke_linejoin="round"),
        path(base, fill=gold),
        path(cup, fill=gold),
        path(star_points(0, -3, 5.5, 2.4), fill="#ffffff", opacity="0.9"),
        ellipse(-7, -9, 3, 1.6, fill="#ffffff", opacity="0.8"),
    ])


def gift(svg: Svg) -> str:
    box = svg.lin([(0, GOLD_HI), (0.4, GOLD_LIGHT), (1, GOLD_MID)], 0, 0, 1, 1)
    lid = svg.lin([(0, GOLD_HI), (1, GOLD)], 0, 0, 1, 1)
    rib = svg.lin([(0, "#ff7a7a"), (1, "#b0001a")], 0, 0, 1, 1)
    bow = "M0,-10 C-6,-20 -16,-20 -14,-13 C-12,-8 -5,-9 0,-10 C5,-9 12,-8 14,-13 C16,-20 6,-20 0,-10 Z"
    return "\n".join([
        path(bow, fill=INK, stroke=INK, stroke_width="4.5", stroke_linejoin="round"),
        path(bow, fill=rib),
        rrect(-14, -4, 28, 20, 2.5, fill=INK, stroke=INK, stroke_width="4.5"),
        rrect(-14, -4, 28, 20, 2.5, fill=box),
        rrect(-17, -11, 34, 9, 2.5, fill=INK, stroke=INK, stroke_width="4.5"),
        rrect(-17, -11, 34, 9, 2.5, fill=lid),
        rrect(-3.5, -11, 7, 27, 1, fill=rib),
        rrect(-15, -9.5, 14, 2.5, 1, fill="#ffffff", opacity="0.6"),
    ])


def gear_d(cx, cy, r_out, r_in, teeth=8, tooth=0.5) -> str:
    """A gear outline: flat-topped teeth between r_in and r_out."""
    import math
    pts = []
    n = teeth
    for k in range(n):
        a0 = 2 * math.pi * k / n
        w = math.pi / n * tooth
        for a, r in ((a0 - w * 1.25, r_in), (a0 - w * 0.8, r_out), (a0 + w * 0.8, r_out),
                     (a0 + w * 1.25, r_in)):
            pts.append(f"{f(cx + r * math.cos(a))},{f(cy + r * math.sin(a))}")
    return "M" + " L".join(pts) + " Z"


def speaker(svg: Svg, muted: bool) -> str:
    """A white speaker (the game tints the icon), outlined in ink."""
    body = "M-16,-6 H-8 L3,-15 V15 L-8,6 H-16 Z"
    parts = [path(body, fill=INK, stroke=INK, stroke_width="5", stroke_linejoin="round")]
    if muted:
        cross = "M9,-7 L21,7 M21,-7 L9,7"
        parts += [path(cross, stroke=INK, stroke_width="7.5", stroke_linecap="round", fill="none"),
                  path(cross, stroke="#ffffff", stroke_width="3.5", stroke_linecap="round",
                       fill="none")]
    else:
        waves = "M8,-6 C11,-3 11,3 8,6 M13,-11 C19,-5 19,5 13,11"
        parts += [path(waves, stroke=INK, stroke_width="7", stroke_linecap="round", fill="none"),
                  path(waves, stroke="#ffffff", stroke_width="3.2", stroke_linecap="round",
                       fill="none")]
    parts.append(path(body, fill="#ffffff"))
    parts.append(path("M-14,-4 H-8.5 L1,-12", fill="none", stroke="#d8d8e8", stroke_width="1.2"))
    return "\n".join(parts)


def alarm_clock(svg: Svg) -> str:
    body = svg.rad([(0, "#ff9a8a"), (0.5, "#e8262a"), (1, "#7a0010")], cx=0.38, cy=0.34, r=0.7)
    bell = svg.lin([(0, GOLD_HI), (0.5, GOLD), (1, GOLD_DARK)], 0, 0, 1, 1)
    face = svg.rad([(0, "#ffffff"), (0.8, CREAM), (1, "#e2d2b0")], cx=0.4, cy=0.38, r=0.65)
    bl = "M-30,-22 C-36,-30 -30,-40 -20,-38 C-14,-37 -10,-33 -10,-30 Z"
    br = "M30,-22 C36,-30 30,-40 20,-38 C14,-37 10,-33 10,-30 Z"
    legs = "M-20,24 L-27,34 M20,24 L27,34"
    ticks = []
    import math
    for k in range(12):
        a = math.radians(k * 30)
        r0, r1 = (16, 20) if k % 3 == 0 else (18, 20)
        ticks.append(f"M{f(r0 * math.sin(a))},{f(-r0 * math.cos(a) + 2)} "
                     f"L{f(r1 * math.sin(a))},{f(-r1 * math.cos(a) + 2)}")
    return "\n".join([
        path(legs, stroke=INK, stroke_width="8", stroke_linecap="round", fill="none"),
        path(legs, stroke=GOLD_MID, stroke_width="3.5", stroke_linecap="round", fill="none"),
        path(bl, fill=INK, stroke=INK, stroke_width="6", stroke_linejoin="round"),
        path(br, fill=INK, stroke=INK, stroke_width="6", stroke_linejoin="round"),
        path(bl, fill=bell), path(br, fill=bell),
        rrect(-4, -38, 8, 8, 2, fill=INK),
        circle(0, 2, 31, fill=INK, stroke=INK, stroke_width="6"),
        circle(0, 2, 31, fill=body),
        circle(0, 2, 24, fill=INK),
        circle(0, 2, 22.5, fill=face),
        path(" ".join(ticks), stroke=INK, stroke_width="2", stroke_linecap="round", fill="none"),
        path("M0,2 L0,-12 M0,2 L10,8", stroke=INK, stroke_width="3.6", stroke_linecap="round",
             fill="none"),
        circle(0, 2, 2.8, fill="#e8262a", stroke=INK, stroke_width="1.2"),
        ellipse(-15, -18, 7, 3.5, fill="#ffffff", opacity="0.55",
                transform="rotate(-38 -15 -18)"),
    ])


def star(svg: Svg, r: float) -> str:
    gold = svg.lin([(0, GOLD_HI), (0.35, GOLD_LIGHT), (0.7, GOLD), (1, GOLD_MID)], 0, 0, 0.8, 1)
    d = star_points(0, r * 0.06, r, r * 0.47)
    d_in = star_points(0, r * 0.06, r * 0.62, r * 0.29)
    return "\n".join([
        path(d, fill=INK, stroke=INK, stroke_width=f(r * 0.22), stroke_linejoin="round"),
        path(d, fill=gold),
        path(d_in, fill="#ffffff", opacity="0.35"),
        ellipse(-r * 0.28, -r * 0.28, r * 0.2, r * 0.1, fill="#ffffff", opacity="0.85",
                transform=f"rotate(-40 {f(-r * 0.28)} {f(-r * 0.28)})"),
    ])


SYMBOLS = {
    1: times50,
    2: wild,
    3: lambda svg: seven(svg, "red"),
    4: lambda svg: seven(svg, "purple"),
    5: lambda svg: bars(svg, 3),
    6: lambda svg: bars(svg, 2),
    7: lambda svg: bars(svg, 1),
    8: lambda svg: group(cherries(svg, 0.9), transform="translate(-2,1)"),
}

__all__ = ["SYMBOLS", "seven", "cherries", "coin", "coin_stack", "trophy", "gift", "gear_d",
           "speaker", "alarm_clock", "star", "CREAM", "COND", "GOLD_DARK"]
