#!/usr/bin/env python3
"""Preview sheets for checking the art by eye (nothing here ships with the game).

    python3 tools/assets/preview.py [--out /tmp/vornel-preview]

writes, rendered with rsvg-convert from the committed PNGs:
  contact.png   every picture on a checkerboard, with its name and design size
  screen.png    the main screen composed from the pieces at the game's layout positions
  screen_win.png  the same during a big win (lit symbols, reel flash, title)
  popup.png     the free-credits popup and a confirm dialog
The compositions follow the layout rules of the main screen (design units, y up from
the centre): nine-slice, tiling, the teal tint of the reel box and the reel masks.
"""

from __future__ import annotations

import argparse
import base64
import functools
import json
import os
import struct
import subprocess
from pathlib import Path
from xml.sax.saxutils import escape

HERE = Path(__file__).resolve().parent
ROOT = HERE.parents[1]
ASSETS = ROOT / "assets"


@functools.lru_cache(maxsize=None)
def data_uri(p: Path) -> str:
    # rsvg-convert only loads files beside the SVG, so the pictures travel inside it
    return "data:image/png;base64," + base64.b64encode(p.read_bytes()).decode()


def png_size(p: Path):
    with p.open("rb") as fh:
        head = fh.read(24)
    return struct.unpack(">II", head[16:24])


class Canvas:
    """An SVG whose origin is the screen centre with y up, like the game's layout."""

    def __init__(self, w, h, manifest):
        self.w, self.h = w, h
        self.m = manifest
        self.parts: list[str] = []
        self.defs: list[str] = []
        self.n = 0

    def uid(self):
        self.n += 1
        return f"p{self.n}"

    def info(self, name):
        e = self.m["images"][name]
        file = ASSETS / e["file"]
        scale = e.get("scale", self.m["scale"])
        pw, ph = png_size(file)
        return file, pw / scale, ph / scale, e.get("border")

    def sx(self, x):
        return self.w / 2 + x

    def sy(self, y):
        return self.h / 2 - y

    def image(self, name, x, y, size=None, opacity=1.0, tint=None, scale=1.0, sliced=True):
        """Centre (x, y) in design units; size None = native; sliced pictures slice."""
        file, nw, nh, border = self.info(name)
        w, h = size if size else (nw, nh)
        w, h = w * scale, h * scale
        x0, y0 = self.sx(x) - w / 2, self.sy(y) - h / 2
        flt = ""
        if tint:
            fid = self.uid()
            r, g, b = (c / 255 for c in tint)
            self.defs.append(f'<filter id="{fid}" color-interpolation-filters="sRGB">'
                             f'<feColorMatrix type="matrix" values="{r} 0 0 0 0 0 {g} 0 0 0 '
                             f'0 0 {b} 0 0 0 0 0 1 0"/></filter>')
            flt = f' filter="url(#{fid})"'
        href = data_uri(file)
        if border and size and sliced:
            out = self.nine(href, nw, nh, border, x0, y0, w, h)
        else:
            out = (f'<image href="{href}" x="{x0}" y="{y0}" width="{w}" height="{h}" '
                   f'preserveAspectRatio="none"/>')
        self.parts.append(f'<g opacity="{opacity}"{flt}>{out}</g>')

    @staticmethod
    def nine(href, nw, nh, border, x0, y0, w, h):
        l, b, r, t = border
        cols = [(0, l, 0, l), (l, nw - r, l, w - r), (nw - r, nw, w - r, w)]
        rows = [(0, t, 0, t), (t, nh - b, t, h - b), (nh - b, nh, h - b, h)]
        out = []
        e = 0.5  # overlap the slices a little so antialiased seams do not show
        for sx0, sx1, dx0, dx1 in cols:
            for sy0, sy1, dy0, dy1 in rows:
                if sx1 <= sx0 or sy1 <= sy0 or dx1 <= dx0 or dy1 <= dy0:
                    continue
                if dx1 < w:
                    k = (sx1 - sx0) / (dx1 - dx0)
                    dx1 += e
                    sx1 += e * k
                if dy1 < h:
                    k = (sy1 - sy0) / (dy1 - dy0)
                    dy1 += e
                    sy1 += e * k
                out.append(f'<svg x="{x0 + dx0}" y="{y0 + dy0}" width="{dx1 - dx0}" '
                           f'height="{dy1 - dy0}" viewBox="{sx0} {sy0} {sx1 - sx0} {sy1 - sy0}" '
                           f'preserveAspectRatio="none"><image href="{href}" width="{nw}" '
                           f'height="{nh}"/></svg>')
        return "".join(out)

    def tiled(self, name, x, y, w, h):
        file, nw, nh, _ = self.info(name)
        pid = self.uid()
        x0, y0 = self.sx(x) - w / 2, self.sy(y) - h / 2
        self.defs.append(f'<pattern id="{pid}" patternUnits="userSpaceOnUse" x="{x0}" y="{y0}" '
                         f'width="{nw}" height="{nh}"><image href="{data_uri(file)}" '
                         f'width="{nw}" height="{nh}"/></pattern>')
        self.parts.append(f'<rect x="{x0}" y="{y0}" width="{w}" height="{h}" '
                          f'fill="url(#{pid})"/>')

    def text(self, txt, x, y, size, colour="#ffffff", font="Roboto Condensed", weight="bold",
             anchor="middle", outline=None, opacity=1.0, italic=False):
        base = (f'x="{self.sx(x)}" y="{self.sy(y) + size * 0.35}" font-family="{font}" '
                f'font-weight="{weight}" font-size="{size}" text-anchor="{anchor}" '
                f'opacity="{opacity}"' + (' font-style="italic"' if italic else ""))
        if outline:  # the game's outline: the text again at (1, -1)
            self.parts.append(f'<text {base} fill="{outline}" transform="translate(1,1)">'
                              f'{escape(txt)}</text>')
        self.parts.append(f'<text {base} fill="{colour}">{escape(txt)}</text>')

    def open_clip(self, x, y, w, h, r=12):
        cid = self.uid()
        x0, y0 = self.sx(x) - w / 2, self.sy(y) - h / 2
        self.defs.append(f'<clipPath id="{cid}"><rect x="{x0}" y="{y0}" width="{w}" '
                         f'height="{h}" rx="{r}"/></clipPath>')
        self.parts.append(f'<g clip-path="url(#{cid})">')

    def close(self):
        self.parts.append("</g>")

    def rect(self, x, y, w, h, fill, opacity=1.0):
        self.parts.append(f'<rect x="{self.sx(x) - w / 2}" y="{self.sy(y) - h / 2}" width="{w}" '
                          f'height="{h}" fill="{fill}" opacity="{opacity}"/>')

    def svg(self):
        return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{self.w}" height="{self.h}" '
                f'viewBox="0 0 {self.w} {self.h}"><defs>{"".join(self.defs)}</defs>'
                + "\n".join(self.parts) + "</svg>")


