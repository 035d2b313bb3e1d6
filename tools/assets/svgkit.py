"""Small helpers for writing the game's SVG drawings by hand in Python.

Every drawing is made in design units (the 640 x 1136 screen) and rendered at 2x.
Light always comes from the top-left: gradients run light -> dark from top-left to
bottom-right, highlights sit on the upper-left, drop shadows fall down-right.
"""

from __future__ import annotations

import math
from xml.sax.saxutils import escape

# ---------------------------------------------------------------- palette
INK = "#1a0826"  # the outline colour of every symbol, button and letter
INK_SOFT = "#2c1040"

PURPLE_DEEP = "#220736"
PURPLE = "#3b1158"
PURPLE_MID = "#5a1f80"
PURPLE_HI = "#8a45b8"

GOLD_HI = "#fff4b8"
GOLD_LIGHT = "#ffe27a"
GOLD = "#f5b92e"
GOLD_MID = "#d99418"
GOLD_DARK = "#8a5408"

CREAM = "#fffaf0"
CREAM_MID = "#f6ead0"
CREAM_DARK = "#cdb38a"

# face gradients of the glossy buttons: (light, mid, dark, plinth)
SCHEMES = {
    "green": ("#b6ff7a", "#42c62a", "#1c7a12", "#0d4608"),
    "red": ("#ff9c8a", "#ea2a2e", "#981018", "#560810"),
    "orange": ("#ffdf8a", "#ff9c1c", "#b85a00", "#673000"),
    "blue": ("#9ad8ff", "#2a8cf0", "#1050a8", "#082c66"),
    "magenta": ("#ffa8e0", "#e63aa8", "#941068", "#520839"),
    "gray": ("#f0f0f4", "#a4a4b0", "#60606c", "#34343c"),
    "purple": ("#c48ae8", "#7a34ae", "#4a1470", "#260838"),
}

COND = 'font-family="Roboto Condensed" font-weight="bold"'
COND_IT = 'font-family="Roboto Condensed" font-weight="bold" font-style="italic"'
BLACK = 'font-family="Roboto" font-weight="900"'
BLACK_IT = 'font-family="Roboto" font-weight="900" font-style="italic"'


def f(v: float) -> str:
    """Number formatting without noise ("12", "12.5")."""
    s = f"{v:.3f}".rstrip("0").rstrip(".")
    return "0" if s == "-0" else s


class Svg:
    def __init__(self, w: float, h: float, title: str = ""):
        self.w, self.h = w, h
        self.title = title
        self.defs: list[str] = []
        self.body: list[str] = []
        self._n = 0

    # ids are unique inside one file only; every picture is its own file
    def uid(self, prefix: str) -> str:
        self._n += 1
        return f"{prefix}{self._n}"

    def add(self, *parts: str) -> None:
        self.body.extend(parts)

    def defn(self, s: str) -> None:
        self.defs.append(s)

    @staticmethod
    def _stops(stops) -> str:
        out = []
        for st in stops:
            off, col = st[0], st[1]
            op = st[2] if len(st) > 2 else 1
            out.append(f'<stop offset="{f(off)}" stop-color="{col}"'
                       + (f' stop-opacity="{f(op)}"' if op != 1 else "") + "/>")
        return "".join(out)

    def lin(self, stops, x1=0.0, y1=0.0, x2=0.0, y2=1.0, user=False) -> str:
        i = self.uid("g")
        units = ' gradientUnits="userSpaceOnUse"' if user else ""
        self.defn(f'<linearGradient id="{i}" x1="{f(x1)}" y1="{f(y1)}" x2="{f(x2)}" '
                  f'y2="{f(y2)}"{units}>{self._stops(stops)}</linearGradient>')
        return f"url(#{i})"

    def rad(self, stops, cx=0.5, cy=0.5, r=0.5, fx=None, fy=None, user=False,
            transform="") -> str:
        i = self.uid("r")
        units = ' gradientUnits="userSpaceOnUse"' if user else ""
        fxy = ""
        if fx is not None:
            fxy = f' fx="{f(fx)}" fy="{f(fy)}"'
        tr = f' gradientTransform="{transform}"' if transform else ""
        self.defn(f'<radialGradient id="{i}" cx="{f(cx)}" cy="{f(cy)}" r="{f(r)}"{fxy}'
                  f'{units}{tr}>{self._stops(stops)}</radialGradient>')
        return f"url(#{i})"

    def filt(self, inner: str, pad: float = 0.3) -> str:
        i = self.uid("f")
        self.defn(f'<filter id="{i}" x="{f(-pad)}" y="{f(-pad)}" width="{f(1 + 2 * pad)}" '
                  f'height="{f(1 + 2 * pad)}" color-interpolation-filters="sRGB">{inner}</filter>')
        return f"url(#{i})"

    def shadow(self, dx=1.5, dy=2.0, blur=1.5, color=INK, opacity=0.45, pad=0.3) -> str:
        return self.filt(
            f'<feGaussianBlur in="SourceAlpha" stdDeviation="{f(blur)}"/>'
            f'<feOffset dx="{f(dx)}" dy="{f(dy)}" result="o"/>'
            f'<feFlood flood-color="{color}" flood-opacity="{f(opacity)}"/>'
            '<feComposite in2="o" operator="in" result="s"/>'
            '<feMerge><feMergeNode in="s"/><feMergeNode in="SourceGraphic"/></feMerge>', pad)

    def glow(self, blur=4.0, color=GOLD_HI, opacity=1.0, grow=1.5, bright=0.0,
             pad=0.4) -> str:
        """An outer glow behind the source; bright > 0 also lifts the source colours."""
        src = "SourceGraphic"
        lift = ""
        if bright:
            k = 1 + bright
            lift = ('<feComponentTransfer in="SourceGraphic" result="lift">'
                    f'<feFuncR type="linear" slope="{f(k)}" intercept="{f(bright / 3)}"/>'
                    f'<feFuncG type="linear" slope="{f(k)}" intercept="{f(bright / 3)}"/>'
                    f'<feFuncB type="linear" slope="{f(k)}" intercept="{f(bright / 4)}"/>'
                    '</feComponentTransfer>')
            src = "lift"
        return self.filt(
            f'<feMorphology in="SourceAlpha" operator="dilate" radius="{f(grow)}" result="d"/>'
            f'<feGaussianBlur in="d" stdDeviation="{f(blur)}" result="b"/>'
            f'<feFlood flood-color="{color}" flood-opacity="{f(opacity)}"/>'
            '<feComposite in2="b" operator="in" result="g"/>' + lift +
            f'<feMerge><feMergeNode in="g"/><feMergeNode in="{src}"/></feMerge>', pad)

    def blur(self, sd: float, pad=0.5) -> str:
        return self.filt(f'<feGaussianBlur stdDeviation="{f(sd)}"/>', pad)

    def clip(self, inner: str) -> str:
        i = self.uid("c")
        self.defn(f'<clipPath id="{i}">{inner}</clipPath>')
        return f"url(#{i})"

    def text(self) -> str:
        head = (f'<svg xmlns="http://www.w3.org/2000/svg" width="{f(self.w)}" height="{f(self.h)}" '
                f'viewBox="0 0 {f(self.w)} {f(self.h)}">\n')
        if self.title:
            head += f"<title>{escape(self.title)}</title>\n"
        defs = "<defs>\n" + "\n".join(self.defs) + "\n</defs>\n" if self.defs else ""
        return head + defs + "\n".join(self.body) + "\n</svg>\n"


