#!/usr/bin/env bash
# Benchmark (not a test): `kelvaronctl watch` and programs that start to
# play, against a private PulseAudio server. The program is a pacat stream
# whose application.name the settings file names.
#
#   - idle: the CPU time watch uses (user + system, from /proc/PID/stat)
#     over IDLE_SECONDS while nothing starts; it blocks in the server
#     connection, so this should be 0;
#   - start to applied: for each of the first TIMED starts, from the
#     server's "new" event for the stream (as a `pactl subscribe` client
#     reads it) to the line watch prints once the stream has its level;
#     beside it, from starting pacat to that "new" event: the time the
#     server takes to announce the stream. Medians and 90th percentiles;
#     every stream is checked to have the file's level;
#   - memory: watch's resident size (VmRSS) after TIMED streams started and
#     ended, and after STREAMS.
#   - start to moved: ROUTED starts of a program that the file sends to
#     another sink ("PROGRAM > DEVICE"), one at a time: from the server's
#     "new" event for the stream to its first "change" event (the move),
#     and to watch's line (moved, then its level). Medians and 90th
#     percentiles; every stream is checked to play on that sink with the
#     file's level.
#
# Usage: bench/watch_streams.sh [PATH-TO-KELVARONCTL]
#        (default build/linux/kelvaronctl)
#        IDLE_SECONDS=60 TIMED=100 STREAMS=1000 ROUTED=100 \
#          bench/watch_streams.sh
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
CTL=$(realpath "${1:-$ROOT/build/linux/kelvaronctl}")
IDLE_SECONDS=${IDLE_SECONDS:-60}
TIMED=${TIMED:-100}
STREAMS=${STREAMS:-1000}
ROUTED=${ROUTED:-100}
# shellcheck source=watch_bench.sh
source "$ROOT/bench/watch_bench.sh"

watch_bench_start "$CTL" \
  '[Playback]\n[Recording]\n[Applications]\nBench Player\n20000\nRouted Player > Headphones\n20000\n'
wait_lines 1
measure_idle "$IDLE_SECONDS"

echo "== $STREAMS programs starting and ending"
subscribe_start
: > "$WORK/spawned.log"
rss_timed=
unset_levels=0
for ((i = 1; i <= STREAMS; i++)); do
  echo "$EPOCHREALTIME" >> "$WORK/spawned.log"
  pacat --raw --property=application.name="Bench Player" /dev/zero &
  PLAYER_PID=$!
  wait_lines $((i + 1))
  [ "$(stream_states "Bench Player")" = "20000 20000 no" ] ||
    unset_levels=$((unset_levels + 1))
  kill "$PLAYER_PID"
  wait "$PLAYER_PID" 2> /dev/null || true
  PLAYER_PID=
  if [ "$i" = "$TIMED" ]; then rss_timed=$(rss_kib); fi
done
rss_last=$(rss_kib)
subscribe_stop

# The k-th "new" event on a sink input, the k-th start and the k-th line
# after watch's first, for the first TIMED starts.
# (awk reads to the end: a reader that stops early fails the pipeline.)
first() { awk -v n="$TIMED" 'NR <= n { print $1 }'; }
grep "Event 'new' on sink-input" "$WORK/events.log" | first > "$WORK/new.txt"
first < "$WORK/spawned.log" > "$WORK/spawn.txt"
tail -n +2 "$OUT" | first > "$WORK/applied.txt"
# Milliseconds from each line of file A to the same line of file B.
spans() {
  paste "$1" "$2" | awk '{ printf "%.3f\n", ($2 - $1) * 1000 }'
}
echo "start to applied (the server's announcement to watch's line): $(spans "$WORK/new.txt" "$WORK/applied.txt" | percentiles) ($(wc -l < "$WORK/new.txt") starts)"
echo "the server's announcement (pacat started to its \"new\" event): $(spans "$WORK/spawn.txt" "$WORK/new.txt" | percentiles)"
echo "resident size: $rss_timed KiB after $TIMED streams, $rss_last KiB after $STREAMS"
applied=$(grep -c 'started playing: "Bench Player" 20000$' "$OUT" || true)
echo "starts applied: $applied of $STREAMS; streams found without the level: $unset_levels"

echo "== $ROUTED programs sent to another sink starting and ending"
add_device pulseaudio sink headphones Headphones
lines=$((STREAMS + 2))
wait_lines "$lines"
subscribe_start
: > "$WORK/routed_spawned.log"
unrouted=0
for ((i = 1; i <= ROUTED; i++)); do
  echo "$EPOCHREALTIME" >> "$WORK/routed_spawned.log"
  pacat --raw --property=application.name="Routed Player" /dev/zero &
  PLAYER_PID=$!
  wait_lines $((lines + i))
  [ "$(stream_sinks "Routed Player") $(stream_states "Routed Player")" = \
    "headphones 20000 20000 no" ] || unrouted=$((unrouted + 1))
  kill "$PLAYER_PID"
  wait "$PLAYER_PID" 2> /dev/null || true
  PLAYER_PID=
done
subscribe_stop
# For each stream, in the order they started: its "new" event and its
# first "change" event.
awk '$2 == "Event" && $5 == "sink-input" {
       if ($3 ~ /new/) { new[$6] = $1; order[++n] = $6 }
       else if ($3 ~ /change/ && ($6 in new) && !($6 in moved)) moved[$6] = $1
     }
     END { for (k = 1; k <= n; k++) print new[order[k]], moved[order[k]] }' \
  "$WORK/events.log" > "$WORK/routed_events.txt"
cut -d' ' -f1 "$WORK/routed_events.txt" > "$WORK/routed_new.txt"
cut -d' ' -f2 "$WORK/routed_events.txt" > "$WORK/routed_moved.txt"
tail -n "$ROUTED" "$OUT" | awk '{ print $1 }' > "$WORK/routed_applied.txt"
echo "start to moved (the server's announcement to the stream's first change): $(spans "$WORK/routed_new.txt" "$WORK/routed_moved.txt" | percentiles) ($(wc -l < "$WORK/routed_new.txt") starts)"
echo "start to moved and applied (to watch's line): $(spans "$WORK/routed_new.txt" "$WORK/routed_applied.txt" | percentiles)"
routed=$(grep -c 'started playing: "Routed Player > Headphones" 20000$' "$OUT" || true)
echo "routed starts applied: $routed of $ROUTED; streams found elsewhere or without the level: $unrouted"
