#!/usr/bin/env bash
# The desktop icon in the freedesktop hicolor sizes, from the large notification
# icon's drawing (assets/src/icon_1.svg): packaging/icons/<size>/vornel-slots.png
# and packaging/icons/scalable/vornel-slots.svg.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
src="$root/assets/src/icon_1.svg"
out="$root/packaging/icons"

mkdir -p "$out/scalable"
cp "$src" "$out/scalable/vornel-slots.svg"
for size in 16 24 32 48 64 128 256 512; do
  mkdir -p "$out/$size"
  rsvg-convert -w "$size" -h "$size" -o "$out/$size/vornel-slots.png" "$src"
done
