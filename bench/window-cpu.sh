#!/usr/bin/env bash
# The game in a real window (Xvfb, 1080x1920) against the floor of a window,
# the static-frame program (bench/floors/StaticFrame.cpp: one unchanging frame
# at 60 fps through the same software renderer and the same present), each
# figure the median of RUNS runs (default 7), every run on a fresh data
# directory with the README's presets (no question over the machine):
#  - CPU (user + system, /usr/bin/time) of the README's three-spin run, 600
#    frames with spins at frames 10, 200 and 390, against the static frame's
#    CPU over the same wall time;
#  - idle CPU: the game at rest from 5 s to 25 s after its start, against the
#    static frame's over the same stretch of its own run (the CPU time of all
#    their threads, /proc/PID/task/*/schedstat);
#  - peak RSS (/usr/bin/time: maximum resident set size) of the seeded x50 win
#    of the README's first picture, 600 frames, and of the same with --full-redraw.
# The X server's own CPU is not counted. Builds what is missing (release preset).
#   bench/window-cpu.sh [RUNS]
#   WINDOW_CPU=6 bench/window-cpu.sh                 # each program and its X server on core 6
#   WINDOW_CPU=6 WINDOW_X_CPU=7 bench/window-cpu.sh  # the programs on 6, the X server on 7
# Each run's figures go to standard error as they come.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
runs="${1:-7}"
[[ "$runs" =~ ^[1-9][0-9]*$ ]] || { echo "window-cpu: RUNS must be a whole number of 1 or more (got \"$runs\")" >&2; exit 2; }
command -v xvfb-run >/dev/null || { echo "window-cpu: needs xvfb-run (scripts/setup installs it)" >&2; exit 1; }
(cd "$root" && cmake --preset release >/dev/null &&
  cmake --build --preset release --target vornel-slots vornel-static-frame >/dev/null)
B="$root/build/release/src/vornel-slots"
F="$root/build/release/bench/vornel-static-frame"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
pin=() xpin=()
[ -z "${WINDOW_CPU:-}" ] || pin=(taskset -c "$WINDOW_CPU")
xcpu="${WINDOW_X_CPU:-${WINDOW_CPU:-}}"
[ -z "$xcpu" ] || xpin=(taskset -c "$xcpu")
A=(--set notifications.permission=allowed --set ads.consent_geography=not_eea --window 1080x1920)

inx() {  # a program under its own X server
  "${xpin[@]}" xvfb-run -a -s "-screen 0 1200x2000x24" "${pin[@]}" "$@"
}
timed() {  # timed FILE PROGRAM ARGS...: "user system elapsed maxrss_kB" into FILE
  local file="$1"; shift
  inx /usr/bin/time -f "%U %S %e %M" -o "$file" "$@" >/dev/null 2>&1 ||
    { echo "window-cpu: $* failed" >&2; exit 1; }
}
idle() {  # idle PROGRAM ARGS...: the CPU seconds of its threads from 5 s to 25 s of its run
  inx bash -c '
    "$@" >/dev/null 2>&1 &
    pid=$!
    cpu() { cat /proc/"$pid"/task/*/schedstat 2>/dev/null | awk "{ns += \$1} END {printf \"%.0f\", ns}"; }
    sleep 5; a=$(cpu); sleep 20; b=$(cpu)
    kill "$pid"; wait "$pid" 2>/dev/null
    awk -v a="$a" -v b="$b" "BEGIN {printf \"%.4f\n\", (b - a) / 1e9}"' idle "$@"
}
median() { sort -g | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }
cpu_of() { awk '{printf "%.3f\n", $1 + $2}' "$1"; }

: >"$work/spin" ; : >"$work/idle" ; : >"$work/rss"
for run in $(seq "$runs"); do
  timed "$work/t-game" "$B" --data-dir "$work/d$run-spin" "${A[@]}" --frames 600 \
    --press "Spin Button@10" --press "Spin Button@200" --press "Spin Button@390"
  seconds=$(awk '{print $3}' "$work/t-game")
  timed "$work/t-floor" "$F" --window 1080x1920 --seconds "$seconds"
  echo "$(cpu_of "$work/t-game") $seconds $(cpu_of "$work/t-floor")" >>"$work/spin"

  game=$(idle "$B" --data-dir "$work/d$run-idle" "${A[@]}")
  floor=$(idle "$F" --window 1080x1920 --seconds 30)
  echo "$game $floor" >>"$work/idle"

  win=(--now 2026-12-23T10:00:00Z --seed 67 --frames 600 --press "Spin Button@20")
  timed "$work/t-win" "$B" --data-dir "$work/d$run-win" "${A[@]}" "${win[@]}"
  timed "$work/t-full" "$B" --data-dir "$work/d$run-full" "${A[@]}" "${win[@]}" --full-redraw
  echo "$(awk '{print $4}' "$work/t-win") $(awk '{print $4}' "$work/t-full")" >>"$work/rss"
  echo "run $run of $runs: three spins $(tail -1 "$work/spin" | awk '{printf "%.2f s of CPU in %.1f s, the static frame %.2f s", $1, $2, $3}');" \
    "idle $(tail -1 "$work/idle" | awk '{printf "%.3f s against %.3f s", $1, $2}');" \
    "peak RSS $(tail -1 "$work/rss" | awk '{printf "%.1f MB, full redraw %.1f MB", $1 / 1024, $2 / 1024}')" >&2
done

col() { awk -v c="$2" '{print $c}' "$1" | median; }
ratios() { awk -v a="$2" -v b="$3" '{printf "%.3f\n", $a / $b}' "$1"; }
range() { sort -g | awk 'NR == 1 {lo = $1} {hi = $1} END {printf "%.2f to %.2f", lo, hi}'; }

echo "1080x1920 window under Xvfb, medians of $runs runs:"
printf "three-spin run (600 frames): the game %.2f s of CPU in %.1f s, the static frame %.2f s over the same time: %.2fx (each run %s)\n" \
  "$(col "$work/spin" 1)" "$(col "$work/spin" 2)" "$(col "$work/spin" 3)" \
  "$(ratios "$work/spin" 1 3 | median)" "$(ratios "$work/spin" 1 3 | range)"
printf "idle, 20 s: the game %.3f s of CPU (%.2f %% of a core), the static frame %.3f s (%.2f %%): %.3fx (each run %s)\n" \
  "$(col "$work/idle" 1)" "$(awk '{print $1 * 5}' "$work/idle" | median)" \
  "$(col "$work/idle" 2)" "$(awk '{print $2 * 5}' "$work/idle" | median)" \
  "$(ratios "$work/idle" 1 2 | median)" "$(ratios "$work/idle" 1 2 | range)"
printf "peak RSS of the x50 win (600 frames): %.1f MB; with --full-redraw %.1f MB\n" \
  "$(awk '{print $1 / 1024}' "$work/rss" | median)" "$(awk '{print $2 / 1024}' "$work/rss" | median)"
