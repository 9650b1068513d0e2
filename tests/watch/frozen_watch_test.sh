#!/usr/bin/env bash
# `kelvaronctl watch` against a private sound server that stops answering
# (stopped with SIGSTOP, by its PID) while an arrival is being applied: the
# apply ends within one bound, however many requests it had left,
# with its notices; watch runs on, tries the apply again until the
# server answers, and once it does the arrival gets its entries, and the
# next arrival is applied. A second watch, sent SIGTERM while the server is
# frozen, ends within a second or two with status 0.
#
# An apply takes a few milliseconds, so the watches themselves are
# stopped as soon as one connects to apply the arrival (seen among the
# server's own events); then the server is frozen and the watches go on.
# PulseAudio and PipeWire run side by side, each with a server of its own,
# so the test lasts about one bound.
# Usage: frozen_watch_test.sh KELVARONCTL
set -euo pipefail

ctl=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../endpoints/private_server.sh
. "$here/../endpoints/private_server.sh"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The longest an apply may take once the server froze: the bound of
# one apply (10 s), with room for a busy machine.
LIMIT_MS=16000
# The longest SIGTERM may take to end watch, whatever it waits for.
STOP_LIMIT_MS=3000

now_ms() { echo $(($(date +%s%N) / 1000000)); }

# A stereo sink, made without waiting for it (the server may be frozen
# before a client's request is answered).
create_sink() {  # create_sink KIND NAME DESCRIPTION
  if [ "$1" = pulseaudio ]; then
    timeout 30 pactl load-module module-null-sink sink_name="$2" \
      "sink_properties=\"device.description='$3'\"" > /dev/null &
  else
    pw-cli create-node adapter "{ factory.name=support.null-audio-sink node.name=\"$2\" node.description=\"$3\" media.class=Audio/Sink object.linger=true audio.channels=2 audio.position=[FL FR] }" > /dev/null
  fi
}