# strip positions shown on the three reels (centre row in the middle)
STRIPS = [[0, 3, 0, 5, 0], [6, 0, 2, 0, 7], [0, 8, 0, 1, 0]]
WIN_STRIPS = [[6, 0, 3, 0, 5], [5, 0, 3, 0, 7], [7, 0, 4, 0, 6]]


def main_screen(m, win=False, safe_h=1136.0, banner=100.0):
    c = Canvas(640, safe_h, m)
    c.tiled("Images/pattern", 0, 0, 640, safe_h)
    H = (safe_h + 1136) * 0.5
    T = H * 0.5 - 520
    M = max(110 - H * 0.5, banner - safe_h * 0.5)
    S = (T - M - 480) / 3
    c.image("Images/bg", 0, 0, (648, H))
    box_y = T - S - 150
    c.image("Images/box", 0, box_y, (615, 298), tint=(16, 166, 166))
    strips = WIN_STRIPS if win else STRIPS
    for i in range(3):
        px = -200 + 200 * i
        c.image("Images/reel", px, box_y)
        _, rw, rh, _ = c.info("Images/reel")
        c.open_clip(px, box_y, rw, rh)
        for k, sym in enumerate(strips[i]):
            y = box_y + (2 - k) * 80
            c.image(f"Images/item_{sym}", px, y, scale=0.95)
            if win and k == 2:
                c.image(f"Images/item_{sym}_on", px, y, scale=0.95, opacity=0.85)
        c.close()
    for i in range(3):
        c.image("Images/reel_cover", -200 + 200 * i, box_y)
        if win:
            c.image("Images/reel_cover_on", -200 + 200 * i, box_y, opacity=0.6)
    c.image("Images/line_0", 0, box_y)
    dash_y = T - 2 * S - 345
    c.tiled("Images/dashboard_pattern", 0, dash_y, 606, 100)
    shadow = "rgb(100,90,90)"
    for hx, w, label, shadow_txt, num in ((240, 74, "BET", "8", "2"),
                                          (90, 151, "WINNINGS", "8,888", "30" if win else "0"),
                                          (-150, 253, "CREDITS", "888,888,888", "1,234")):
        hy = dash_y - 10
        c.image("Images/number_bg_s", hx, hy, (w, 55))
        c.text(label, hx, hy + 40, 25)
        right = hx + (20 if w == 74 else (50 if w == 151 else 105))
        anchor = "middle" if w == 74 else "end"
        tx = hx if w == 74 else right
        c.text(shadow_txt, tx, hy + 5, 30, shadow, "DSEG7 Classic", anchor=anchor, opacity=0.5)
        c.text(num, tx, hy + 5, 30, "#ff0000", "DSEG7 Classic", anchor=anchor,
               outline="rgb(150,0,0)")
    btn_y = T - 3 * S - 435
    c.image("Images/bt_spin", 220, btn_y + 5)
    for x, n in ((100, "bt_betmax"), (-10, "bt_betone"), (-120, "bt_leader"),
                 (-230, "bt_free")):
        c.image(f"Images/{n}", x, btn_y)
    c.image("Images/bt_free_fire", -230, btn_y, opacity=0.6)
    c.image("Images/bt_setting", 320 - 35, safe_h / 2 - 35)
    # banner advertisement area
    c.rect(0, -safe_h / 2 + banner / 2, 640, banner, "#dddddd", 0.9)
    c.text("banner ad", 0, -safe_h / 2 + banner / 2, 24, "#777777")
    if win:
        c.image("Images/triple", 0, 0)
    return c


