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
# shellcheck source=watch_bench.sh
source "$ROOT/bench/watch_bench.sh"

watch_bench_start "$CTL" '[Playback]\nHeadset\n32768,S\n[Recording]\n'
wait_lines 1
measure_idle "$IDLE_SECONDS"

echo "== $ARRIVALS arrivals and departures"
subscribe_start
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
subscribe_stop

# From each new sink to the next change of the server's default.
awk '
  /Event .new. on sink #/ { start = $1; next }
  /Event .change. on server/ && start != "" {
    printf "%.3f\n", ($1 - start) * 1000; start = ""
  }' "$WORK/events.log" > "$WORK/latency.txt"
echo "arrival to applied: $(percentiles < "$WORK/latency.txt") ($(wc -l < "$WORK/latency.txt") arrivals timed)"
echo "resident size: $rss_100 KiB after 100 arrivals, $rss_last KiB after $ARRIVALS"
applied=$(grep -c 'arrived: "Headset" 32768,S$' "$OUT" || true)
echo "arrivals applied: $applied of $ARRIVALS"
