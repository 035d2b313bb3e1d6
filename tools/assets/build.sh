#!/usr/bin/env bash
# Regenerates every asset of the game under assets/ from the sources in this folder:
#   draw_images.py  -> assets/src/*.svg (+ pictures.json: sizes and nine-slice borders)
#   render.py       -> assets/Images/*.png (rsvg-convert, 2x; rows stored unfiltered by
#                      repack_png.py: the same pixels, decoded twice as fast)
#   make_sounds.py  -> assets/Sounds/*.wav
#   copy_fonts.sh   -> assets/Fonts/ (from the Debian font packages, with licences)
#   make_manifest.py-> assets/manifest.json
#   check_assets.py    verifies the result
#   make_icons.sh   -> packaging/icons/ (the desktop icon, hicolor sizes)
# The authoring tools come from scripts/setup-assets --install.
# Optional: python3 tools/assets/preview.py writes contact and screen mock sheets to /tmp.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"

python3 "$here/draw_images.py"
python3 "$here/render.py"
python3 "$here/make_sounds.py"
"$here/copy_fonts.sh"
python3 "$here/condense_font.py"
python3 "$here/make_manifest.py"
python3 "$here/check_assets.py"
bash "$here/make_icons.sh"
