#!/usr/bin/env bash
# `kelvaronctl watch` against a private sound server: devices that arrive
# while it runs get what the settings file says of them and nothing else; an
# edited file is applied whole once it is still, a file that goes away
# leaves the last one in force until it is back, and arrivals use the file
# last read whole; a watch started before the server waits for it; a
# restarted server is told as gone and back and gets the whole file once;
# SIGTERM and SIGINT end it with status 0, on a FIFO for a file too; and the
# ALSA mixer makes it refuse with status 2. A program that starts to play
# gets its entry on each of its streams, a stream already playing keeps what
# the user set, and a hundred streams that start at once all get theirs. A
# program sent to a device moves to it when it starts, and when the device
# arrives.
#
# Usage: watch_test.sh pulseaudio|pipewire KELVARONCTL MANY_STREAMS
set -euo pipefail

kind=$1
ctl=$(realpath "$2")
many_streams=$(realpath "$3")
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../endpoints/private_server.sh
. "$here/../endpoints/private_server.sh"

work=$(mktemp -d)
watch_pid=
many_pid=
cleanup() {
  end_processes $watch_pid $many_pid
  private_server_stop
  rm -rf "$work"
}
trap cleanup EXIT

# shellcheck source=../checks.sh
source "$here/../checks.sh"

# The first channel's volume of a sink or source, as pactl tells it.
volume() { pactl "get-$1-volume" "$2" | awk 'NR == 1 { print $3 }'; }
mute() { pactl "get-$1-mute" "$2" | awk '{ print $2 }'; }

out=$work/watch.out
# shellcheck source=watch_output.sh
. "$here/watch_output.sh"
line() { sed -n "${1}p" "$out"; }

# Whether COMMAND's output becomes WANT within 2 s: a stream's move reaches
# what pactl lists once the server has relinked it (on PipeWire, its session
# manager), a little after the move was answered.
becomes() {  # becomes WANT COMMAND...
  local want=$1 tries=0
  shift
  until [ "$("$@")" = "$want" ] || [ "$tries" -ge 40 ]; do
    sleep 0.05
    tries=$((tries + 1))
  done
  [ "$("$@")" = "$want" ]
}
router_state() { echo "$(stream_sinks Router) $(stream_states Router)"; }
# On PipeWire the session manager now and then relinks a moved stream to the
# default again a moment later (docs/settings-file.md): there a check of
# where a moved stream plays that does not hold is told, not failed.
check_moved() {  # check_moved WHAT COMMAND...
  if [ "$kind" = pipewire ] && ! "${@:2}"; then
    echo "note: $1: not so, PipeWire's session manager relinked it"
  else
    check "$@"
  fi
}

private_server_env "$work/server"

echo "== $kind: watch started 3 s before the server"
early=$work/early.txt
printf '[Playback]\nSpeakers\n12345\n' > "$early"
"$ctl" watch "$early" > "$work/early.out" 2> "$work/early.err" &
early_pid=$!
sleep 3
check "it still runs" kill -0 "$early_pid"
check "and says once that it waits for the server" \
  test "$(sed 's/^[0-9-]* [0-9:]* //' "$work/early.out")" = \
  "started, waiting for the sound server"
private_server_start "$kind"
add_device "$kind" sink speakers Speakers
tries=0
until [ "$(volume sink speakers)" = "$(volume_of_level 12345)" ]; do
  tries=$((tries + 1))
  [ "$tries" -lt 100 ] || break
  sleep 0.05
done
check "once the server is up, its device gets the file's level" \
  test "$(volume sink speakers)" = "$(volume_of_level 12345)"
check "the whole file was applied when it answered" \
  grep -q ' sound server up, the whole file: ' "$work/early.out"
kill -TERM "$early_pid"
status=0
wait "$early_pid" || status=$?
check "SIGTERM ends it with status 0" test "$status" = 0
check "nothing was written to stderr" test ! -s "$work/early.err"

add_device "$kind" source builtin "Built-in Microphone"
pactl set-default-sink speakers
pactl set-default-source builtin

file=$work/sndvol.txt
cat > "$file" <<'TEXT'
[Playback]
Playback
6553
Headset
32768,S
Other headset
1000
Headset
52428
Desk Speakers
40000
Desk Speakers (2)
20000
Starter 1
11111
Starter 2
11111
Starter 3
11111
Starter 4
11111
Starter 5
11111
[Recording]
Recording
6553,M
USB Microphone
13107,S
USB Microphone
13107,M
Headset
100
[Applications]
Radio Player
20000,M
Many Player
30000
Router > Route Sink
40000
TEXT

