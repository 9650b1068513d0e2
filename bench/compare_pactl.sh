#!/usr/bin/env bash
# Benchmark (not a test): kelvaron on the endpoint mixer against pactl,
# through the same private PulseAudio server, runs alternating.
#
#   - one entry that changes the default sink's volume, against one
#     `pactl set-sink-volume` of that sink (also a change every time);
#   - a run of a file already in force (64 entries that the device holds
#     already: it writes nothing), against `pactl list short sinks`, the
#     least any client that reads the server does;
#   - the requests sent to the server (each one waited for: a round trip)
#     by a run of 1 and of 64 entries that each change the volume and mute
#     of the default sink or source, counted from outside with strace.
#
# With a second kelvaron (another build, say of the main branch), its
# requests are counted too, and it runs alternately with the first.
#
# Usage: bench/compare_pactl.sh [PATH-TO-KELVARON [PATH-TO-OTHER-KELVARON]]
#        RUNS=31 bench/compare_pactl.sh   (runs per program, default 21)
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
KELVARON=$(realpath "${1:-$ROOT/build/linux/kelvaron}")
OTHER=${2:+$(realpath "$2")}
RUNS=${RUNS:-21}
# shellcheck source=private_server_bench.sh
source "$ROOT/bench/private_server_bench.sh"
export KELVARON_MIXER=endpoints
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

# N entries, half on Playback, half on Recording, each a change of both
# volume and mute from the one before.
entries() {
  local n=$1 half=$(($1 / 2)) i
  echo "[Playback]"
  for ((i = 0; i < half; i++)); do
    echo "Playback"
    if ((i % 2)); then echo "$((1000 + i)),M"; else echo "$((2000 + i))"; fi
  done
  echo "[Recording]"
  for ((i = 0; i < n - half; i++)); do
    echo "Recording"
    if ((i % 2)); then echo "$((1000 + i)),M"; else echo "$((2000 + i))"; fi
  done
}
reset() {
  pactl set-sink-volume @DEFAULT_SINK@ 65536
  pactl set-sink-mute @DEFAULT_SINK@ 0
  pactl set-source-volume @DEFAULT_SOURCE@ 65536
  pactl set-source-mute @DEFAULT_SOURCE@ 0
}

entries 1 > "$WORK/one.txt"
entries 64 > "$WORK/many.txt"
echo "requests (round trips) of a run:"
for k in "$KELVARON" ${OTHER:+"$OTHER"}; do
  reset
  one=$(requests "$k" "$WORK/one.txt")
  reset
  many=$(requests "$k" "$WORK/many.txt")
  settled=$(requests "$k" "$WORK/many.txt")
  echo "  $k: N=1 $one, N=64 $many, N=64 already in force $settled"
done
echo "  pactl set-sink-volume: $(requests pactl set-sink-volume @DEFAULT_SINK@ 30000)," \
  "pactl list short sinks: $(requests pactl list short sinks)"

# One entry, a change every run, against one pactl change.
: > "$WORK/k1" && : > "$WORK/o1" && : > "$WORK/p1"
: > "$WORK/ks" && : > "$WORK/os" && : > "$WORK/ps"
for ((r = 0; r < RUNS; r++)); do
  printf '[Playback]\nPlayback\n%d\n' $((20000 + r)) > "$WORK/change.txt"
  timed "$KELVARON" "$WORK/change.txt" >> "$WORK/k1"
  if [ -n "$OTHER" ]; then
    printf '[Playback]\nPlayback\n%d\n' $((30000 + r)) > "$WORK/change.txt"
    timed "$OTHER" "$WORK/change.txt" >> "$WORK/o1"
  fi
  timed pactl set-sink-volume @DEFAULT_SINK@ $((40000 + r)) >> "$WORK/p1"
done
# A file in force: applied once beforehand, then each run writes nothing.
"$KELVARON" "$WORK/many.txt"
for ((r = 0; r < RUNS; r++)); do
  timed "$KELVARON" "$WORK/many.txt" >> "$WORK/ks"
  [ -z "$OTHER" ] || timed "$OTHER" "$WORK/many.txt" >> "$WORK/os"
  timed pactl list short sinks >> "$WORK/ps"
done
k1=$(median < "$WORK/k1")
p1=$(median < "$WORK/p1")
ks=$(median < "$WORK/ks")
ps=$(median < "$WORK/ps")
echo "medians of $RUNS runs (us):"
echo "  one change: kelvaron $k1, pactl set-sink-volume $p1, ratio $(ratio "$k1" "$p1")"
echo "  a file in force: kelvaron $ks, pactl list short sinks $ps, ratio $(ratio "$ks" "$ps")"
if [ -n "$OTHER" ]; then
  o1=$(median < "$WORK/o1")
  os=$(median < "$WORK/os")
  echo "  the other kelvaron: one change $o1 (ratio $(ratio "$o1" "$p1")), a file in force $os (ratio $(ratio "$os" "$ps"))"
fi