def popup_screen(m):
    c = Canvas(1280, 1136, m)
    c.tiled("Images/pattern", 0, 0, 1280, 1136)
    c.rect(0, 0, 1280, 1136, "#000000", 0.5)
    # free-credits popup on the left half
    ox, oy = -320, 30
    text_col = "rgb(242,217,242)"
    c.image("Images/popup_empty", ox, oy, (540, 800))
    c.image("Images/txt_free_credits", ox, oy + 400)
    c.image("Images/bt_close", ox + 270, oy + 400)
    c.image("Images/number_bg_s", ox, oy + 250, (253, 55))
    c.text("1,234", ox + 105, oy + 255, 30, "#ff0000", "DSEG7 Classic", anchor="end",
           outline="rgb(150,0,0)")
    c.text("CURRENT CREDITS", ox, oy + 292, 25, text_col)
    c.text("Collect free 75 CREDITS every 4 hours!", ox, oy + 140, 30, text_col)
    c.image("Images/bt_blue", ox, oy + 60, (340, 70))
    c.text("Get 75 Credits", ox, oy + 60, 35, outline="#000000")
    c.text("Collect free 250 CREDITS every day!", ox, oy - 40, 30, text_col)
    c.image("Images/bt_gray", ox, oy - 120, (340, 70))
    c.text("03:59:12", ox, oy - 120, 35, outline="#000000")
    c.text("Watch a Video ad", ox, oy - 215, 30, text_col)
    c.text("and get free 30 CREDITS!", ox, oy - 248, 30, text_col)
    c.image("Images/bt_green", ox, oy - 320, (340, 70))
    c.text("WATCH AD & GET 30", ox, oy - 320, 35, outline="#000000")
    # a confirm dialog with an icon, and the info popup's sound row, on the right half
    ox, oy = 320, 250
    c.image("Images/popup_empty", ox, oy, (540, 400))
    c.text("Free Credits Alarm!", ox, oy + 130, 40, text_col)
    c.image("Images/icon_alarm", ox, oy + 50, (90, 90))
    c.text("You can get notified when the next", ox, oy - 20, 30, text_col)
    c.text("Free Credits are available.", ox, oy - 52, 30, text_col)
    c.image("Images/bt_green", ox + 120, oy - 125, (220, 60))
    c.text("TURN ON", ox + 120, oy - 125, 35, outline="#000000")
    c.image("Images/bt_gray", ox - 120, oy - 125, (220, 60))
    c.text("CLOSE", ox - 120, oy - 125, 35, outline="#000000")
    oy = -250
    c.image("Images/popup_empty", ox, oy, (540, 400))
    c.image("Images/bt_close", ox + 270, oy + 200)
    c.image("Images/bt_green", ox, oy + 100, (340, 65))
    c.image("Images/icon_sound", ox - 120, oy + 103)
    c.text("SOUND ON", ox + 10, oy + 100, 35, outline="#000000")
    c.image("Images/bt_gray", ox, oy + 15, (340, 65))
    c.image("Images/icon_mute", ox - 120, oy + 18)
    c.text("SOUND OFF", ox + 10, oy + 15, 35, outline="#000000")
    for k, x in enumerate((100, 50, 0, -50, -100)):
        c.image("Images/star", ox + x, oy - 60)
    c.image("Images/icon_cherry", ox - 150, oy - 140, (90, 90))
    c.image("Images/bt_blue", ox + 40, oy - 140, (316, 70))
    c.text("Leaderboard", ox + 40, oy - 140, 35, outline="#000000")
    return c