# Runs in a subshell with a server of its own; its checks go to its log.
frozen_case() {
  local kind=$1 dir="$work/$1"
  mkdir -p "$dir"
  exec > "$dir/log" 2>&1
  private_server_env "$dir/server"
  # Not local: the EXIT trap runs after the function has returned.
  a_pid= b_pid= subscriber=
  cleanup() {
    for pid in $subscriber $a_pid $b_pid; do
      kill -CONT "$pid" 2> /dev/null || true
      kill "$pid" 2> /dev/null || true
    done
    private_server_stop
  }
  trap cleanup EXIT
  # shellcheck source=../checks.sh
  source "$here/../checks.sh"
  private_server_start "$kind"
  add_device "$kind" sink marker Marker

  # 31 entries for the sink of one try, "Slow N": volume and mute alternate.
  local file=$dir/sndvol.txt
  write_file() {  # write_file NAME
    {
      echo "[Playback]"
      for ((i = 0; i < 31; i++)); do
        echo "$1"
        if ((i % 2)); then echo "$((i * 1000))"; else echo "$((i * 1000)),M"; fi
      done
      printf 'After\n23456\n'
    } > "$file"
  }
  write_file "Slow 1"

  # Waits until FILE has N lines, or LIMIT_MS have passed since SINCE.
  lines_by() {  # lines_by FILE N SINCE
    until [ "$(wc -l < "$1")" -ge "$2" ]; do
      [ "$(($(now_ms) - $3))" -lt "$LIMIT_MS" ] || return 1
      sleep 0.05
    done
  }
  start_watch() {  # start_watch NAME: NAME_pid, its output in NAME.out
    "$ctl" watch "$file" > "$dir/$1.out" 2> "$dir/$1.err" &
    eval "$1_pid=$!"
    lines_by "$dir/$1.out" 1 "$(now_ms)"
  }
  # The first channel's volume of a sink, as the server holds it.
  volume() { pactl get-sink-volume "$1" | awk 'NR == 1 { print $3 }'; }
  start_watch a

  local try applied event volume frozen b_status a_line b_line a_in_time
  for try in $(seq 20); do
    # watch applies an arrival from the file as last read whole: the file of
    # this try is read (once still) before its sink is made, and before the
    # server's events are watched, since its reading connects too.
    if [ "$try" -gt 1 ]; then
      applied=$(wc -l < "$dir/a.out")
      write_file "Slow $try"
      check "try $try: the first watch read the file of this try" \
        lines_by "$dir/a.out" $((applied + 1)) "$(now_ms)"
    fi
    start_watch b
    applied=$(wc -l < "$dir/a.out")
    # The server's events, from before the sink is made: stop both watches
    # when one connects to apply its entries.
    rm -f "$dir/events"
    mkfifo "$dir/events"
    stdbuf -oL pactl subscribe > "$dir/events" &
    subscriber=$!
    exec 3< "$dir/events"
    # The subscription stands once an event comes.
    until read -r -t 0.2 -u 3 event; do pactl set-sink-mute marker toggle; done
    create_sink "$kind" "slow$try" "Slow $try"
    while read -r -t 20 -u 3 event; do
      case $event in
        *"'new' on sink #"*) break ;;
      esac
    done
    while read -r -t 20 -u 3 event; do
      case $event in
        *"'new' on client #"*)
          kill -STOP "$a_pid" "$b_pid"
          break
          ;;
      esac
    done
    exec 3<&-
    kill "$subscriber" 2> /dev/null || true
    wait "$subscriber" 2> /dev/null || true
    subscriber=
    # The server is frozen while both watches wait, connecting to apply the
    # arrival: a run writes each device once at its end, so the few
    # requests of its writes leave too small a window to freeze it in.
    volume=$(volume "slow$try")
    kill -STOP "$PRIVATE_SERVER_PID"
    frozen=$(now_ms)
    kill -CONT "$a_pid" "$b_pid"
    kill -TERM "$b_pid"
    echo "try $try: frozen at volume $volume"

    while kill -0 "$b_pid" 2> /dev/null &&
      [ "$(($(now_ms) - frozen))" -lt "$LIMIT_MS" ]; do
      sleep 0.05
    done
    b_ms=$(($(now_ms) - frozen))
    b_status=0
    if kill -0 "$b_pid" 2> /dev/null; then
      b_status="still running after $LIMIT_MS ms"
      kill -KILL "$b_pid"
    fi
    wait "$b_pid" || [ "$b_status" != 0 ] || b_status=$?
    b_pid=
    echo "try $try: SIGTERM ended the second watch $b_ms ms after the freeze"
    # Judged below, once it is known whether the freeze caught an apply
    # (the server may freeze before the first watch hears of the sink).
    a_in_time=yes
    lines_by "$dir/a.out" $((applied + 1)) "$frozen" || a_in_time=no
    echo "try $try: $(($(now_ms) - frozen)) ms after the freeze"
    kill -CONT "$PRIVATE_SERVER_PID"
    expect "try $try: SIGTERM while the server is frozen ends watch with 0" \
      "$b_status" 0
    # It leaves the apply under way, whose wait has up to 10 s to go.
    check "try $try: SIGTERM ends it within a second or two ($b_ms ms)" \
      test "$b_ms" -lt "$STOP_LIMIT_MS"
    a_line=$(sed -n "$((applied + 1))p" "$dir/a.out")
    b_line=$(sed -n 2p "$dir/b.out")
    echo "watch: $a_line"
    echo "watch sent SIGTERM: $b_line"
    # The first watch was waiting for the server when it froze: its line
    # tells the notice of the write that waited.
    case $a_line in
      *"Slow $try\" arrived"*"[Kelvaron: "*)
        expect "try $try: the apply under way ends within the bound" \
          "$a_in_time" yes
        break
        ;;
    esac
    echo "try $try: the server froze after the apply had ended"
    [ "$try" -lt 20 ] ||
      check "the server froze while an apply was under way" false
  done

  check "the line of the apply under way says it is tried again" \
    grep -q 'the sound server did not answer, trying again$' <<< "$a_line"
  local thawed
  thawed=$(now_ms)
  until grep -q " Playback \"Slow $try\" arrived, tried again: " "$dir/a.out"; do
    [ "$(($(now_ms) - thawed))" -lt "$LIMIT_MS" ] || break
    sleep 0.05
  done
  check "after the thaw, the arrival is tried again and applied" \
    grep -q " Playback \"Slow $try\" arrived, tried again: .*\"Slow $try\" 30000,M\$" \
    "$dir/a.out"
  # The server's volume for level 30000: round(30000 * 65536 / 65535).
  expect "the arrival has its last entry's level" "$(volume "slow$try")" 30000
  applied=$(wc -l < "$dir/a.out")
  add_device "$kind" sink after After
  check "after the thaw, the next arrival is applied" \
    lines_by "$dir/a.out" $((applied + 1)) "$(now_ms)"
  check "with its entry" grep -q ' Playback "After" arrived: "After" 23456$' \
    <(tail -n 1 "$dir/a.out")
  check "and watch still runs" kill -0 "$a_pid"
  check "nothing was written to stderr" test ! -s "$dir/a.err"
  local status=0
  checks_done "frozen_watch_test ($kind)" || status=$?
  cleanup
  return "$status"
}

pids=()
for kind in pulseaudio pipewire; do
  frozen_case "$kind" &
  pids+=("$!")
done
status=0
for pid in "${pids[@]}"; do wait "$pid" || status=1; done
cat "$work/pulseaudio/log" "$work/pipewire/log"
exit "$status"
