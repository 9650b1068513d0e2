#!/usr/bin/env bash
# Benchmark (not a test): what `kelvaronctl watch` costs while it runs,
# against a private PulseAudio server.
#
#   - idle: the CPU time it uses (user + system, from /proc/PID/stat) over
#     IDLE_SECONDS while nothing arrives; it blocks in the server connection,
#     so this should be 0;
#   - arrival to applied: a sink named in the file (an entry with a level and
#     S) is added ARRIVALS times and removed again each time; from the
#     server's "new" event for the sink to its "change" event for the default
#     that the entry sets, both as timed by a `pactl subscribe` client; the
#     median and the 90th percentile;
#   - memory: its resident size (VmRSS) after the first 100 arrivals and
#     after the last one.
#
# Usage: bench/watch_resources.sh [PATH-TO-KELVARONCTL]
#        (default build/linux/kelvaronctl)
#        IDLE_SECONDS=60 ARRIVALS=1000 bench/watch_resources.sh
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
CTL=$(realpath "${1:-$ROOT/build/linux/kelvaronctl}")
IDLE_SECONDS=${IDLE_SECONDS:-60}
ARRIVALS=${ARRIVALS:-1000}
# shellcheck source=../tests/endpoints/private_server.sh
source "$ROOT/tests/endpoints/private_server.sh"

WORK=$(mktemp -d /tmp/kelvaron-bench-XXXXXX)
WATCH_PID=
SUBSCRIBE_PID=
cleanup() {
  for pid in $WATCH_PID $SUBSCRIBE_PID; do
    kill "$pid" 2> /dev/null || true
    wait "$pid" 2> /dev/null || true
  done
  private_server_stop
  rm -rf "$WORK"
}
trap cleanup EXIT
private_server_env "$WORK/server"
private_server_start pulseaudio
add_device pulseaudio sink speakers Speakers
pactl set-default-sink speakers

printf '[Playback]\nHeadset\n32768,S\n[Recording]\n' > "$WORK/sndvol.txt"
OUT=$WORK/watch.out
"$CTL" watch "$WORK/sndvol.txt" > "$OUT" &
WATCH_PID=$!

wait_lines() {  # bounded: 10 s
  local tries=0
  until [ "$(wc -l < "$OUT")" -ge "$1" ]; do
    tries=$((tries + 1))
    if [ "$tries" -ge 10000 ]; then
      echo "watch did not print line $1" >&2
      exit 1
    fi
    sleep 0.001
  done
}
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$WATCH_PID/stat"; }
rss_kib() { awk '/^VmRSS:/ { print $2 }' "/proc/$WATCH_PID/status"; }

wait_lines 1
echo "== idle for $IDLE_SECONDS s"
before=$(cpu_ticks)
sleep "$IDLE_SECONDS"
after=$(cpu_ticks)
echo "CPU time while idle: $((after - before)) ticks ($(getconf CLK_TCK) per second)"

echo "== $ARRIVALS arrivals and departures"
# Each event line of the server, stamped as it is read.
stamp() {
  while IFS= read -r line; do echo "$EPOCHREALTIME $line"; done
}
pactl subscribe 2> /dev/null > >(stamp > "$WORK/events.log") &
SUBSCRIBE_PID=$!
sleep 0.5  # the subscription itself is not an event to wait for
rss_100=
for ((i = 1; i <= ARRIVALS; i++)); do
  module=$(pactl load-module module-null-sink sink_name=headset \
    "sink_properties=device.description=Headset")
  wait_lines $((i + 1))
  # Back to the other default, and the sink gone, before the next arrival.
  pactl set-default-sink speakers
  pactl unload-module "$module"
  if [ "$i" = 100 ]; then rss_100=$(rss_kib); fi
done
rss_last=$(rss_kib)
sleep 0.5
kill "$SUBSCRIBE_PID" 2> /dev/null || true
wait "$SUBSCRIBE_PID" 2> /dev/null || true
SUBSCRIBE_PID=
sleep 0.2  # the stamping loop reads to the end of what pactl wrote

# From each new sink to the next change of the server's default.
awk '
  /Event .new. on sink #/ { start = $1; next }
  /Event .change. on server/ && start != "" {
    printf "%.3f\n", ($1 - start) * 1000; start = ""
  }' "$WORK/events.log" | sort -n > "$WORK/latency.txt"
count=$(wc -l < "$WORK/latency.txt")
median=$(awk -v n="$count" 'NR == int((n + 1) / 2)' "$WORK/latency.txt")
p90=$(awk -v n="$count" 'NR == int(n * 0.9 + 0.5)' "$WORK/latency.txt")
echo "arrival to applied: median $median ms, 90th percentile $p90 ms ($count arrivals timed)"
echo "resident size: $rss_100 KiB after 100 arrivals, $rss_last KiB after $ARRIVALS"
applied=$(grep -c 'arrived: "Headset" 32768,S$' "$OUT" || true)
echo "arrivals applied: $applied of $ARRIVALS"
