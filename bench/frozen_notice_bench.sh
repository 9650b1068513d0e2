#!/usr/bin/env bash
# What a desktop notification service that does not answer adds to
# kelvaronctl watch's applies: watch runs over a file whose twenty entries
# each fail on a device of their own (a level past the scale), and twenty
# such devices arrive on a private PulseAudio server, one after the other;
# the time from the first arrival to the twentieth apply's line is taken
# with the test's notification service answering, then stopped (SIGSTOP).
# Several kelvaronctl builds take their turns alike, round after round.
# Usage: frozen_notice_bench.sh FAKE_NOTIFICATION_SERVICE [-n ROUNDS]
#          KELVARONCTL...
set -euo pipefail
service=$(realpath "$1")
shift
ROUNDS=1
if [ "${1:-}" = -n ]; then
  ROUNDS=$2
  shift 2
fi
programs=()
for program in "$@"; do programs+=("$(realpath "$program")"); done
# shellcheck source=../tests/endpoints/private_server.sh
source "$(dirname "$0")/../tests/endpoints/private_server.sh"

WORK=$(mktemp -d /tmp/kelvaron-bench-XXXXXX)
bus_pid= service_pid= watch_pid=
cleanup() {
  end_processes $watch_pid $service_pid $bus_pid
  private_server_stop
  rm -rf "$WORK"
}
trap cleanup EXIT
private_server_env "$WORK/server"
dbus-daemon --session --nofork --address="$DBUS_SESSION_BUS_ADDRESS" \
  > /dev/null 2>&1 &
bus_pid=$!
# Waits until COMMAND succeeds, asking every 50 ms, for at most 60 s.
within_a_minute() {
  local tries=0
  until "$@"; do
    tries=$((tries + 1))
    [ "$tries" -lt 1200 ] || { echo "not within a minute: $*" >&2; exit 1; }
    sleep 0.05
  done
}
within_a_minute test -S "$PRIVATE_SERVER_DIR/run/bus"
"$service" "$WORK/notifications" 2> /dev/null &
service_pid=$!
within_a_minute test -e "$WORK/notifications"
private_server_start pulseaudio
{
  echo "[Playback]"
  for i in $(seq 20); do printf 'Slow %s\n70000\n' "$i"; done
} > "$WORK/sndvol.txt"

now_ms() { echo $((${EPOCHREALTIME/[.,]/} / 1000)); }

# The milliseconds from the first arrival to the twentieth apply's line.
twenty_applies() {  # twenty_applies KELVARONCTL
  local out=$WORK/watch.out start i
  "$1" watch "$WORK/sndvol.txt" > "$out" 2>&1 &
  watch_pid=$!
  within_a_minute grep -q "nothing to apply" "$out"
  start=$(now_ms)
  for i in $(seq 20); do
    pactl load-module module-null-sink sink_name="slow$i" \
      "sink_properties=\"device.description='Slow $i'\"" > /dev/null
  done
  lines_of_twenty() { [ "$(wc -l < "$out")" -ge 21 ]; }
  within_a_minute lines_of_twenty
  echo $(($(now_ms) - start))
  kill "$watch_pid"
  wait "$watch_pid" || true
  watch_pid=
  for i in $(seq 20); do
    pactl unload-module "$(pactl list short modules |
      awk -v s="sink_name=slow$i" '$3 == s { print $1 }')"
  done
}

for ((round = 1; round <= ROUNDS; round++)); do
  for program in "${programs[@]}"; do
    answering=$(twenty_applies "$program")
    kill -STOP "$service_pid"
    frozen=$(twenty_applies "$program")
    kill -CONT "$service_pid"
    echo "$program: 20 failing applies in $answering ms with the service answering, $frozen ms with it frozen: $(((frozen - answering) / 20)) ms more an apply"
  done
done
