#!/usr/bin/env bash
# The soak: SPINS spins (default 10000) played by --autoplay, as a patient
# player plays them, in a 1080x1920 window under Xvfb at the game's own frame
# rate, on a fresh data directory (so the first start's questions come too).
# The game's resident memory is read from /proc/PID/status every second.
# Prints its RSS at 1 minute, at 5 minutes and over the last minute, the peak,
# the frame-to-frame times (--frame-stats: p50, p99, the longest) and the spins
# per second. Builds the game (release preset) when it is missing.
#   bench/soak.sh [SPINS]
#   SOAK_CPU=7 bench/soak.sh 500        # the game and its X server on core 7
#   SOAK_SAMPLES=rss.txt bench/soak.sh  # keep the samples: time (s), VmRSS kB, VmHWM kB
# A window at 60 frames per second plays about 0.3 spins a second: 10000 spins
# take about 9 hours.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
spins="${1:-10000}"
[[ "$spins" =~ ^[1-9][0-9]*$ ]] || { echo "soak: SPINS must be a whole number of 1 or more (got \"$spins\")" >&2; exit 2; }
command -v xvfb-run >/dev/null || { echo "soak: needs xvfb-run (scripts/setup installs it)" >&2; exit 1; }

B="$root/build/release/src/vornel-slots"
(cd "$root" && cmake --preset release >/dev/null && cmake --build --preset release --target vornel-slots >/dev/null)

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
samples="${SOAK_SAMPLES:-$work/samples}"
: >"$samples"
pin=()
[ -z "${SOAK_CPU:-}" ] || pin=(taskset -c "$SOAK_CPU")

# The game and the sampler in one shell under the X server, so that the PID
# sampled is the game's own.
set +e
"${pin[@]}" xvfb-run -a -s "-screen 0 1200x2000x24" bash -c '
  game="$1" data="$2" spins="$3" out="$4" samples="$5"
  SDL_AUDIODRIVER=dummy "$game" --data-dir "$data" --window 1080x1920 --frame-stats \
    --autoplay "$spins" >"$out" 2>&1 &
  pid=$!
  while kill -0 "$pid" 2>/dev/null; do
    read -r rss hwm < <(awk "/^VmRSS/ {r=\$2} /^VmHWM/ {h=\$2} END {print r, h}" \
      "/proc/$pid/status" 2>/dev/null)
    [ -z "$rss" ] || echo "$EPOCHREALTIME $rss $hwm" >>"$samples"
    sleep 1
  done
  wait "$pid"
' soak "$B" "$work/data" "$spins" "$work/out" "$samples"
status=$?
set -e

grep -v '^\[debug\]' "$work/out" || true
[ "$status" -eq 0 ] || { echo "soak: the game ended with status $status" >&2; exit "$status"; }

awk '
  NR == 1 { t0 = $1 }
  { t[NR] = $1 - t0; rss[NR] = $2; if ($3 > peak) peak = $3 }
  function at(s,   i, best) {  # the sample nearest s seconds
    best = 1
    for (i = 1; i <= NR; i++) if ((t[i] - s) ^ 2 < (t[best] - s) ^ 2) best = i
    return (t[best] - s) ^ 2 <= 4 ? sprintf("%.1f MB", rss[best] / 1024) : "(the run was shorter)"
  }
  END {
    if (NR == 0) { print "soak: no samples"; exit 1 }
    last = t[NR]; lo = 0; hi = 0
    for (i = 1; i <= NR; i++) if (t[i] >= last - 60) {
      if (lo == 0 || rss[i] < lo) lo = rss[i]
      if (rss[i] > hi) hi = rss[i]
    }
    printf "RSS at 1 min: %s\n", at(60)
    printf "RSS at 5 min: %s\n", at(300)
    printf "RSS over the last minute (to %.0f s): %.1f to %.1f MB\n", last, lo / 1024, hi / 1024
    printf "peak RSS (VmHWM): %.1f MB\n", peak / 1024
  }' "$samples"
