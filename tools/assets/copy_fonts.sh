#!/usr/bin/env bash
# Copies the game's fonts from the Debian font packages into assets/Fonts/, each with
# its licence (the package's copyright file, plus the full Apache-2.0 text for Roboto).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
out="$root/assets/Fonts"
mkdir -p "$out"

need() {
  if [ ! -f "$1" ]; then
    echo "missing $1: run scripts/setup-assets --install" >&2
    exit 1
  fi
}

roboto=/usr/share/fonts/truetype/roboto/unhinted
dseg=/usr/share/fonts/truetype/dseg
noto=/usr/share/fonts/truetype/noto
for f in "$roboto/RobotoCondensed-Bold.ttf" "$roboto/RobotoCondensed-BoldItalic.ttf" \
         "$dseg/DSEG7Classic-Bold.ttf" "$noto/NotoColorEmoji.ttf" \
         /usr/share/common-licenses/Apache-2.0; do
  need "$f"
done

install -m 0644 "$roboto/RobotoCondensed-Bold.ttf" "$roboto/RobotoCondensed-BoldItalic.ttf" \
  "$dseg/DSEG7Classic-Bold.ttf" "$noto/NotoColorEmoji.ttf" "$out/"

{
  echo "Roboto Condensed Bold and Bold Italic, from the Debian package fonts-roboto-unhinted."
  echo "Licensed under the Apache License, Version 2.0 (full text below)."
  echo
  echo "==== Debian copyright file (/usr/share/doc/fonts-roboto-unhinted/copyright) ===="
  cat /usr/share/doc/fonts-roboto-unhinted/copyright
  echo
  echo "==== Apache License 2.0 (/usr/share/common-licenses/Apache-2.0) ===="
  cat /usr/share/common-licenses/Apache-2.0
} > "$out/LICENSE-Roboto.txt"

{
  echo "DSEG7 Classic Bold, from the Debian package fonts-dseg."
  echo "Licensed under the SIL Open Font License 1.1 (full text below). Reserved Font Name \"DSEG\"."
  echo
  cat /usr/share/doc/fonts-dseg/copyright
} > "$out/LICENSE-DSEG.txt"

{
  echo "Noto Color Emoji, from the Debian package fonts-noto-color-emoji."
  echo "The font is licensed under the SIL Open Font License 1.1 (full text below)."
  echo
  cat /usr/share/doc/fonts-noto-color-emoji/copyright
} > "$out/LICENSE-NotoColorEmoji.txt"

echo "copied fonts and licences into $out"