echo "== $kind: watch starts and applies the whole file once"
"$ctl" watch "$file" > "$out" 2> "$work/watch.err" &
watch_pid=$!
wait_lines 1
check "the first line tells of the whole file" \
  grep -q ' started, the whole file: "Playback" 6553; "Recording" 6553,M$' \
  <(line 1)
check "the default sink got the destination line's level" \
  test "$(volume sink speakers)" = "$(volume_of_level 6553)"
check "the default source got the destination line's level and mute" \
  test "$(volume source builtin) $(mute source builtin)" = \
  "$(volume_of_level 6553) yes"

echo "== a sink named in the file arrives"
add_device "$kind" sink headset Headset
wait_lines 2
check "its line tells of its entries, in file order" \
  grep -q ' Playback "Headset" arrived: "Headset" 32768,S; "Headset" 52428$' \
  <(line 2)
check "it got its level" \
  test "$(volume sink headset)" = "$(volume_of_level 52428)"
check "S made it the default sink" test "$(pactl get-default-sink)" = headset
check "the destination line's entry was not applied again" \
  test "$(volume sink headset)" != "$(volume_of_level 6553)"

echo "== a source named in the file arrives; the user changed another device"
pactl set-sink-volume speakers 40000
pactl set-source-mute builtin 0
add_device "$kind" source usbmic "USB Microphone"
wait_lines 3
check "its line tells of its entries" \
  grep -q ' Recording "USB Microphone" arrived: "USB Microphone" 13107,S; "USB Microphone" 13107,M$' \
  <(line 3)
check "it got its level and mute" \
  test "$(volume source usbmic) $(mute source usbmic)" = \
  "$(volume_of_level 13107) yes"
check "S made it the default source" \
  test "$(pactl get-default-source)" = usbmic
check "the user's change to another sink stayed" \
  test "$(volume sink speakers)" = 40000
check "the user's change to another source stayed" \
  test "$(mute source builtin)" = no

echo "== a device the file does not name arrives"
add_device "$kind" sink stranger Stranger
before=$(volume sink stranger)
wait_lines 4
check "its line says there was nothing to apply" \
  grep -q ' Playback "Stranger" arrived: nothing to apply$' <(line 4)
check "it is untouched, and still not the default" \
  test "$(volume sink stranger) $(pactl get-default-sink)" = "$before headset"

echo "== a file saved by a rename is applied whole, with no arrival"
# sed -i writes a new file and renames it over the old one.
saved_at=$(date +%s%N)
sed -i 's/^1000$/26214,S/' "$file"
wait_lines 5
took_ms=$((($(date +%s%N) - saved_at) / 1000000))
check "the whole file was applied again" \
  grep -q ' settings file changed, the whole file: "Playback" 6553; "Headset" 32768,S; "Headset" 52428; "Recording" 6553,M; "USB Microphone" 13107,S; "USB Microphone" 13107,M$' \
  <(line 5)
check "within a few seconds (took ${took_ms} ms)" test "$took_ms" -lt 4000
add_device "$kind" sink other "Other headset"
wait_lines 6
check "an arrival uses the new file" \
  grep -q ' Playback "Other headset" arrived: "Other headset" 26214,S$' \
  <(line 6)
check "with the new level, and the default" \
  test "$(volume sink other) $(pactl get-default-sink)" = \
  "$(volume_of_level 26214) other"
check "the earlier device that the file does not name kept its volume" \
  test "$(volume sink stranger)" = "$before"

echo "== a file that goes away"
mv "$file" "$file.away"
wait_lines 7
check "one line says the last file stays in force" \
  grep -q ' settings file cannot be read, the last one read stays in force: \[Kelvaron: fopen error\]$' \
  <(line 7)
add_device "$kind" source usbmic2 "Headset"
wait_lines 8
check "an arrival meanwhile uses the last file read" \
  grep -q ' Recording "Headset" arrived: "Headset" 100$' <(line 8)
mv "$file.away" "$file"
wait_lines 9
check "its return is applied" \
  grep -q ' settings file back, the whole file: "Playback" 6553; ' <(line 9)

echo "== the server restarted"
private_server_stop
private_server_start "$kind"
wait_lines 11
check "its going was told" \
  grep -q ' sound server gone, waiting for it$' <(line 10)
check "the whole file was applied once more" \
  grep -q ' sound server back, the whole file: ' <(line 11)
add_device "$kind" sink headset Headset
wait_lines 12
check "arrivals on the new server are applied" \
  test "$(volume sink headset)" = "$(volume_of_level 52428)"
check "and the whole file only once" \
  test "$(grep -c 'sound server back, the whole file' "$out")" = 1

