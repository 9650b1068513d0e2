#!/usr/bin/env bash
# How often a program sent to a device stays there when the file changes
# the default in the same run, and the user changes it again after: on a
# private server (PipeWire with its session manager by default), a fresh
# stream of a program named anew each round ("Teams N") plays on the
# headset because the headset is the default; a run of a file that makes
# Speakers the default and sends the program to the headset follows; then
# the default goes to the headset and back to Speakers. A round counts as held when it is on the headset a second
# after the run and a second after the later change. Several programs
# (kelvaron builds, say before and after a change) take their rounds in
# turn, so that the machine's load falls on each alike.
# Usage: route_hold_bench.sh [-s pulseaudio|pipewire] [-n ROUNDS] KELVARON...
set -euo pipefail
KIND=pipewire ROUNDS=20
while getopts s:n: option; do
  case $option in
    s) KIND=$OPTARG ;;
    n) ROUNDS=$OPTARG ;;
    *) exit 2 ;;
  esac
done
shift $((OPTIND - 1))
[ $# -ge 1 ] || {
  echo "usage: $0 [-s pulseaudio|pipewire] [-n ROUNDS] KELVARON..." >&2
  exit 2
}
programs=()
for program in "$@"; do programs+=("$(realpath "$program")"); done
# shellcheck source=../tests/endpoints/private_server.sh
source "$(dirname "$0")/../tests/endpoints/private_server.sh"

WORK=$(mktemp -d /tmp/kelvaron-bench-XXXXXX)
trap 'private_server_stop; rm -rf "$WORK"' EXIT
private_server_env "$WORK/server"
private_server_start "$KIND"
add_device "$KIND" sink spk Speakers
add_device "$KIND" sink headset Headset

# Whether PROGRAM's streams stay on SINK for a second (bounded: 3 s).
holds_on() {  # holds_on PROGRAM SINK
  local held=0
  for _ in $(seq 30); do
    if [ "$(stream_sinks "$1")" = "$2" ]; then
      held=$((held + 1))
      [ "$held" -ge 10 ] && return 0
    else
      held=0
    fi
    sleep 0.1
  done
  return 1
}

declare -A after_run after_change
for program in "${programs[@]}"; do
  after_run[$program]=0
  after_change[$program]=0
done
for ((round = 1; round <= ROUNDS; round++)); do
  for program in "${programs[@]}"; do
    # A name of its own each time: the session manager keeps the device of
    # a program moved before for its next streams.
    name="Teams $round $RANDOM"
    printf '%s\n' "[Playback]" "Speakers" "20000,S" "[Recording]" \
      "[Applications]" "$name > Headset" "30000" > "$WORK/pin.txt"
    pactl set-default-sink headset
    add_stream "$name"
    holds_on "$name" headset || true
    "$program" "$WORK/pin.txt"
    if holds_on "$name" headset; then
      after_run[$program]=$((after_run[$program] + 1))
    fi
    pactl set-default-sink headset
    pactl set-default-sink spk
    if holds_on "$name" headset; then
      after_change[$program]=$((after_change[$program] + 1))
    fi
    end_stream "$STREAM_PID"
  done
done
for program in "${programs[@]}"; do
  echo "$KIND, $program: on the headset after the run in ${after_run[$program]} of $ROUNDS rounds, after the later change of the default in ${after_change[$program]} of $ROUNDS"
done
