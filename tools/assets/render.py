#!/usr/bin/env python3
"""Renders every SVG source listed in assets/src/pictures.json to assets/Images/<name>.png.

Uses rsvg-convert at each picture's zoom (2 for the game's pictures: they are drawn in
design units and shown on HiDPI screens; the notification icons at their pixel sizes).
Lettering comes from the Roboto fonts only (tools/assets/fonts.conf), so renders match
from machine to machine. Each file is then repacked with its rows unfiltered
(repack_png.py): the same pixels, decoded in half the time at the game's start.

    python3 tools/assets/render.py [names...]
"""

from __future__ import annotations

import json
import os
import shutil
import subprocess
import sys
from pathlib import Path

HERE = Path(__file__).resolve().parent
ROOT = HERE.parents[1]
sys.path.insert(0, str(HERE))
from repack_png import repack  # noqa: E402


def main(argv: list[str]) -> int:
    src = ROOT / "assets" / "src"
    out = ROOT / "assets" / "Images"
    out.mkdir(parents=True, exist_ok=True)
    if not shutil.which("rsvg-convert"):
        sys.exit("rsvg-convert not found: run scripts/setup-assets --install")
    table = json.loads((src / "pictures.json").read_text())
    env = dict(os.environ, FONTCONFIG_FILE=str(HERE / "fonts.conf"))
    names = argv or list(table)
    for name in names:
        p = table[name]
        w, h = (round(v * p["zoom"]) for v in p["size"])
        subprocess.run(["rsvg-convert", "--width", str(w), "--height", str(h),
                        "--format", "png", "--output", str(out / f"{name}.png"),
                        str(src / f"{name}.svg")], check=True, env=env)
        repack(out / f"{name}.png")
    print(f"rendered {len(names)} pictures into {out}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