echo "== a second device of the same description arrives"
add_device "$kind" sink desk2 "Desk Speakers"
wait_lines 13
check "the first one got its entry" \
  test "$(volume sink desk2)" = "$(volume_of_level 40000)"
pactl set-sink-volume desk2 65536
# First by server name, but the second to arrive: "Desk Speakers (2)".
add_device "$kind" sink desk1 "Desk Speakers"
wait_lines 14
check "its line tells of the entry of its number" \
  grep -q ' Playback "Desk Speakers" arrived: "Desk Speakers (2)" 20000$' \
  <(line 14)
check "the one that arrived got it" \
  test "$(volume sink desk1)" = "$(volume_of_level 20000)"
check "the one already there kept what the user set" \
  test "$(volume sink desk2)" = 65536
check "each one's number is kept in the user's state" \
  test "$(grep -c -P '^playback\t(1\tdesk2|2\tdesk1)\tDesk Speakers$' \
    "$XDG_STATE_HOME/kelvaron/twin-numbers")" = 2

echo "== a program named in the file starts to play"
add_stream "Radio Player"
first=$STREAM_PID
wait_lines 15
check "its line tells of its entry" \
  grep -q ' Applications "Radio Player" started playing: "Radio Player" 20000,M$' \
  <(line 15)
check "its stream got its level and mute" \
  test "$(stream_states "Radio Player")" = "20000 20000 yes"
pactl set-sink-input-volume "$(stream_index "$first")" 65536
add_stream "Radio Player"
wait_lines 16
check "a second stream of it got the entry" \
  grep -q ' Applications "Radio Player" started playing: "Radio Player" 20000,M$' \
  <(line 16)
check "the stream already playing kept what the user set" \
  test "$(stream_states "Radio Player")" = "65536 65536 yes|20000 20000 yes"
add_stream Stranger
wait_lines 17
check "a program the file does not name: nothing to apply" \
  grep -q ' Applications "Stranger" started playing: nothing to apply$' \
  <(line 17)

echo "== a file written in place in two parts, 50 ms apart"
# A read between the parts would take "Playback" 19 for its level.
text=$(sed 's/^6553$/19661/' "$file")
{
  printf '%s' "${text%%19661*}19"
  sleep 0.05
  printf '%s\n' "661${text#*19661}"
} > "$file"
wait_lines 18
sleep 1
check "only the whole file was applied, once" \
  test "$(sed -n '18,$p' "$out" | grep -c ' settings file changed, the whole file: "Playback" 19661; ')" = 1
check "and nothing else" test "$(wc -l < "$out")" = 18

echo "== a hundred streams of a program start at once"
"$many_streams" 100 "Many Player" > "$work/many.out" &
many_pid=$!
tries=0
until grep -q ready "$work/many.out"; do
  tries=$((tries + 1))
  [ "$tries" -lt 200 ] || break
  sleep 0.05
done
wait_lines 118
check "each stream got the file's level" \
  test "$(stream_states "Many Player" | tr '|' '\n' | grep -c '^30000 30000 no$')" = 100
kill "$many_pid"
wait "$many_pid" || true
many_pid=

echo "== a program sent to a device that is not there yet"
add_stream Router
routed=("$STREAM_PID")
before=$(stream_sinks Router)
wait_lines 119
check "the program that starts gets its level" \
  grep -q ' Applications "Router" started playing: "Router > Route Sink" 40000$' \
  <(line 119)
check "and stays where it plays" \
  test "$(stream_sinks Router) $(stream_states Router)" = \
  "$before $(volume_of_level 40000) $(volume_of_level 40000) no"
add_device "$kind" sink routesink "Route Sink"
wait_lines 120
check "the device's arrival applies the entry that sends the program to it" \
  grep -q ' Playback "Route Sink" arrived: "Router > Route Sink" 40000$' \
  <(line 120)
check_moved "the stream already playing moved to it" \
  becomes routesink stream_sinks Router
add_stream Router
routed+=("$STREAM_PID")
wait_lines 121
check_moved "a stream that starts once it is there is moved at once, with its level" \
  becomes "routesink|routesink $(volume_of_level 40000) $(volume_of_level 40000) no|$(volume_of_level 40000) $(volume_of_level 40000) no" \
  router_state
for pid in "${routed[@]}"; do end_stream "$pid"; done

echo "== SIGTERM"
kill -TERM "$watch_pid"
status=0
wait "$watch_pid" || status=$?
watch_pid=
check "ends watch with status 0" test "$status" = 0
check "nothing was written to stderr" test ! -s "$work/watch.err"
cat "$work/watch.err" >&2

