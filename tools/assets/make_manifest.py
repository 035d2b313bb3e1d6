#!/usr/bin/env python3
"""Writes assets/manifest.json: resource path -> file, for pictures, fonts and sounds.

Pictures: "Images/<name>" (the notification icons: "icon_0", "icon_1"), each with its
file and, for sliced pictures, "border": [left, bottom, right, top] in design units.
"scale" at the top level says how many pixels a design unit has in the PNGs; a picture
drawn at another density says so with its own "scale".
"""

from __future__ import annotations

import json
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
ASSETS = ROOT / "assets"
SCALE = 2

FONTS = {
    "Fonts/Rambla-Bold": {"file": "Fonts/RobotoCondensed-Bold.ttf",
                          "italic": "Fonts/RobotoCondensed-BoldItalic.ttf"},
    "Fonts/Digital-7MonoA": {"file": "Fonts/VornelSegments-Bold.ttf"},
    # The face of the platform's own screens (permission question, settings pages).
    "Fonts/System": {"file": "Fonts/RobotoCondensed-Bold.ttf"},
    "emoji": {"file": "Fonts/NotoColorEmoji.ttf"},
}

SOUNDS = ["button", "stop", "win", "credit", "reel_0", "reel_1"]
NOTIFICATION_ICONS = ("icon_0", "icon_1")


def main():
    table = json.loads((ASSETS / "src" / "pictures.json").read_text())
    images = {}
    for name, p in table.items():
        key = name if name in NOTIFICATION_ICONS else f"Images/{name}"
        e = {"file": f"Images/{name}.png"}
        if p["border"]:
            e["border"] = p["border"]
        if p["zoom"] != SCALE:
            e["scale"] = p["zoom"]
        images[key] = e
    manifest = {
        "scale": SCALE,
        "images": images,
        "fonts": FONTS,
        "sounds": {s: f"Sounds/{s}.wav" for s in SOUNDS},
    }
    (ASSETS / "manifest.json").write_text(json.dumps(manifest, indent=2) + "\n",
                                          encoding="utf-8")
    print(f"wrote {ASSETS / 'manifest.json'}: {len(images)} pictures, {len(FONTS)} fonts, "
          f"{len(SOUNDS)} sounds")


if __name__ == "__main__":
    main()
