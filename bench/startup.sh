#!/usr/bin/env bash
# Start to first frame: the game against a bare SDL window, both in a real
# window under Xvfb, timed the same way. Each program gets the instant it was
# launched in VORNEL_LAUNCHED_AT and prints "first frame on screen N ms after
# launch" as its first frame is presented (src/app/LaunchClock.h); the floor
# is bench/startup/BareWindow.cpp, a window and renderer made as the game's
# window makes them, cleared and presented once.
#
#   bench/startup.sh [BUILD_DIR]        # default build/release
#
# RUNS (default 7) runs of each, alternating, on core CORE (default 12);
# SIZES (default "540x960 1080x1920"). Prints the medians, the ratio, and the
# same for a first start (a new data directory every run) and a later one (a
# returning player's data directory: started before, the notification
# question and the consent form answered, its cache kept). The game runs with its settings as
# shipped, so a first start shows the question over the machine, as a new
# player's does.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
build="$(cd "${1:-$here/../build/release}" && pwd)"
game="$build/src/vornel-slots"
floor="$build/bench/vornel-bare-window"
runs="${RUNS:-7}"
core="${CORE:-12}"
sizes="${SIZES:-540x960 1080x1920}"
for program in "$game" "$floor"; do
  [ -x "$program" ] || { echo "startup.sh: $program is missing: build the release preset" >&2; exit 1; }
done

# One X server for every run, a screen large enough for the tall window.
if [ -z "${VORNEL_STARTUP_IN_XVFB:-}" ]; then
  VORNEL_STARTUP_IN_XVFB=1 exec xvfb-run -a -s "-screen 0 1200x2000x24" "$0" "$build"
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# Milliseconds from launch to the first frame, of one run of "$@".
first_frame() {
  local out
  out="$(VORNEL_LAUNCHED_AT=$EPOCHREALTIME taskset -c "$core" "$@" 2>/dev/null)" || true
  sed -n 's/^first frame on screen \([0-9.]*\) ms after launch$/\1/p' <<<"$out" | head -n 1
}

median() {
  sort -n | awk '{v[NR] = $1} END {if (NR == 0) exit 1; print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'
}

printf '%-10s %-12s %10s %10s %8s\n' size start "game ms" "floor ms" ratio
for size in $sizes; do
  # The returning player's cache (the list of the first frame's pictures)
  # comes from a start before; a first start has none.
  later="$work/later-$size"
  "$game" --headless --data-dir "$later" --frames 180 \
    --press "Allow@0.5s" --press "Consent@2s" >/dev/null
  XDG_CACHE_HOME="$later/cache" "$game" --data-dir "$later" --window "$size" --frames 1 \
    >/dev/null 2>&1
  : >"$work/floor" >"$work/first" >"$work/later"
  for ((i = 1; i <= runs; i++)); do
    first_frame "$floor" "$size" >>"$work/floor"
    XDG_CACHE_HOME="$work/first-$size-$i/cache" first_frame "$game" \
      --data-dir "$work/first-$size-$i" --window "$size" --frames 1 >>"$work/first"
    XDG_CACHE_HOME="$later/cache" first_frame "$game" \
      --data-dir "$later" --window "$size" --frames 1 >>"$work/later"
  done
  f="$(median <"$work/floor")"
  for start in first later; do
    if ! g="$(median <"$work/$start")"; then
      echo "startup.sh: the game showed no frame at $size" >&2
      exit 1
    fi
    printf '%-10s %-12s %10.1f %10.1f %7.2fx\n' "$size" "$start" "$g" "$f" "$(awk -v g="$g" -v f="$f" 'BEGIN {print g / f}')"
  done
done
