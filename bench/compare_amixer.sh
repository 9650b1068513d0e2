#!/usr/bin/env bash
# Benchmark (not a test): the time kelvaron takes to apply N settings
# entries, against one `amixer -s` process fed the equivalent `sset` lines,
# both through the same private PulseAudio server. Runs alternate between the
# two; the median wall time of each and their ratio kelvaron / amixer are
# printed for each N.
# Usage: bench/compare_amixer.sh [PATH-TO-KELVARON] (default build/linux/kelvaron)
#        RUNS=15 bench/compare_amixer.sh   (runs per tool, default 11)
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
KELVARON=$(realpath "${1:-$ROOT/build/linux/kelvaron}")
RUNS=${RUNS:-11}
# shellcheck source=../tests/alsa/private_pulse.sh
source "$ROOT/tests/alsa/private_pulse.sh"

WORK=$(mktemp -d /tmp/kelvaron-bench-XXXXXX)
trap 'private_pulse_stop; rm -rf "$WORK"' EXIT
private_pulse_env "$WORK/pulse"
private_pulse_start

now_ns() { date +%s%N; }

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# The same N entries for both tools: half on Master, half on Capture, with
# changing levels and mute states so that every entry really writes.
write_inputs() {
  local n=$1 half=$(($1 / 2)) i level raw
  {
    echo "[Playback]"
    for ((i = 0; i < half; i++)); do
      level=$(((i * 7919) % 65536))
      echo "Master"
      if ((i % 2)); then echo "$level,M"; else echo "$level"; fi
    done
    echo "[Recording]"
    for ((i = 0; i < n - half; i++)); do
      level=$(((i * 104729) % 65536))
      echo "Capture"
      if ((i % 2)); then echo "$level,M"; else echo "$level"; fi
    done
  } > "$WORK/settings.txt"
  {
    for ((i = 0; i < half; i++)); do
      level=$(((i * 7919) % 65536))
      raw=$(((level * 65536 + 32767) / 65535))
      if ((i % 2)); then echo "sset Master $raw mute"; else echo "sset Master $raw unmute"; fi
    done
    for ((i = 0; i < n - half; i++)); do
      level=$(((i * 104729) % 65536))
      raw=$(((level * 65536 + 32767) / 65535))
      if ((i % 2)); then echo "sset Capture $raw nocap"; else echo "sset Capture $raw cap"; fi
    done
  } > "$WORK/amixer.txt"
}

run_kelvaron() { "$KELVARON" "$WORK/settings.txt"; }
run_amixer() { amixer -q -s < "$WORK/amixer.txt"; }

# Wall time of one run in microseconds.
timed() {
  local start end
  start=$(now_ns)
  "$@"
  end=$(now_ns)
  echo $(((end - start) / 1000))
}

printf '%-4s %6s %14s %14s %10s\n' N runs "kelvaron (us)" "amixer (us)" ratio
for n in 8 64; do
  write_inputs "$n"
  # Both must leave the mixer in the same state.
  run_kelvaron
  after_kelvaron=$(amixer)
  run_amixer
  if [ "$(amixer)" != "$after_kelvaron" ]; then
    echo "kelvaron and amixer leave different states for N=$n" >&2
    exit 1
  fi
  : > "$WORK/k" && : > "$WORK/a"
  for ((r = 0; r < RUNS; r++)); do
    timed run_kelvaron >> "$WORK/k"
    timed run_amixer >> "$WORK/a"
  done
  k=$(median < "$WORK/k")
  a=$(median < "$WORK/a")
  printf '%-4s %6s %14s %14s %10s\n' "$n" "$RUNS" "$k" "$a" \
    "$(awk -v k="$k" -v a="$a" 'BEGIN { printf "%.2f", k / a }')"
done
