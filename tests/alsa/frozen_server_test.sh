#!/usr/bin/env bash
# The built program against a private PulseAudio server that stops answering
# (stopped with SIGSTOP, by its PID): a run must never wait for ever. It ends
# within the bound of one operation with that operation's notice and exit
# status 1, whether the server froze before the run or part-way through it.
# The two cases run side by side, each with a server of its own, so the test
# lasts about one bound.
# Usage: frozen_server_test.sh PATH-TO-KELVARON
set -euo pipefail
# The ALSA mixer, reaching the server through ALSA's pulse plugin (the
# server's own devices are tested in tests/endpoints/).
export KELVARON_MIXER=alsa

KELVARON=$(realpath "$1")
HERE=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=private_pulse.sh
source "$HERE/private_pulse.sh"

WORK=$(mktemp -d /tmp/kelvaron-frozen-XXXXXX)
trap 'rm -rf "$WORK"' EXIT

# The longest a frozen run may take: the bound of one operation (10 s) and
# the program's start, with room for a busy machine.
LIMIT_MS=20000

now_ms() { echo $(($(date +%s%N) / 1000000)); }

# Runs in a subshell with a server of its own; writes "what|got|expected"
# lines to $WORK/$1.results.
frozen_case() {
  local name=$1 when=$2 dir="$WORK/$1"
  mkdir -p "$dir"
  private_pulse_env "$dir/pulse"
  private_pulse_start
  trap 'kill -CONT "$PRIVATE_PULSE_PID" 2> /dev/null || true; private_pulse_stop' EXIT
  local results="$WORK/$name.results"

  # 64 entries, each a change: volume and mute alternate on both lines.
  {
    echo "[Playback]"
    for ((i = 0; i < 32; i++)); do
      echo "Master"
      if ((i % 2)); then echo "$((i * 1000)),M"; else echo "$((i * 1000))"; fi
    done
    echo "[Recording]"
    for ((i = 0; i < 32; i++)); do
      echo "Capture"
      if ((i % 2)); then echo "$((i * 1000)),M"; else echo "$((i * 1000))"; fi
    done
  } > "$dir/settings.txt"

  # What a whole run leaves on the server, from one that it lets finish.
  state() {
    pactl get-sink-volume @DEFAULT_SINK@ | head -n 1
    pactl get-sink-mute @DEFAULT_SINK@
    pactl get-source-volume @DEFAULT_SOURCE@ | head -n 1
    pactl get-source-mute @DEFAULT_SOURCE@
  }
  reset() {
    pactl set-sink-volume @DEFAULT_SINK@ 65536
    pactl set-sink-mute @DEFAULT_SINK@ 0
    pactl set-source-volume @DEFAULT_SOURCE@ 65536
    pactl set-source-mute @DEFAULT_SOURCE@ 0
  }
  reset
  "$KELVARON" "$dir/settings.txt" > /dev/null 2>&1 || true
  local whole_run
  whole_run=$(state)

  local start pid status took tries=0
  while :; do
    status=0
    reset
    start=$(now_ms)
    [ "$when" = before ] && kill -STOP "$PRIVATE_PULSE_PID"
    "$KELVARON" "$dir/settings.txt" > "$dir/out" 2> "$dir/err" &
    pid=$!
    if [ "$when" = partway ]; then
      # Freeze the server once the run has written to it.
      until [ "$(pactl get-sink-volume @DEFAULT_SINK@ | grep -o '^Volume: [^/]*')" != "Volume: front-left: 65536 " ] ||
        ! kill -0 "$pid" 2> /dev/null; do
        :
      done
      kill -STOP "$PRIVATE_PULSE_PID"
    fi
    wait "$pid" || status=$?
    took=$(($(now_ms) - start))
    kill -CONT "$PRIVATE_PULSE_PID"
    # A run that ended well and left what a whole run leaves had sent its
    # last write before the server froze (a busy machine is slow to see the
    # first one): it was not caught part-way. Try again.
    if [ "$when" = before ] || [ "$status" -ne 0 ] ||
      [ "$(state)" != "$whole_run" ]; then
      break
    fi
    tries=$((tries + 1))
    if [ "$tries" -ge 5 ]; then
      echo "run never caught part-way|finished|part-way" >> "$results"
      return
    fi
  done
  echo "$took" > "$WORK/$name.ms"
  local expected_notice
  if [ "$when" = before ]; then
    expected_notice="Kelvaron: mixerGetNumDevs error"
  else
    expected_notice="Kelvaron: mixerSetControlDetails error"
  fi
  {
    echo "notice|$(cat "$dir/err")|$expected_notice"
    echo "exit status|$status|1"
    echo "no output|$(cat "$dir/out")|"
    echo "ends within ${LIMIT_MS} ms|$([ "$took" -lt "$LIMIT_MS" ] && echo yes || echo "no, $took ms")|yes"
    # The server answers again once it is continued.
    echo "server answers after|$(pactl info > /dev/null 2>&1 && echo yes || echo no)|yes"
  } >> "$results"
}

(frozen_case before before) &
before=$!
(frozen_case partway partway) &
partway=$!
wait "$before" "$partway" || true

# shellcheck source=../checks.sh
source "$HERE/../checks.sh"
for name in before partway; do
  echo "== server frozen $name the run ($(cat "$WORK/$name.ms" 2> /dev/null || echo '?') ms)"
  if [ ! -s "$WORK/$name.results" ]; then
    echo "FAIL: no results"
    FAILED=$((FAILED + 1))
    continue
  fi
  while IFS='|' read -r what got expected; do
    expect "$what" "$got" "$expected"
  done < "$WORK/$name.results"
done

checks_done frozen_server_test