# ---------------------------------------------------------------- shapes
def rrect(x, y, w, h, r, **attrs) -> str:
    a = " ".join(f'{k.replace("_", "-")}="{v}"' for k, v in attrs.items())
    return (f'<rect x="{f(x)}" y="{f(y)}" width="{f(w)}" height="{f(h)}" rx="{f(r)}" '
            f'ry="{f(r)}" {a}/>')


def circle(cx, cy, r, **attrs) -> str:
    a = " ".join(f'{k.replace("_", "-")}="{v}"' for k, v in attrs.items())
    return f'<circle cx="{f(cx)}" cy="{f(cy)}" r="{f(r)}" {a}/>'


def ellipse(cx, cy, rx, ry, **attrs) -> str:
    a = " ".join(f'{k.replace("_", "-")}="{v}"' for k, v in attrs.items())
    return f'<ellipse cx="{f(cx)}" cy="{f(cy)}" rx="{f(rx)}" ry="{f(ry)}" {a}/>'


def path(d, **attrs) -> str:
    a = " ".join(f'{k.replace("_", "-")}="{v}"' for k, v in attrs.items())
    return f'<path d="{d}" {a}/>'


def group(inner, **attrs) -> str:
    a = " ".join(f'{k.replace("_", "-")}="{v}"' for k, v in attrs.items())
    if isinstance(inner, (list, tuple)):
        inner = "\n".join(inner)
    return f"<g {a}>\n{inner}\n</g>"


def star_points(cx, cy, r_out, r_in, n=5, rot=-90.0) -> str:
    pts = []
    for k in range(2 * n):
        r = r_out if k % 2 == 0 else r_in
        a = math.radians(rot + k * 180.0 / n)
        pts.append(f"{f(cx + r * math.cos(a))},{f(cy + r * math.sin(a))}")
    return "M" + " L".join(pts) + " Z"


def sparkle(cx, cy, r, color="#ffffff", opacity=1.0) -> str:
    """A four-pointed twinkle."""
    t = r * 0.18
    d = (f"M{f(cx)},{f(cy - r)} Q{f(cx + t)},{f(cy - t)} {f(cx + r)},{f(cy)} "
         f"Q{f(cx + t)},{f(cy + t)} {f(cx)},{f(cy + r)} Q{f(cx - t)},{f(cy + t)} {f(cx - r)},{f(cy)} "
         f"Q{f(cx - t)},{f(cy - t)} {f(cx)},{f(cy - r)} Z")
    return path(d, fill=color, opacity=f(opacity))


def lettering(svg: Svg, txt: str, x, y, size, fill, font=COND, outline=INK, ow=None,
              ring=None, sheen=0.45, anchor="middle", spacing=0.0, extra="") -> str:
    """Drawn lettering: optional outer ring, a thick round outline, the fill and a sheen.

    ring = (colour, width) adds a second, wider outline outside the dark one.
    """
    if ow is None:
        ow = max(2.0, size * 0.16)
    common = (f'x="{f(x)}" y="{f(y)}" font-size="{f(size)}" {font} text-anchor="{anchor}" '
              f'letter-spacing="{f(spacing)}" {extra}')
    t = escape(txt)
    out = []
    if ring:
        out.append(f'<text {common} fill="{ring[0]}" stroke="{ring[0]}" stroke-width="{f(ring[1])}" '
                   f'stroke-linejoin="round">{t}</text>')
    if ow > 0:
        out.append(f'<text {common} fill="{outline}" stroke="{outline}" stroke-width="{f(ow)}" '
                   f'stroke-linejoin="round">{t}</text>')
    out.append(f'<text {common} fill="{fill}">{t}</text>')
    if sheen:
        g = svg.lin([(0, "#ffffff", sheen), (0.48, "#ffffff", sheen * 0.25), (0.52, "#ffffff", 0)])
        out.append(f'<text {common} fill="{g}">{t}</text>')
    return "\n".join(out)