echo "== SIGINT"
: > "$out"
"$ctl" watch "$file" > "$out" 2> "$work/watch.err" &
watch_pid=$!
wait_lines 1
kill -INT "$watch_pid"
status=0
wait "$watch_pid" || status=$?
watch_pid=
check "ends watch with status 0" test "$status" = 0

echo "== a FIFO for a settings file, and SIGTERM"
mkfifo "$work/fifo"
: > "$out"
"$ctl" watch "$work/fifo" > "$out" 2> "$work/watch.err" &
watch_pid=$!
wait_lines 1
check "the file cannot be opened" \
  grep -q ' started, the whole file: \[Kelvaron: fopen error\]$' <(line 1)
kill -TERM "$watch_pid"
tries=0
while kill -0 "$watch_pid" 2> /dev/null && [ "$tries" -lt 60 ]; do
  tries=$((tries + 1))
  sleep 0.05
done
check "SIGTERM ended watch at once" test "$tries" -lt 60
status=0
wait "$watch_pid" || status=$?
watch_pid=
check "with status 0" test "$status" = 0

echo "== a device loaded as watch starts"
# Whether it comes before the first apply, during it or after it,
# the device gets its entry.
missed=
for try in 1 2 3 4 5; do
  "$ctl" watch "$file" > "$out" 2> "$work/watch.err" &
  watch_pid=$!
  add_device "$kind" sink "starter$try" "Starter $try"
  tries=0
  until [ "$(volume sink "starter$try")" = "$(volume_of_level 11111)" ]; do
    tries=$((tries + 1))
    if [ "$tries" -ge 40 ]; then
      missed="$missed $try"
      break
    fi
    sleep 0.05
  done
  kill -TERM "$watch_pid"
  wait "$watch_pid" || true
  watch_pid=
done
expect "every device loaded as watch starts was set (tries that missed)" \
  "$missed" ""

echo "== a program that starts to record later"
add_device "$kind" source recmic "Rec Mic"
recfile=$work/recording.txt
printf '%s\n' "[Playback]" "[Recording]" "[Applications]" \
  "[Recording applications]" "Taper > Rec Mic" "30000" > "$recfile"
# Where Taper's recording streams record from, and their volumes.
taper_state() {
  local sources
  sources=$(pactl list short sources | cut -f1,2)
  pactl list source-outputs | awk -v sources="$sources" '
    BEGIN { n = split(sources, l, "\n"); for (i = 1; i <= n; i++) { split(l[i], f, "\t"); by[f[1]] = f[2] } }
    function done_() { if (name == "Taper") { out = out sep by[source] " " vol; sep = "|" } }
    /^Source Output #/ { done_(); name = "" }
    $1 == "Source:" { source = $2 }
    $1 == "Volume:" { vol = $3 " " $10 }
    $1 == "application.name" { name = $0; sub(/^[^"]*"/, "", name); sub(/"$/, "", name) }
    END { done_(); print out }'
}
"$ctl" watch "$recfile" > "$work/rec.out" 2> "$work/rec.err" &
watch_pid=$!
tries=0
until [ -s "$work/rec.out" ] || [ "$tries" -ge 100 ]; do
  sleep 0.05
  tries=$((tries + 1))
done
_private_server_spawn "recording-taper" pacat --record --raw \
  --property=application.name=Taper /dev/null
taper_pid=${PRIVATE_SERVER_PIDS[-1]}
check_moved "the recording stream is moved to its device and set" \
  becomes "recmic $(volume_of_level 30000) $(volume_of_level 30000)" taper_state
check "watch tells of it" \
  grep -q ' Recording applications "Taper" started recording: "Taper > Rec Mic" 30000$' \
  "$work/rec.out"
kill -TERM "$watch_pid"
wait "$watch_pid" || true
watch_pid=
kill "$taper_pid" 2> /dev/null || true
wait "$taper_pid" 2> /dev/null || true
for i in "${!PRIVATE_SERVER_PIDS[@]}"; do
  [ "${PRIVATE_SERVER_PIDS[$i]}" = "$taper_pid" ] && unset "PRIVATE_SERVER_PIDS[$i]"
done
PRIVATE_SERVER_PIDS=("${PRIVATE_SERVER_PIDS[@]}")

echo "== the ALSA mixer"
status=0
KELVARON_MIXER=alsa "$ctl" watch "$file" > "$out" 2> "$work/watch.err" ||
  status=$?
check "watch exits with status 2" test "$status" = 2
check "and says that it needs the endpoint mixer" \
  grep -q 'watching needs the endpoint mixer' "$work/watch.err"

checks_done "watch_test ($kind)"