def contact_sheet(m):
    names = list(m["images"])
    cols, cell_w = 6, 300
    rows = []
    cur, cur_w = [], 0
    for n in names:
        _, w, h, _ = Canvas(0, 0, m).info(n)
        cur.append(n)
        if len(cur) == cols:
            rows.append(cur)
            cur = []
    if cur:
        rows.append(cur)
    heights = []
    for r in rows:
        heights.append(max(min(Canvas(0, 0, m).info(n)[2], 240) for n in r) + 40)
    W, Hh = cols * cell_w, sum(heights) + 20
    c = Canvas(W, Hh, m)
    c.defs.append('<pattern id="chk" patternUnits="userSpaceOnUse" width="16" height="16">'
                  '<rect width="16" height="16" fill="#8a8a96"/><rect width="8" height="8" '
                  'fill="#6a6a76"/><rect x="8" y="8" width="8" height="8" fill="#6a6a76"/>'
                  '</pattern>')
    c.parts.append(f'<rect width="{W}" height="{Hh}" fill="url(#chk)"/>')
    top = 10
    for r, rh in zip(rows, heights):
        for k, n in enumerate(r):
            _, w, h, border = c.info(n)
            sc = min(1.0, (cell_w - 20) / w, (rh - 40) / h)
            cx = k * cell_w + cell_w / 2 - W / 2
            cy = Hh / 2 - (top + (rh - 30) / 2)
            c.image(n, cx, cy, scale=sc)
            c.text(f"{n.split('/')[-1]}  {w:g}x{h:g}" + (" 9s" if border else ""), cx,
                   Hh / 2 - (top + rh - 14), 15, "#ffffff", outline="#000000")
        top += rh
    return c


def render(c: Canvas, out: Path, zoom=1.0):
    svg = out.with_suffix(".svg")
    svg.write_text(c.svg(), encoding="utf-8")
    env = dict(os.environ)
    subprocess.run(["rsvg-convert", "--zoom", str(zoom), "-o", str(out), str(svg)], check=True,
                   env=env)
    print(out)


def main():
    ap = argparse.ArgumentParser(description=__doc__)
    ap.add_argument("--out", type=Path, default=Path("/tmp/vornel-preview"))
    args = ap.parse_args()
    args.out.mkdir(parents=True, exist_ok=True)
    m = json.loads((ASSETS / "manifest.json").read_text())
    render(contact_sheet(m), args.out / "contact.png")
    render(main_screen(m), args.out / "screen.png")
    render(main_screen(m, win=True), args.out / "screen_win.png")
    render(main_screen(m, safe_h=1422, banner=140), args.out / "screen_tall.png", 0.8)
    render(popup_screen(m), args.out / "popup.png", 0.75)


if __name__ == "__main__":
    main()
