#!/usr/bin/env python3
"""Checks assets/ against what the game loads. Exit status 1 with a list of problems.

- every resource path the game names is in the manifest;
- every manifest entry points at an existing file of the right kind: a PNG whose
  pixel size is its design size times its scale, nine-slice borders that fit inside
  the picture, a TrueType font, a 44.1 kHz 16-bit WAV that does not clip and is not
  overly long (reel loops also checked for a smooth wrap);
- every SVG source has its PNG and every font has its licence file next to it.

    python3 tools/assets/check_assets.py
"""

from __future__ import annotations

import json
import struct
import sys
import wave
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
ASSETS = ROOT / "assets"

GAME_IMAGES = (
    ["pattern", "bg", "box", "reel", "reel_cover", "reel_cover_on", "line_0",
     "dashboard_pattern", "number_bg_s", "bt_free_fire", "bt_setting", "popup_empty",
     "bt_close", "bt_green", "bt_gray", "bt_blue", "txt_free_credits", "icon_cherry",
     "icon_alarm", "icon_sound", "icon_mute", "star", "awesome", "triple", "super",
     "triplewild"]
    + [f"item_{n}" for n in range(9)] + [f"item_{n}_on" for n in range(9)]
    + [b + s for b in ("bt_spin", "bt_betmax", "bt_betone", "bt_leader", "bt_free")
       for s in ("", "_on")])
GAME_PATHS = [f"Images/{n}" for n in GAME_IMAGES] + ["icon_0", "icon_1"]
GAME_FONTS = ["Fonts/Rambla-Bold", "Fonts/Digital-7MonoA", "emoji"]
# longest sensible length per sound, in seconds
GAME_SOUNDS = {"button": 0.15, "stop": 0.5, "win": 1.6, "credit": 0.08, "reel_0": 1.5,
               "reel_1": 1.5}
LOOPS = ("reel_0", "reel_1")
FONT_LICENCES = {"RobotoCondensed-Bold.ttf": "LICENSE-Roboto.txt",
                 "RobotoCondensed-BoldItalic.ttf": "LICENSE-Roboto.txt",
                 "DSEG7Classic-Bold.ttf": "LICENSE-DSEG.txt",
                 "VornelSegments-Bold.ttf": "LICENSE-DSEG.txt",
                 "NotoColorEmoji.ttf": "LICENSE-NotoColorEmoji.txt"}


def png_size(p: Path):
    head = p.read_bytes()[:24]
    if head[:8] != b"\x89PNG\r\n\x1a\n":
        return None
    return struct.unpack(">II", head[16:24])


def check_image(key, e, scale, sources, problems):
    p = ASSETS / e["file"]
    if not p.is_file():
        problems.append(f"{key}: missing {e['file']}")
        return
    size = png_size(p)
    if size is None:
        problems.append(f"{key}: {e['file']} is not a PNG")
        return
    sc = e.get("scale", scale)
    w, h = size[0] / sc, size[1] / sc
    src = sources.get(Path(e["file"]).stem)
    if src and [round(w, 3), round(h, 3)] != [float(v) for v in src["size"]]:
        problems.append(f"{key}: PNG is {size[0]}x{size[1]} px, expected design size "
                        f"{src['size']} x scale {sc}")
    b = e.get("border")
    if b is not None:
        l, bot, r, t = b
        if min(b) < 0 or l + r >= w or bot + t >= h:
            problems.append(f"{key}: border {b} does not fit a {w:g}x{h:g} picture")


def check_sound(key, rel, problems):
    p = ASSETS / rel
    if not p.is_file():
        problems.append(f"sound {key}: missing {rel}")
        return
    try:
        with wave.open(str(p)) as w:
            rate, width, n = w.getframerate(), w.getsampwidth(), w.getnframes()
            ch = w.getnchannels()
            data = w.readframes(n)
    except (wave.Error, EOFError) as exc:
        problems.append(f"sound {key}: {rel} is not a readable WAV ({exc})")
        return
    if rate != 44100 or width != 2:
        problems.append(f"sound {key}: {rate} Hz, {8 * width}-bit (want 44100 Hz, 16-bit)")
        return
    x = struct.unpack(f"<{len(data) // 2}h", data)[::ch]
    secs = n / rate
    if not 0.01 < secs <= GAME_SOUNDS[key]:
        problems.append(f"sound {key}: {secs:.3f} s long (at most {GAME_SOUNDS[key]} s)")
    peak = max(abs(v) for v in x)
    if peak >= 32700:
        problems.append(f"sound {key}: clips (peak {peak})")
    if peak < 3000:
        problems.append(f"sound {key}: nearly silent (peak {peak})")
    if key in LOOPS:
        # the wrap must look like any other step of the signal
        steps = sorted(abs(x[i + 1] - x[i]) for i in range(len(x) - 1))
        typical = steps[int(len(steps) * 0.99)]
        if abs(x[0] - x[-1]) > typical:
            problems.append(f"sound {key}: loop seam jumps {abs(x[0] - x[-1])} "
                            f"(99% of steps are under {typical})")


def main() -> int:
    problems: list[str] = []
    m = json.loads((ASSETS / "manifest.json").read_text())
    sources = json.loads((ASSETS / "src" / "pictures.json").read_text())
    scale = m.get("scale")
    if scale not in (1, 2):
        problems.append(f"manifest scale {scale!r} is not 1 or 2")
    images = m.get("images", {})
    for key in GAME_PATHS:
        if key not in images:
            problems.append(f"{key}: not in the manifest")
    for key, e in images.items():
        check_image(key, e, scale, sources, problems)
    for name in sources:
        if not (ASSETS / "src" / f"{name}.svg").is_file():
            problems.append(f"{name}: no SVG source in assets/src/")
    for key in GAME_FONTS:
        e = m.get("fonts", {}).get(key)
        if not e:
            problems.append(f"font {key}: not in the manifest")
            continue
        for role in ("file", "italic"):
            if role not in e:
                continue
            p = ASSETS / e[role]
            if not p.is_file():
                problems.append(f"font {key}: missing {e[role]}")
            elif p.read_bytes()[:4] not in (b"\x00\x01\x00\x00", b"OTTO", b"true"):
                problems.append(f"font {key}: {e[role]} is not a TrueType/OpenType font")
            lic = FONT_LICENCES.get(p.name)
            if not lic or not (p.parent / lic).is_file():
                problems.append(f"font {key}: no licence file beside {e[role]}")
    sounds = m.get("sounds", {})
    for key in GAME_SOUNDS:
        if key not in sounds:
            problems.append(f"sound {key}: not in the manifest")
        else:
            check_sound(key, sounds[key], problems)
    licences = (ASSETS / "LICENSES.md")
    if not licences.is_file():
        problems.append("assets/LICENSES.md is missing")
    else:
        text = licences.read_text()
        for lic in set(FONT_LICENCES.values()):
            if lic not in text:
                problems.append(f"LICENSES.md does not list {lic}")
    for p in problems:
        print("asset problem:", p)
    if not problems:
        print(f"assets ok: {len(images)} pictures, {len(m['fonts'])} fonts, "
              f"{len(sounds)} sounds")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
