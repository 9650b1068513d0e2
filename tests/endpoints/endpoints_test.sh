#!/usr/bin/env bash
# Both programs on the endpoint mixer against a private sound server, as a
# desktop user runs them: PulseAudio itself, or PipeWire with WirePlumber
# and pipewire-pulse. What a run did is read back with pactl. The ALSA mixer
# is run through the same server as well: through PulseAudio's ALSA plugin,
# or PipeWire's own (taken out of Debian's pipewire-alsa package into a
# temporary folder, since that package cannot be installed beside
# PulseAudio).
# The programs playing sound are streams of pacat, some of one program, some
# of another, and the server's tests of streams (PATH-TO-STREAMS-TESTS) run
# against the same server.
# Usage: endpoints_test.sh pulseaudio|pipewire PATH-TO-KELVARON
#          [PATH-TO-KELVARONCTL [PATH-TO-STREAMS-TESTS]]
set -euo pipefail

KIND=$1
KELVARON=$(realpath "$2")
KELVARONCTL=$(realpath "${3:-$(dirname "$2")/kelvaronctl}")
STREAMS_TESTS=${4:+$(realpath "$4")}
HERE=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=private_server.sh
source "$HERE/private_server.sh"

if ! command -v "$([ "$KIND" = pipewire ] && echo pipewire-pulse || echo pulseaudio)" > /dev/null; then
  echo "skipped: $KIND is not installed"
  exit 77
fi

WORK=$(mktemp -d /tmp/kelvaron-endpoints-XXXXXX)
trap 'private_server_stop; rm -rf "$WORK"' EXIT
private_server_env "$WORK/server"
unset KELVARON_MIXER
mkdir "$WORK/cwd"
cd "$WORK/cwd"

# shellcheck source=../checks.sh
source "$HERE/../checks.sh"

# Runs a program; OUT, ERR and STATUS hold what it did.
run() {
  STATUS=0
  "$@" > "$WORK/out" 2> "$WORK/err" || STATUS=$?
  OUT=$(cat "$WORK/out")
  ERR=$(cat "$WORK/err")
}

settings() {  # settings FILE LINE...: a settings file, one argument a line
  local file=$1
  shift
  printf '%s\n' "$@" > "$file"
}

# A device's volume on each channel, and its mute, as the server has them.
state() {  # state sink|source NAME
  echo "$(pactl "get-$1-volume" "$2" | grep -o ': [0-9]* /' | tr -d ':/ ' |
    paste -sd' ') $(pactl "get-$1-mute" "$2" | cut -d' ' -f2)"
}

# The line names kelvaronctl lists under each destination, one a line.
listed_names() {
  "$KELVARONCTL" list | sed -nE 's/^  source [0-9]+ +"(.*)" +volume.*/\1/p'
}

private_server_start "$KIND"
add_device "$KIND" sink spk "Speakers"
add_device "$KIND" sink usb "Kopfhörer (USB)"
add_device "$KIND" source mic "Microphone"
add_device "$KIND" source cam "Webcam-Mikrofon"
pactl set-default-sink spk
pactl set-default-source mic

echo "== $KIND: the devices by name, the default marked"
run "$KELVARONCTL" list
expect "list: exit status" "$STATUS" "0"
expect "list: names in order" "$(listed_names | paste -sd'|')" \
  "Kopfhörer (USB)|Speakers|Microphone|Webcam-Mikrofon"
expect "list: destinations" "$(grep -c '^destination' "$WORK/out")" "4"

echo "== $KIND: volume, balance, mute and S"
pactl set-sink-volume usb 65536 32768
settings a.txt "[Playback]" "Kopfhörer (USB)" "40000,S" "Playback" "40000,M" \
  "Speakers" "10000,M" "[Recording]" "Webcam-Mikrofon" "20000,S" \
  "Recording" "65535" "Microphone" "0,M"
run "$KELVARON" a.txt
expect "run: no output" "$OUT$ERR" ""
expect "run: exit status" "$STATUS" "0"
expect "default sink" "$(pactl get-default-sink)" "usb"
expect "the loudest channel set, the balance kept, muted through Playback" \
  "$(state sink usb)" "40001 20000 yes"
expect "Speakers" "$(state sink spk)" "10000 10000 yes"
expect "default source" "$(pactl get-default-source)" "cam"
expect "Recording stands for the new default" "$(state source cam)" \
  "65536 65536 no"
expect "Microphone" "$(state source mic)" "0 0 yes"

echo "== $KIND: C (the default communications device) is no mark here"
pactl set-sink-mute spk 1
settings calls.txt "[Playback]" "Speakers" "20000,C" "[Recording]" \
  "Microphone" "30000,C"
run "$KELVARON" calls.txt
expect "C: no output" "$STATUS $OUT$ERR" "0 "
expect "C: the defaults stay" "$(pactl get-default-sink) $(pactl get-default-source)" \
  "usb cam"
expect "C: volume set, unmuted" "$(state sink spk)" "20000 20000 no"
run "$KELVARONCTL" check calls.txt
expect "C: check warns at each" \
  "$STATUS $(grep -c 'warning: the mark "C" (the default communications device) has no effect on this mixer' "$WORK/out")" \
  "1 2"
pactl set-sink-volume spk 10000
pactl set-sink-mute spk 1

echo "== $KIND: a level above 65535 is refused"
settings b.txt "[Playback]" "Speakers" "70000" "[Recording]" "Microphone" \
  "16384"
run "$KELVARON" b.txt
expect "notice" "$ERR" "Kelvaron: mixerSetControlDetails error"
expect "exit status" "$STATUS" "0"
expect "Speakers unchanged" "$(state sink spk)" "10000 10000 yes"
expect "later entries applied" "$(state source mic)" "16384 16384 no"

