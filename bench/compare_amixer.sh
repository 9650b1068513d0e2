#!/usr/bin/env bash
# Benchmark (not a test): kelvaron applying N settings entries against one
# `amixer -s` process fed the equivalent `sset` lines, all through the same
# private PulseAudio server. kelvaron runs on each of its Linux mixers: the
# endpoint mixer (the server's default sink and source, "Playback" and
# "Recording", through its client library) and the ALSA mixer ("Master" and
# "Capture", the same two devices through ALSA's pulse plugin).
#
# For each N it prints the median wall time of each (runs alternate between
# them) and each kelvaron's ratio to amixer, and the requests each program sends to
# the server, counted from outside with strace (every sendto and sendmsg of
# the process and its threads that succeeded). Every entry is a change: the
# mixer is put back to a state unlike the first entry before every run,
# outside the measurement. From the counts at the smallest and largest N it
# prints the requests per entry and the fixed requests (opening, loading,
# closing) of each program.
#
# Alongside the smallest N it also times `amixer controls`: start, open the
# default control device, list its controls, close. Any control client pays
# that much before it reads or writes a thing, so neither program can go
# below it; with few entries it is most of either one's time.
#
# Usage: bench/compare_amixer.sh [PATH-TO-KELVARON] (default build/linux/kelvaron)
#        RUNS=15 bench/compare_amixer.sh   (runs per program, default 11)
#        SIZES="1 8" bench/compare_amixer.sh (default "1 2 8 32 64")
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
KELVARON=$(realpath "${1:-$ROOT/build/linux/kelvaron}")
RUNS=${RUNS:-11}
SIZES=${SIZES:-1 2 8 32 64}
# shellcheck source=private_server_bench.sh
source "$ROOT/bench/private_server_bench.sh"

# The same N entries for both programs: half on Master, half on Capture,
# levels that differ from one entry to the next and mute states that
# alternate, so that every entry changes both its volume and its switch.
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
  # The same entries on the endpoint mixer's lines for the same devices.
  sed -e 's/^Master$/Playback/' -e 's/^Capture$/Recording/' \
    "$WORK/settings.txt" > "$WORK/endpoints.txt"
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

# Full volume and switched off: unlike every first entry.
reset_mixer() {
  printf 'sset Master 65536 mute\nsset Capture 65536 nocap\n' | amixer -q -s
}

run_kelvaron() { KELVARON_MIXER=alsa "$KELVARON" "$WORK/settings.txt"; }
run_endpoints() {
  KELVARON_MIXER=endpoints "$KELVARON" "$WORK/endpoints.txt"
}
run_amixer() { amixer -q -s < "$WORK/amixer.txt"; }
run_floor() { amixer controls > /dev/null; }

printf '%-4s %5s %11s %11s %11s %6s %6s %7s %7s %7s\n' N runs \
  "endpt (us)" "alsa (us)" "amixer (us)" "endpt" "alsa" "endpt" "alsa" \
  "amixer"
printf '%-4s %5s %11s %11s %11s %6s %6s %7s %7s %7s\n' "" "" "" "" "" \
  "ratio" "ratio" "req" "req" "req"
declare -A EREQ KREQ AREQ
# The smallest and the largest N.
read -r lo hi < <(printf '%s\n' $SIZES | sort -n | sed -n '1p;$p' | paste -sd' ')
: > "$WORK/f"
for n in $SIZES; do
  write_inputs "$n"
  # Both must leave the mixer in the same state.
  reset_mixer
  run_kelvaron
  after_kelvaron=$(amixer)
  reset_mixer
  run_amixer
  if [ "$(amixer)" != "$after_kelvaron" ]; then
    echo "kelvaron and amixer leave different states for N=$n" >&2
    exit 1
  fi
  reset_mixer
  run_endpoints
  if [ "$(amixer)" != "$after_kelvaron" ]; then
    echo "the endpoint mixer and amixer leave different states for N=$n" >&2
    exit 1
  fi
  reset_mixer
  KREQ[$n]=$(KELVARON_MIXER=alsa requests "$KELVARON" "$WORK/settings.txt")
  reset_mixer
  EREQ[$n]=$(KELVARON_MIXER=endpoints requests "$KELVARON" \
    "$WORK/endpoints.txt")
  reset_mixer
  AREQ[$n]=$(requests amixer -q -s < "$WORK/amixer.txt")
  : > "$WORK/e" && : > "$WORK/k" && : > "$WORK/a"
  for ((r = 0; r < RUNS; r++)); do
    reset_mixer
    timed run_endpoints >> "$WORK/e"
    reset_mixer
    timed run_kelvaron >> "$WORK/k"
    reset_mixer
    timed run_amixer >> "$WORK/a"
    if [ "$n" = "$lo" ]; then timed run_floor >> "$WORK/f"; fi
  done
  e=$(median < "$WORK/e")
  k=$(median < "$WORK/k")
  a=$(median < "$WORK/a")
  printf '%-4s %5s %11s %11s %11s %6s %6s %7s %7s %7s\n' "$n" "$RUNS" "$e" \
    "$k" "$a" "$(awk -v k="$e" -v a="$a" 'BEGIN { printf "%.2f", k / a }')" \
    "$(awk -v k="$k" -v a="$a" 'BEGIN { printf "%.2f", k / a }')" \
    "${EREQ[$n]}" "${KREQ[$n]}" "${AREQ[$n]}"
done

echo
printf 'start-up floor (amixer controls): %s us, %s requests\n' \
  "$(median < "$WORK/f")" "$(requests amixer controls)"

# Requests per entry and fixed, from the smallest and the largest N.
if [ "$lo" != "$hi" ]; then
  echo
  printf '%-9s %18s %14s\n' "" "requests/entry" "fixed"
  for tool in endpoints alsa amixer; do
    if [ $tool = endpoints ]; then
      c_lo=${EREQ[$lo]} c_hi=${EREQ[$hi]}
    elif [ $tool = alsa ]; then
      c_lo=${KREQ[$lo]} c_hi=${KREQ[$hi]}
    else
      c_lo=${AREQ[$lo]} c_hi=${AREQ[$hi]}
    fi
    awk -v t=$tool -v lo="$lo" -v hi="$hi" -v a="$c_lo" -v b="$c_hi" 'BEGIN {
      per = (b - a) / (hi - lo)
      printf "%-9s %18.1f %14.1f\n", t, per, a - lo * per }'
  done
fi