echo "== $KIND: save, change, check, run, save again"
# A muted default device: an entry that makes it the default, then one that
# mutes it.
pactl set-sink-mute usb 1
pactl set-sink-volume usb 30000
pactl set-sink-volume spk 50000
pactl set-source-mute cam 0
pactl set-source-mute mic 1
run "$KELVARONCTL" save saved.txt
expect "save: exit status" "$STATUS" "0"
expect "save: no output" "$OUT$ERR" ""
expect "save: the devices, no destination line" "$(cat saved.txt)" \
  "$(printf '%s\n' '[Playback]' 'Kopfhörer (USB)' '30000,S' 'Kopfhörer (USB)' \
    '30000,M' 'Speakers' '49999,M' '[Recording]' 'Microphone' '16384,M' \
    'Webcam-Mikrofon' '65535,S' '[Applications]' '[Recording applications]')"
before="$(state sink usb) $(state sink spk) $(state source cam) $(state source mic)"
pactl set-sink-volume usb 1000
pactl set-sink-mute usb 0
pactl set-sink-mute spk 0
pactl set-source-volume mic 64000
pactl set-source-mute mic 0
changed="$(state sink usb) $(state sink spk) $(state source cam) $(state source mic)"
run "$KELVARONCTL" check saved.txt
expect "check: exit status" "$STATUS" "0"
expect "check: reports the changes" "$(grep -E '"(Kopfh[^"]*|Speakers|Microphone)"' "$WORK/out")" \
  "$(printf '%s\n' 'saved.txt:2: "Kopfhörer (USB)": volume 1000 -> 30000' \
    'saved.txt:4: "Kopfhörer (USB)": mute off -> on' \
    'saved.txt:6: "Speakers": mute off -> on' \
    'saved.txt:9: "Microphone": volume 63999 -> 16384, mute off -> on' \
    'saved.txt: a run changes "Kopfhörer (USB)": volume 1000 -> 30000, mute off -> on; "Speakers": mute off -> on; "Microphone": volume 63999 -> 16384, mute off -> on')"
expect "check changes nothing" \
  "$(state sink usb) $(state sink spk) $(state source cam) $(state source mic)" \
  "$changed"
run "$KELVARON" saved.txt
expect "run: no output" "$OUT$ERR" ""
expect "the state is back" \
  "$(state sink usb) $(state sink spk) $(state source cam) $(state source mic)" \
  "$before"
run "$KELVARONCTL" save again.txt
expect "second save is identical" "$STATUS $(cmp saved.txt again.txt && echo same)" \
  "0 same"

echo "== $KIND: H (held): a run reads the entry without it, save keeps it"
settings plain.txt "[Playback]" "Speakers" "20000,S" "[Recording]" \
  "Microphone" "30000,M"
settings held.txt "[Playback]" "Speakers" "20000,SH" "[Recording]" \
  "Microphone" "30000,MH"
run "$KELVARON" plain.txt
plain="$(pactl get-default-sink) $(state sink spk) $(state source mic)"
pactl set-default-sink usb
pactl set-sink-volume spk 50000
pactl set-source-mute mic 0
run "$KELVARON" held.txt
expect "H: a run as without it" \
  "$STATUS $OUT$ERR$(pactl get-default-sink) $(state sink spk) $(state source mic)" \
  "0 $plain"
run "$KELVARONCTL" save held.txt
expect "H: save keeps it on what the file held, and adds none" \
  "$STATUS $(grep --no-group-separator -A1 -E '^(Speakers|Microphone)$' held.txt | paste -sd'|') $(grep -c 'H$' held.txt)" \
  "0 Speakers|20000,SH|Microphone|30000,MH 2"
run "$KELVARONCTL" check held.txt
expect "H: check shows the held entries" \
  "$(grep -c ': held: ' "$WORK/out")" "2"
run "$KELVARON" saved.txt

echo "== $KIND: save past 100 %, through a link, onto a FIFO, after a kill"
# The desktop's slider goes to 150 %: the file holds 65535 at most, which
# save writes, naming the device, with exit status 1; check warns that a
# run lowers it, and a run does.
pactl set-sink-volume usb 150%
run "$KELVARONCTL" save loud.txt
expect "save past 100 %: named, the rest written, status 1" \
  "$STATUS $ERR $(sed -n '2,3p' loud.txt | paste -sd'|')" \
  '1 kelvaronctl: "Kopfhörer (USB)": volume 150 % is more than a file can hold; saved as 65535 Kopfhörer (USB)|65535,S'
run "$KELVARONCTL" check loud.txt
expect "check: a volume past 100 % is a warning" \
  "$STATUS $(grep -c 'warning: "Kopfhörer (USB)": its volume is 150 % now, more than a file can hold' "$WORK/out")" \
  "1 1"
run "$KELVARON" loud.txt
expect "a run lowers it to the file's level" "$STATUS $(state sink usb)" \
  "0 65536 65536 yes"
# A dotfiles folder's link: its target gets the file, the link stays.
mkdir dotfiles
cp saved.txt dotfiles/sndvol.txt
ln -s dotfiles/sndvol.txt linked.txt
run "$KELVARONCTL" save linked.txt
expect "save through a link: the target replaced, the link kept" \
  "$STATUS $(test -L linked.txt && echo link) $(cmp loud.txt dotfiles/sndvol.txt && echo same)" \
  "0 link same"
# A FIFO and a dangling link are refused, left as they are; a file a
# killed save left beside its file goes at the next save.
mkfifo fifo.txt
ln -s nowhere.txt dangling.txt
run "$KELVARONCTL" save fifo.txt
expect "save onto a FIFO: refused, left as it is" \
  "$STATUS $(test -p fifo.txt && echo fifo) $ERR" \
  "1 fifo kelvaronctl: fifo.txt: it is a FIFO, not a regular file; a save writes only to a regular file (nothing was written)"
run "$KELVARONCTL" save dangling.txt
expect "save through a dangling link: refused, nothing made" \
  "$STATUS $(test -L dangling.txt && echo link) $(test -e nowhere.txt && echo made)" \
  "1 link "
echo "half a fi" > .kelvaron-save-Kill01
run "$KELVARONCTL" save again.txt
expect "save: what a killed save left is gone" \
  "$STATUS $(find . -maxdepth 1 -name '.kelvaron-save-*' | wc -l)" "0 0"
pactl set-sink-volume usb 30000

# The index of a sink or source.
index_of() {  # index_of sink|source NAME
  pactl list short "$1s" | awk -v name="$2" '$2 == name {print $1}'
}

# The change events on devices and on the server while kelvaron applies a
# file, as `pactl subscribe` shows them: those between two changes of the
# sink "mark", which no file names (nor those of its monitor, which PipeWire
# tells with it).
events_of_a_run() {
  local file=$1 log=$WORK/events mark monitor pid tries=0 start
  mark=$(index_of sink mark)
  monitor=$(index_of source mark.monitor)
  marks() { grep -c "'change' on sink #$mark\$" "$log" || true; }
  pactl subscribe > "$log" &
  pid=$!
  # Once pactl listens, a change of the mark shows; the one that first
  # shows is the start.
  until [ "$(marks)" -ge 1 ] || [ "$tries" -ge 50 ]; do
    tries=$((tries + 1))
    pactl set-sink-volume mark $((1000 + tries))
    sleep 0.1
  done
  start=$(wc -l < "$log")
  "$KELVARON" "$file"
  pactl set-sink-volume mark 500
  tries=0
  until [ "$(tail -n +$((start + 1)) "$log" | grep -c "on sink #$mark\$")" -ge 1 ] ||
    [ "$tries" -ge 50 ]; do
    tries=$((tries + 1))
    sleep 0.1
  done
  kill "$pid"
  wait "$pid" 2> /dev/null || true
  tail -n +$((start + 1)) "$log" | grep -E "'change' on (sink|source|server)" |
    grep -v -e "on sink #$mark\$" -e "on source #$monitor\$" || true
}

echo "== $KIND: the README's first file settles"
pactl set-default-sink spk
pactl set-sink-mute spk 0
pactl set-sink-mute usb 0
pactl set-sink-volume spk 65536
pactl set-sink-volume usb 65536
run "$KELVARONCTL" save s.txt
expect "README: saved" "$STATUS $(head -n5 s.txt | paste -sd'|')" \
  "0 [Playback]|Kopfhörer (USB)|65535|Speakers|65535,S"
# The user's edit: the headset the default, at 32768.
sed -i -e '/^Speakers$/{n;s/,S$//}' -e '/^Kopfhörer (USB)$/{n;s/.*/32768,S/}' s.txt
add_device "$KIND" sink mark "Mark"
events_of_a_run s.txt > /dev/null
expect "README: the headset is the default" "$(pactl get-default-sink) $(state sink usb)" \
  "usb 32769 32769 no"
expect "README: a second run changes nothing" "$(events_of_a_run s.txt)" ""
run "$KELVARONCTL" check s.txt
expect "README: check says so" "$STATUS $(tail -n2 "$WORK/out" | head -n1)" \
  "0 s.txt: a run changes nothing"
# The file the edit started from, as it used to be saved: the destination
# line first.
settings old.txt "[Playback]" "Playback" "65535,S" "Speakers" "65535" \
  "Kopfhörer (USB)" "32768,S"
# Each device is written once with its final state: what the line's entry
# asked of the headset on the way is never written.
expect "the destination line's entry: the headset is not changed on the way" \
  "$(events_of_a_run old.txt)" ""
run "$KELVARONCTL" check old.txt
expect "check warns at the destination line's entry" \
  "$STATUS $(grep -c '^old.txt:2: warning: "Playback" stands for' "$WORK/out")" "1 1"

echo "== $KIND: the programs playing sound"
streams=()
add_stream "Radio Player"
streams+=("$STREAM_PID")
add_stream "Radio Player"
streams+=("$STREAM_PID")
add_stream Chat
streams+=("$STREAM_PID")
add_stream Chime media.role=event
streams+=("$STREAM_PID")
radio=${streams[0]}
pactl set-sink-input-volume "$(stream_index "$radio")" 65536 32768
run "$KELVARONCTL" list
expect "list: one line per program, the event sounds as one" \
  "$(sed -n '/^destination 2/,/^destination 3/p' "$WORK/out" | sed '$d')" \
  "$(printf '%s\n' 'destination 2 "Applications"' \
    '  line      "Applications"   no volume' \
    '  source 0  "Chat"           volume 65535, not muted, device "Kopfhörer (USB)"' \
    '  source 1  "Radio Player"   volume 65535, not muted, device "Kopfhörer (USB)"' \
    '  source 2  "System sounds"  volume 65535, not muted, device "Kopfhörer (USB)"')"
settings p.txt "[Playback]" "[Recording]" "[Applications]" "Radio Player" \
  "20000,M" "System sounds" "6553" "Browser" "100"
run "$KELVARON" p.txt
expect "programs: no output" "$STATUS $OUT$ERR" "0 "
expect "both streams of the program, each keeping its balance" \
  "$(stream_states "Radio Player")" "20000 10000 yes|20000 20000 yes"
expect "the event sounds" "$(stream_states Chime)" "6553 6553 no"
expect "the other program untouched" "$(stream_states Chat)" "65536 65536 no"
settings q.txt "[Playback]" "[Recording]" "[Applications]" "Chat" "100,S"
run "$KELVARON" q.txt
expect "S on a program: its notice, after its level" \
  "$STATUS $ERR $(stream_states Chat)" \
  "0 Kelvaron: mixerGetLineControls error 100 100 no"
run "$KELVARONCTL" check p.txt
expect "check: a program not playing is a note, not a warning" \
  "$STATUS $(grep -c 'p.txt:8: note: "Browser": not present now' "$WORK/out")" \
  "0 1"
pactl set-sink-input-mute "$(stream_index "$radio")" 0
run "$KELVARONCTL" save programs.txt
expect "save: the programs playing" \
  "$STATUS $(sed -n '/^\[Applications\]$/,$p' programs.txt | paste -sd'|')" \
  "0 [Applications]|Chat|100|Radio Player|20000|System sounds|6553|[Recording applications]"
pactl set-sink-input-volume "$(stream_index "$radio")" 1000 500
run "$KELVARON" programs.txt
run "$KELVARONCTL" save again.txt
expect "save, run, save: the same file" \
  "$(cmp programs.txt again.txt && echo same) $(stream_states "Radio Player")" \
  "same 20000 10000 no|20000 20000 no"
# A file that also names a dock not plugged in and a program not playing:
# saved over, it keeps both entries, after the present ones, and says so.
sed -e 's/^\[Recording\]$/Dock Speakers\n40000\n[Recording]/' programs.txt \
  > kept.txt
printf '%s\n' Discord 6553 >> kept.txt
cp kept.txt wanted.txt
run "$KELVARONCTL" save kept.txt
expect "save over a file: the absent device and program kept and named" \
  "$STATUS $(cmp kept.txt wanted.txt && echo same) $(paste -sd'|' "$WORK/err")" \
  "0 same kelvaronctl: kept \"Dock Speakers\": not present now|kelvaronctl: kept \"Discord\": not present now"
run "$KELVARONCTL" check kept.txt
expect "check: an absent device and a program not playing are notes" \
  "$STATUS $(grep -c ': note: "\(Dock Speakers\|Discord\)": not present now' "$WORK/out")" \
  "0 2"
# A save that cannot write the file (here no file may grow past 0 bytes)
# leaves the old one as it was, and nothing beside it.
(ulimit -f 0 && trap '' XFSZ && exec "$KELVARONCTL" save kept.txt) \
  2> /dev/null && STATUS=0 || STATUS=$?
expect "a save that fails leaves the old file whole" \
  "$STATUS $(cmp kept.txt wanted.txt && echo same) $(ls -A | grep -c kelvaron-save)" \
  "1 same 0"
run "$KELVARONCTL" save --only-present kept.txt
expect "save --only-present: only what is present" \
  "$STATUS $(cmp kept.txt programs.txt && echo same) $ERR" "0 same "
# One stream of a program quiet and muted, the other loud: save says that
# its one entry evens them out; check of that file tells what a run does to
# the quiet stream, which the program's line (its loudest stream) hides.
pactl set-sink-input-volume "$(stream_index "${streams[1]}")" 1000
pactl set-sink-input-mute "$(stream_index "${streams[1]}")" 1
run "$KELVARONCTL" save uneven.txt
expect "save: a program's streams in different states are named" \
  "$STATUS $(grep -c '^kelvaronctl: "Radio Player" plays 2 streams in different states' "$WORK/err")" \
  "0 1"
run "$KELVARONCTL" check uneven.txt
expect "check: each stream's change, and not 'changes nothing'" \
  "$(grep -c '"Radio Player" stream [12]: volume 1000 -> 20000, mute on -> off$' "$WORK/out") $(grep -c 'a run changes nothing' "$WORK/out")" \
  "2 0"
if [ -n "$STREAMS_TESTS" ]; then
  add_stream Ending
  KELVARON_ENDING_STREAM=$STREAM_PID
  add_stream Ending
  streams+=("$STREAM_PID")
  run env KELVARON_ENDING_STREAM="$KELVARON_ENDING_STREAM" \
    KELVARON_ENDING_PROGRAM=Ending "$STREAMS_TESTS" \
    --gtest_filter='*MidRun*'
  expect "a stream that ends mid-run (the server's tests of streams)" \
    "$STATUS $(grep -c '^\[  PASSED  \] 1 test' "$WORK/out")" "0 1"
  [ "$STATUS" = 0 ] || cat "$WORK/out" >&2
fi
# The programs end.
for pid in "${streams[@]}"; do end_stream "$pid"; done
echo "== $KIND: programs sent to a device"
routed=()
for program in Router Router Stayer; do
  add_stream "$program"
  routed+=("$STREAM_PID")
done
stayer_sink=$(stream_sinks Stayer)
settings r.txt "[Playback]" "[Recording]" "[Applications]" \
  "Router > Kopfhörer (USB)" "30000" "Stayer" "30000" "Stayer > Nowhere" "30000"
run "$KELVARON" r.txt
expect "route: no output" "$STATUS $OUT$ERR" "0 "
# The server lists a moved stream on its new sink a little after it answered
# the move (PipeWire's session manager relinks it): wait for it, bounded.
for try in 1 2; do
  for _ in $(seq 40); do
    [ "$(stream_sinks Router)" != "usb|usb" ] || break
    sleep 0.05
  done
  # PipeWire's session manager now and then relinks one of them to the
  # default again: a second run sends it back.
  [ "$try" = 1 ] && [ "$KIND" = pipewire ] &&
    [ "$(stream_sinks Router)" != "usb|usb" ] || break
  echo "note: r.txt: Router's streams relinked after the run, which runs again"
  "$KELVARON" r.txt
done
expect "route: both streams of Router moved, then set" \
  "$(stream_sinks Router) $(stream_states Router)" \
  "usb|usb 30000 30000 no|30000 30000 no"
expect "route: a plain entry and an absent device move nothing" \
  "$(stream_sinks Stayer) $(stream_states Stayer)" \
  "$stayer_sink 30000 30000 no"
run "$KELVARONCTL" check r.txt
expect "route: check finds it in force" \
  "$STATUS $(grep -c '^r.txt:4: "Router": no change$' "$WORK/out")" "0 1"
# PipeWire answers a move before its session manager has relinked the
# stream, and the session manager may relink a program's streams again
# shortly after: the sinks of PROGRAM's streams are waited for until they
# have held for a second, up to 10 s.
await_sinks() { await_held stream_sinks "$@"; }  # PROGRAM SINKS
# Waits until `DEVICES_OF PROGRAM` has printed WANT for a second.
await_held() {  # await_held DEVICES_OF PROGRAM WANT
  local held=0
  for _ in $(seq 100); do
    if [ "$("$1" "$2")" = "$3" ]; then
      held=$((held + 1))
      [ "$held" -ge 10 ] && return
    else
      held=0
    fi
    sleep 0.1
  done
  return 1
}
# Runs kelvaron on FILE, then waits for Router's streams to hold SINKS; runs
# it once more where they do not: on PipeWire the session manager now and
# then relinks one of a program's streams moved together to the default
# again, soon after a change of the default above all.
route_run() {  # route_run FILE SINKS
  "$KELVARON" "$1"
  await_sinks Router "$2" && return
  echo "note: $1: Router's streams relinked after the run, which runs again"
  "$KELVARON" "$1"
  await_sinks Router "$2" || true
}
# Speakers the default, where Stayer plays: Router, sent back to the
# headset (a new default takes every stream), is saved with its device,
# Stayer without.
pactl set-default-sink spk
await_sinks Router "spk|spk" || true
await_sinks Stayer spk || true
route_run r.txt "usb|usb"
run "$KELVARONCTL" list
expect "route: list shows the device each program plays on" \
  "$STATUS $(sed -nE 's/^  source [0-9]+ +"(Router|Stayer)" +volume [0-9]+, not muted//p' "$WORK/out" | paste -sd'|')" \
  '0 , device "Kopfhörer (USB)"|, device "Speakers"'
run "$KELVARONCTL" save -
expect "route: save sends Router to its device, Stayer on the default plain" \
  "$STATUS $(sed -n '/^\[Applications\]$/,$p' "$WORK/out" | paste -sd'|')" \
  "0 [Applications]|Router > Kopfhörer (USB)|30000|Stayer|30000|[Recording applications]"
settings back.txt "[Playback]" "[Recording]" "[Applications]" \
  "Router > Speakers" "30000"
route_run back.txt "spk|spk"
run "$KELVARONCTL" check r.txt
expect "route: check shows the move, and the absent device as a note" \
  "$STATUS $(grep -E '^r\.txt(:4:|:8:|: a run)' "$WORK/out" | paste -sd'|')" \
  '0 r.txt:4: "Router": device "Speakers" -> "Kopfhörer (USB)"|r.txt:8: "Stayer": no change|r.txt:8: note: "Nowhere": not present now: a run leaves "Stayer" where it plays, watch sends it there when the device arrives|r.txt: a run changes "Router": device "Speakers" -> "Kopfhörer (USB)"'
route_run r.txt "usb|usb"
run "$KELVARON" r.txt
expect "route: a run sends Router back" "$STATUS $ERR $(stream_sinks Router)" \
  "0  usb|usb"
pactl set-default-sink usb
await_sinks Stayer usb || true
if [ "$KIND" = pipewire ]; then
  # A stream that asks to stay where it is: told, the others moved, all set.
  default_sink=$(pactl get-default-sink)
  pactl set-default-sink usb
  add_stream Router node.dont-reconnect=true
  routed+=("$STREAM_PID")
  pactl set-default-sink "$default_sink"
  settings s.txt "[Playback]" "[Recording]" "[Applications]" \
    "Router > Speakers" "20000"
  run "$KELVARON" s.txt
  expect "route refused: the write's notice" \
    "$STATUS $ERR" "0 Kelvaron: mixerSetControlDetails error"
  for _ in $(seq 40); do
    [ "$(stream_sinks Router | grep -o spk | wc -l)" != 2 ] || break
    sleep 0.05
  done
  expect "route refused: the others moved, all set" \
    "$(stream_sinks Router | tr '|' '\n' | sort | paste -sd' ') $(stream_states Router)" \
    "spk spk usb 20000 20000 no|20000 20000 no|20000 20000 no"
fi
for pid in "${routed[@]}"; do end_stream "$pid"; done
echo "== $KIND: a route holds across the run's change of the default, and later"
# Teams plays on the headset only because it is the default; the file makes
# Speakers the default and sends Teams to the headset.
pactl set-default-sink usb
add_stream Teams
teams=$STREAM_PID
await_sinks Teams usb || true
settings pin.txt "[Playback]" "Speakers" "20000,S" "[Recording]" \
  "[Applications]" "Teams > Kopfhörer (USB)" "30000"
run "$KELVARONCTL" check pin.txt
expect "pin: before the run, check tells the change" \
  "$(grep -c '^pin.txt: a run changes' "$WORK/out")" 1
run "$KELVARON" pin.txt
expect "pin: no output" "$STATUS $OUT$ERR" "0 "
expect "pin: Speakers the default" "$(pactl get-default-sink)" spk
check "pin: Teams stays on the headset" await_sinks Teams usb
run "$KELVARONCTL" check pin.txt
expect "pin: check finds it in force" \
  "$STATUS $(grep -c '^pin.txt:6: "Teams": no change$' "$WORK/out")" "0 1"
# The user clicks another default, then Speakers again: Teams stays.
pactl set-default-sink usb
pactl set-default-sink spk
check "pin: a later change of the default leaves Teams where it is" \
  await_sinks Teams usb
end_stream "$teams"
pactl set-default-sink usb
echo "== $KIND: a user whose cookie cannot be loaded"
# The client library complains on stderr; the program must stay silent.
# Not even root can make a folder in /proc.
settings e.txt "[Playback]" "Speakers" "12345"
run env HOME=/proc "$KELVARON" e.txt
expect "no cookie: no output" "$STATUS $OUT$ERR" "0 "
expect "no cookie: Speakers set" "$(state sink spk | cut -d' ' -f1)" "12345"

echo "== $KIND: which mixer"
# ALSA's default device through the same server.
if [ "$KIND" = pulseaudio ]; then
  cat > "$HOME/.asoundrc" <<CONF
pcm.!default { type pulse; server "$PULSE_SERVER" }
ctl.!default { type pulse; server "$PULSE_SERVER" }
CONF
  ALSA_READY=yes
else
  ALSA_READY=no
  # PipeWire's ALSA plugin, from its package, and an ALSA configuration
  # that loads it alone.
  if (cd "$WORK" && timeout 60 apt-get download -q pipewire-alsa > /dev/null 2>&1) &&
    dpkg-deb -x "$WORK"/pipewire-alsa_*.deb "$WORK/pwalsa"; then
    plugins=$(dirname "$(find "$WORK/pwalsa" -name libasound_module_ctl_pipewire.so)")
    mkdir "$WORK/alsa.conf.d"
    cp "$WORK/pwalsa/usr/share/alsa/alsa.conf.d/50-pipewire.conf" "$WORK/alsa.conf.d/"
    cat > "$WORK/alsa.conf.d/99-default.conf" <<CONF
pcm_type.pipewire { lib "$plugins/libasound_module_pcm_pipewire.so" }
ctl_type.pipewire { lib "$plugins/libasound_module_ctl_pipewire.so" }
pcm.!default { type pipewire }
ctl.!default { type pipewire }
CONF
    # alsa.conf, loading that folder and nothing else of the machine's.
    sed -e '/"\/var\/lib\/alsa\/conf.d"/d' -e '/"\/usr\/etc\/alsa\/conf.d"/d' \
      -e '/"\/etc\/asound.conf|||/d' -e '/"~\/.asoundrc"/d' \
      -e "s|\"/etc/alsa/conf.d\"|\"$WORK/alsa.conf.d\"|" \
      /usr/share/alsa/alsa.conf > "$WORK/alsa.conf"
    export ALSA_CONFIG_PATH="$WORK/alsa.conf"
    ALSA_READY=yes
  else
    echo "skipped: the ALSA checks (pipewire-alsa could not be downloaded)"
  fi
fi
run env KELVARON_MIXER=Endpoints "$KELVARONCTL" list
expect "forced endpoints" "$STATUS $(head -n1 "$WORK/out")" \
  '0 destination 0 "Playback", single-select list'
if [ "$ALSA_READY" = yes ]; then
  run env KELVARON_MIXER=ALSA "$KELVARONCTL" list
  expect "forced ALSA" "$STATUS $(head -n1 "$WORK/out")" '0 destination 0 "Master"'
  # The ALSA mixer through the server sets its default devices.
  pactl set-sink-mute usb 0
  settings c.txt "[Playback]" "Master" "20000,M"
  run env KELVARON_MIXER=alsa "$KELVARON" c.txt
  expect "ALSA through $KIND: no output" "$STATUS $OUT$ERR" "0 "
  expect "ALSA through $KIND: Master is the default sink" \
    "$(state sink usb | cut -d' ' -f3)" "yes"
  expect "ALSA through $KIND: its volume set" \
    "$(state sink usb | cut -d' ' -f1 | awk '{print ($1 >= 19990 && $1 <= 20010) ? "about 20000" : $1}')" \
    "about 20000"
  # With no server for the client library (ALSA's plugin still has its
  # own way there), the ALSA mixer is chosen.
  run env PULSE_SERVER=unix:/nonexistent "$KELVARONCTL" list
  expect "no server: ALSA" "$STATUS $(head -n1 "$WORK/out")" '0 destination 0 "Master"'
fi
run env PULSE_SERVER=unix:/nonexistent KELVARON_MIXER=endpoints "$KELVARON" a.txt
expect "forced endpoints without a server: notice" "$ERR" \
  "Kelvaron: mixerGetNumDevs error"
expect "forced endpoints without a server: exit status" "$STATUS" "1"

echo "== $KIND: names over 63 bytes and names shared"
add_device "$KIND" sink long "Lautsprecher im Wohnzimmer, mit einem Namen länger als erlaubää"
add_device "$KIND" sink twin-b "Twin"
add_device "$KIND" sink twin-a "Twin"
expect "list: cut at a character boundary, twins numbered by server name" \
  "$(listed_names | paste -sd'|')" \
  "Kopfhörer (USB)|Lautsprecher im Wohnzimmer, mit einem Namen länger als erlaub|Mark|Speakers|Twin|Twin (2)|Microphone|Webcam-Mikrofon"
run "$KELVARONCTL" list --ids
expect "list --ids: each twin's server name under it" \
  "$STATUS $(grep -A1 -E '^  source [0-9]+ +"Twin( \(2\))?" ' "$WORK/out" | sed -nE 's/^ +id (.*)/\1/p' | paste -sd' ')" \
  "0 twin-a twin-b"
run "$KELVARONCTL" save twins.txt
expect "twins: save writes both" \
  "$STATUS $(grep -c -x -e 'Twin' -e 'Twin (2)' twins.txt)" "0 2"
# Each twin is set by its own entry, whichever device is the default.
round=0
for default in spk twin-a twin-b; do
  round=$((round + 1))
  pactl set-default-sink "$default"
  settings d.txt "[Playback]" "Twin" "$((5000 + round))" "Twin (2)" "$((7000 + round))"
  run "$KELVARON" d.txt
  expect "twins: each set by its own entry, $default the default" \
    "$STATUS $(state sink twin-a | cut -d' ' -f1) $(state sink twin-b | cut -d' ' -f1) $(pactl get-default-sink)" \
    "0 $((5000 + round)) $((7000 + round)) $default"
done
# Two saves that differ only in the default differ only in the marks "S"
# (of devices that play: a muted default has an entry more).
pactl set-sink-mute spk 0
pactl set-sink-mute twin-b 0
pactl set-default-sink spk
"$KELVARONCTL" save one.txt
pactl set-default-sink twin-b
"$KELVARONCTL" save two.txt
expect "save, another default, save: only the S marks move" \
  "$(diff <(sed 's/,S$//' one.txt) <(sed 's/,S$//' two.txt) && echo same) $(diff one.txt two.txt | grep -c '^[<>]')" \
  "same 4"

echo "== $KIND: twins keep their numbers"
numbers=$XDG_STATE_HOME/kelvaron/twin-numbers
kept_twins() { grep -P '^playback\t' "$numbers" | sort | paste -sd'|'; }
expect "the numbers are kept in the user's state" "$(kept_twins)" \
  "$(printf 'playback\t1\ttwin-a\tTwin|playback\t2\ttwin-b\tTwin')"
settings tw.txt "[Playback]" "Twin" "16384" "Twin (2)" "52428,S"
pactl set-default-sink spk
pactl set-sink-volume twin-b 65536
remove_device "$KIND" sink twin-a
run "$KELVARON" tw.txt
expect "the second twin alone keeps (2) and its entry" \
  "$STATUS $(state sink twin-b | cut -d' ' -f1) $(pactl get-default-sink)" \
  "0 52429 twin-b"
run "$KELVARONCTL" check tw.txt
expect "check: the first twin is the one not present" \
  "$STATUS $(grep -E '^tw.txt:[0-9]+: ' "$WORK/out" | sed 's/ now: .*/ now/' | paste -sd'|')" \
  '0 tw.txt:2: note: "Twin": not present now|tw.txt:4: "Twin (2)": no change'
run "$KELVARONCTL" list --ids
expect "list --ids: whose each number is, present or not" \
  "$STATUS $(grep -A1 -E '^  (source [0-9]+|absent) +"Twin( \(2\))?"' "$WORK/out" | sed -nE 's/^ +id (.*)/\1/p' | paste -sd' ')" \
  "0 twin-b twin-a"
# Nowhere to keep anything: numbered among those present, as they were.
run env XDG_STATE_HOME=/proc/kelvaron "$KELVARONCTL" list
expect "a state folder that cannot be made: no failure" \
  "$STATUS $ERR $(grep -c '^  source [0-9]* *"Twin" ' "$WORK/out")" "0  1"
printf 'kelvaron\0\377 damaged\n' > "$numbers"
run "$KELVARONCTL" list
expect "a damaged state file: numbers given afresh, no failure" \
  "$STATUS $ERR $(grep -c '^  source [0-9]* *"Twin" ' "$WORK/out")" "0  1"
add_device "$KIND" sink twin-a "Twin"
run "$KELVARONCTL" list
expect "a damaged state file: replaced by one with the twins seen" \
  "$STATUS $(kept_twins)" \
  "0 $(printf 'playback\t1\ttwin-a\tTwin|playback\t2\ttwin-b\tTwin')"
# Two programs at once see a new twin: it gets one number, kept once.
add_device "$KIND" sink twin-0 "Twin"
"$KELVARONCTL" list --ids > "$WORK/one" &
one=$!
"$KELVARON" tw.txt &
two=$!
wait "$one" "$two"
expect "two programs at once: one number for the new twin" \
  "$(grep -A1 '"Twin (3)"' "$WORK/one" | sed -nE 's/^ +id (.*)/\1/p') $(kept_twins | tr '|' '\n' | grep -c twin-0)" \
  "twin-0 1"

echo "== $KIND: a muted default microphone, run twice"
pactl set-default-source mic
pactl set-source-mute mic 1
pactl set-source-volume mic 20000
"$KELVARONCTL" save muted.txt
pactl set-source-mute mic 0
events_of_a_run muted.txt > /dev/null
expect "muted default: muted and the default after a run" \
  "$(pactl get-default-source) $(pactl get-source-mute mic)" "mic Mute: yes"
expect "muted default: a second run changes nothing on the server" \
  "$(events_of_a_run muted.txt)" ""

if [ "$KIND" = pipewire ]; then
  echo "== pipewire: two nodes with one server name"
  # The sinks of that description: "index volume" of the first channel.
  described() {
    pactl list sinks | awk -v d="$1" '
      /^Sink #/ { index_ = substr($2, 2) }
      $1 == "Description:" { desc = substr($0, index($0, ":") + 2) }
      $1 == "Volume:" && desc == d { print index_, $3 }'
  }
  # PipeWire keeps no server name unique: each pair shares one, made in
  # either order.
  for node in "dock Headphones Speakers" "hub Speakers Headphones"; do
    read -r name first second <<< "$node"
    for description in "${name^} $first" "${name^} $second"; do
      pw-cli create-node adapter "{ factory.name=support.null-audio-sink node.name=\"$name\" node.description=\"$description\" media.class=Audio/Sink object.linger=true audio.channels=2 audio.position=[FL FR] }" > /dev/null
      _private_server_wait "sink $description" test -n "$(described "$description")"
    done
  done
  twins=("Dock Headphones" "Dock Speakers" "Hub Headphones" "Hub Speakers")
  volumes() {
    for twin in "${twins[@]}"; do
      echo "$twin $(described "$twin" | cut -d' ' -f2)"
    done | paste -sd'|'
  }
  settings t.txt "[Playback]" "Dock Speakers" "20000" "Dock Headphones" \
    "40000" "Hub Speakers" "20000" "Hub Headphones" "40000"
  run "$KELVARON" t.txt
  expect "twins: each entry reaches the device it names" "$STATUS $(volumes)" \
    "0 Dock Headphones 40001|Dock Speakers 20000|Hub Headphones 40001|Hub Speakers 20000"
  # One of each pair changed since.
  for twin in "Dock Speakers" "Hub Headphones"; do
    pactl set-sink-volume "$(described "$twin" | cut -d' ' -f1)" 65536
  done
  run "$KELVARONCTL" check t.txt
  expect "twins: check reports on the device each entry names" \
    "$(grep -E '"(Dock|Hub) ' "$WORK/out")" \
    "$(printf '%s\n' 't.txt:2: "Dock Speakers": volume 65535 -> 20000' \
      't.txt:4: "Dock Headphones": no change' \
      't.txt:6: "Hub Speakers": no change' \
      't.txt:8: "Hub Headphones": volume 65535 -> 40000' \
      't.txt: a run changes "Dock Speakers": volume 65535 -> 20000; "Hub Headphones": volume 65535 -> 40000')"
fi

echo "== $KIND: programs recording"
# pacat recording streams: PROGRAM's streams' states ("LEFT RIGHT MUTE"), and
# the sources they record from, "|" between them, in the server's order.
recording_states() {  # recording_states PROGRAM
  pactl list source-outputs | awk -v p="$1" '
    function done_() { if (name == p) { out = out sep vol " " mute; sep = "|" } }
    /^Source Output #/ { done_(); name = "" }
    $1 == "Mute:" { mute = $2 }
    $1 == "Volume:" { vol = $3 " " $10 }
    $1 == "application.name" { name = $0; sub(/^[^"]*"/, "", name); sub(/"$/, "", name) }
    END { done_(); print out }'
}
recordings_of() {  # recordings_of PROGRAM: how many streams it records on
  pactl list source-outputs | grep -cF "application.name = \"$1\"" || true
}
add_recording() {  # add_recording PROGRAM [PACAT-OPTION...]
  local program=$1 before
  shift
  before=$(recordings_of "$program")
  _private_server_spawn "stream-${#PRIVATE_SERVER_PIDS[@]}" pacat --record \
    --raw "--property=application.name=$program" "$@" /dev/null
  recorded+=("${PRIVATE_SERVER_PIDS[-1]}")
  _private_server_wait "the recording of $program" \
    sh -c "[ \"\$(pactl list source-outputs | grep -cF 'application.name = \"$program\"')\" -gt $before ]"
}
# As await_sinks, for the sources of PROGRAM's recording streams.
await_sources() { await_held recording_sources "$@"; }  # PROGRAM SOURCES
recorded=()
pactl set-default-source mic
pactl set-source-mute mic 0
add_recording Caller
add_recording Caller
add_recording Taper
# Caller plays as well, and records what the speakers play (their monitor).
add_stream Caller
caller_playing=$STREAM_PID
caller_sink=$(stream_sinks Caller)
add_recording Caller --device=spk.monitor
settings rec.txt "[Playback]" "[Recording]" "[Applications]" \
  "[Recording applications]" "Caller > Webcam-Mikrofon" "30000" \
  "Taper" "20000,M"
run "$KELVARON" rec.txt
expect "recording: no output" "$STATUS $OUT$ERR" "0 "
await_sources Caller "cam|cam|spk.monitor" || {
  echo "note: rec.txt: Caller's recording relinked after the run, which runs again"
  "$KELVARON" rec.txt
  await_sources Caller "cam|cam|spk.monitor" || true
}
expect "recording: Caller's microphone streams moved and set, its monitor's stays" \
  "$(recording_sources Caller) $(recording_states Caller)" \
  "cam|cam|spk.monitor 30000 30000 no|30000 30000 no|30000 30000 no"
expect "recording: a plain entry sets level and mute where it records" \
  "$(recording_sources Taper) $(recording_states Taper)" \
  "mic 20000 20000 yes"
expect "recording: the program's playing stream is left alone" \
  "$(stream_sinks Caller) $(stream_states Caller)" "$caller_sink 65536 65536 no"
settings play.txt "[Playback]" "[Recording]" "[Applications]" \
  "Caller > Kopfhörer (USB)" "10000"
"$KELVARON" play.txt
await_sinks Caller usb || true
expect "recording: the playing program's entry leaves its recording alone" \
  "$(stream_sinks Caller) $(recording_sources Caller) $(recording_states Caller)" \
  "usb cam|cam|spk.monitor 30000 30000 no|30000 30000 no|30000 30000 no"
run "$KELVARONCTL" list
expect "recording: list shows each recording program's device" \
  "$STATUS $(sed -n '/^destination 3 /,$p' "$WORK/out" | sed -nE 's/^  source [0-9]+ +"(Caller|Taper)" +volume [0-9]+, (not )?muted//p' | paste -sd'|')" \
  '0 , device "Webcam-Mikrofon"|, device "Microphone"'
run "$KELVARONCTL" save -
expect "recording: save writes the section" \
  "$STATUS $(sed -n '/^\[Recording applications\]$/,$p' "$WORK/out" | paste -sd'|')" \
  "0 [Recording applications]|Caller > Webcam-Mikrofon|30000|Taper|20000,M"
run "$KELVARONCTL" check rec.txt
expect "recording: check finds it in force" \
  "$STATUS $(grep -c '^rec.txt:5: "Caller": no change$' "$WORK/out")" "0 1"
end_stream "$caller_playing"
for pid in "${recorded[@]}"; do end_stream "$pid" source-outputs; done

now_ms() { echo $(($(date +%s%N) / 1000000)); }

echo "== $KIND: a server that stops answering"
kill -STOP "$PRIVATE_SERVER_PID"
start=$(now_ms)
run "$KELVARON" a.txt
took=$(($(now_ms) - start))
kill -CONT "$PRIVATE_SERVER_PID"
expect "frozen: notice" "$ERR" "Kelvaron: mixerGetNumDevs error"
expect "frozen: exit status" "$STATUS" "1"
expect "frozen: ends within 20 s" "$([ "$took" -lt 20000 ] && echo yes || echo "$took ms")" "yes"
expect "frozen: the server answers after" "$(pactl info > /dev/null && echo yes)" "yes"
# check gives its report all the same: what the file alone tells.
kill -STOP "$PRIVATE_SERVER_PID"
start=$(now_ms)
run "$KELVARONCTL" check a.txt
took=$(($(now_ms) - start))
kill -CONT "$PRIVATE_SERVER_PID"
expect "frozen check: the report, the notice, status 1, within 20 s" \
  "$STATUS $(grep -c -e '^a.txt: warning: the device cannot be read: the sound system did not answer in time$' -e '^a.txt: entries: 6, warnings: 1, notices: 0$' "$WORK/out") $ERR $([ "$took" -lt 20000 ] && echo in-time || echo "$took ms")" \
  "1 2 Kelvaron: mixerGetNumDevs error in-time"

echo "== $KIND: a server killed while the run waits for it"
kill -STOP "$PRIVATE_SERVER_PID"
start=$(now_ms)
KELVARON_MIXER=endpoints "$KELVARON" a.txt > "$WORK/out" 2> "$WORK/err" &
pid=$!
sleep 1
kill -KILL "$PRIVATE_SERVER_PID"
STATUS=0
wait "$pid" || STATUS=$?
took=$(($(now_ms) - start))
expect "killed: notice" "$(cat "$WORK/err")" "Kelvaron: mixerGetNumDevs error"
expect "killed: exit status" "$STATUS" "1"
expect "killed: ends at once" "$([ "$took" -lt 5000 ] && echo yes || echo "$took ms")" "yes"

checks_done "endpoints_test ($KIND)"
