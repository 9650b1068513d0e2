#!/usr/bin/env bash
# The notices of a run on the desktop, against a private session bus that
# the test starts, with dbus-monitor watching it: a failing run of kelvaron
# sends one Notify with its notices in plain words (the file, the line and
# entry, what went wrong, and the command that tells more), and a failing
# apply under kelvaronctl watch one with its notices' texts, whatever the
# notification service; a run with nothing to tell, and kelvaron --help and
# --version, send none. A notification service that does not answer holds
# up none of watch's applies, nor its end. With no notification service, with a bus that
# does not answer, and with no bus at all, a run ends within the bound of the
# notification and its notices are on stderr all the same.
#
# Usage: desktop_notice_test.sh KELVARON KELVARONCTL FAKE_SERVICE FAKE_CARD_CONF
set -euo pipefail

kelvaron=$(realpath "$1")
ctl=$(realpath "$2")
fake_service=$(realpath "$3")
fake_card_conf=$(realpath "$4")
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../endpoints/private_server.sh
. "$here/../endpoints/private_server.sh"
# shellcheck source=../checks.sh
source "$here/../checks.sh"

work=$(mktemp -d)
bus_pid='' monitor_pid='' service_pid='' watch_pid=''
stop() {  # stop PID: ends a process this test started
  if [ -n "$1" ]; then
    kill -CONT "$1" 2> /dev/null || true
    kill "$1" 2> /dev/null || true
    wait "$1" 2> /dev/null || true
  fi
}
cleanup() {
  stop "$watch_pid"
  stop "$service_pid"
  stop "$monitor_pid"
  stop "$bus_pid"
  private_server_stop
  rm -rf "$work"
}
trap cleanup EXIT

# Waits (bounded) until COMMAND succeeds.
wait_for() {  # wait_for WHAT COMMAND...
  local what=$1 tries=0
  shift
  until "$@"; do
    tries=$((tries + 1))
    if [ "$tries" -ge 100 ]; then
      echo "$what did not happen" >&2
      return 1
    fi
    sleep 0.05
  done
}

# HOME, XDG_RUNTIME_DIR and DBUS_SESSION_BUS_ADDRESS of the test's own.
private_server_env "$work/server"
bus_socket=$PRIVATE_SERVER_DIR/run/bus
dbus-daemon --session --nofork --print-address \
  --address="$DBUS_SESSION_BUS_ADDRESS" > "$work/bus.address" 2> /dev/null &
bus_pid=$!
wait_for "the session bus" test -S "$bus_socket"
monitor=$work/monitor.log
dbus-monitor --session > "$monitor" 2> /dev/null &
monitor_pid=$!
# Its first lines are its own name, given and lost as it becomes a monitor.
wait_for "the monitor" grep -q NameLost "$monitor"

# The Notify calls the monitor has seen so far.
notify_count() {
  grep -c "member=Notify$" "$monitor" || true
}
# (The count is taken at each try, not once when the wait begins.)
notified() { [ "$(notify_count)" -ge "$1" ]; }
wait_notifies() { wait_for "Notify call $1" notified "$1"; }

# Runs kelvaron on the test card (or on no mixer at all: ALSA_CONFIG_PATH
# /dev/null), with RUN_STATUS, RUN_ERR (its stderr) and RUN_MS (how long it
# took) set.
run() {  # run CONFIG SETTINGS
  local start end
  start=$(date +%s%N)
  RUN_STATUS=0
  KELVARON_MIXER=alsa ALSA_CONFIG_PATH=$1 KELVARON_FAKE_STATE="$work/card" \
    "$kelvaron" "$2" > "$work/out" 2> "$work/err" || RUN_STATUS=$?
  end=$(date +%s%N)
  RUN_MS=$(((end - start) / 1000000))
  RUN_ERR=$(cat "$work/out" "$work/err")
}
# The notification's bound is 1 s; the margin is for a busy machine. Without
# the bound a bus that does not answer holds a run for the library's 25 s.
in_time() { [ "$RUN_MS" -lt 2000 ]; }

missing=$work/missing.txt
notices_missing=$'Kelvaron: fopen error\nKelvaron: mixerGetNumDevs error'

# No notification service on the bus: the call is made, and refused at once.
run /dev/null "$missing"
expect "no service: the notices on stderr" "$RUN_ERR" "$notices_missing"
expect "no service: exit status" "$RUN_STATUS" 1
check "no service: within the bound (${RUN_MS} ms)" in_time
wait_notifies 1

record=$work/notifications
"$fake_service" "$record" 2> "$work/service.log" &
service_pid=$!
wait_for "the notification service" test -e "$record"

# The notification as the service gets it, replacing none or the one of id $1.
header() {
  echo "app=Kelvaron replaces=${1:-0} icon=dialog-error summary=Kelvaron urgency=2 timeout=-1"
}
run /dev/null "$missing"
expect "missing file: the notices on stderr" "$RUN_ERR" "$notices_missing"
wait_notifies 2
no_device="No sound device was found: the sound server is not running, or there is no sound card."
expect "missing file: one notification with both notices in plain words" \
  "$(cat "$record")" \
  "$(header)
The settings file does not exist: $missing.
$no_device
For details: kelvaronctl check $missing
."

# Six entries marked S on lines without a selection list, and a last name
# without its level: seven notices, one notification.
settings=$work/failing.txt
{
  echo "[Playback]"
  for line in PCM CD Line Mic Headphone Master; do printf '%s\n1000,S\n' "$line"; done
  echo PCM
} > "$settings"
: > "$record"
run "$fake_card_conf" "$settings"
expect "failing entries: seven lines on stderr" \
  "$(grep -c '^Kelvaron: ' <<< "$RUN_ERR")" 7
wait_notifies 3
no_list="the line has no volume, or no selection list to take the mark S."
expect "failing entries: the first four and how many more" "$(cat "$record")" \
  "$(header)
$settings, line 14: the name \"PCM\" has no level line after it; the file ends there.
$settings, line 2 (the 1st entry of section 1 [Playback], \"PCM\"): $no_list
$settings, line 4 (the 2nd entry of section 1 [Playback], \"CD\"): $no_list
$settings, line 6 (the 3rd entry of section 1 [Playback], \"Line\"): $no_list
and 3 more
For details: kelvaronctl check $settings
."

# A run with nothing to tell is silent on the desktop too.
printf '[Playback]\nPCM\n1000\n' > "$work/good.txt"
: > "$record"
run "$fake_card_conf" "$work/good.txt"
expect "clean run: silent" "$RUN_ERR|$RUN_STATUS" "|0"

# --help and --version alone are answered on stdout, without a notice.
for option in --help --version; do
  status=0
  "$kelvaron" "$option" > "$work/out" 2> "$work/err" || status=$?
  expect "kelvaron $option: exit status 0, nothing on stderr" \
    "$status|$(cat "$work/err")" "0|"
  expect "kelvaron $option: its answer" "$(head -n 1 "$work/out")" \
    "$([ "$option" = --help ] && echo 'Usage: kelvaron [SETTINGS-FILE]' ||
      echo 1.0.0)"
done

# kelvaronctl watch: each apply with notices tells one notification,
# besides its line; the same notices again replace the one shown (the
# service's ids count from 1: two runs above, then watch's first two).
private_server_start pulseaudio
watch_out=$work/watch.out
"$ctl" watch "$missing" > "$watch_out" 2>&1 &
watch_pid=$!
wait_for "watch's first line" grep -q "fopen error" "$watch_out"
wait_notifies 4
# A device that arrives while no file has been read: nothing to apply, and
# nothing to tell.
add_device pulseaudio sink headset "Headset"
wait_for "the arrival's line" grep -q "Headset" "$watch_out"
# The file comes, with a level the device refuses: a notification of its
# own; the same file written again gives the same notice, which replaces it.
printf '[Playback]\nHeadset\n70000\n' > "$missing"
wait_notifies 5
printf '[Playback]\nHeadset\n70000\n' > "$missing"
wait_notifies 6
expect "watch: one notification per apply, a repeat replacing it" \
  "$(cat "$record")" \
  "$(header)"$'\nfopen error\n.\n'"$(header)"$'\nmixerSetControlDetails error\n.\n'"$(header 4)"$'\nmixerSetControlDetails error\n.'
expect "watch: a line per apply" "$(wc -l < "$watch_out")" 4
stop "$watch_pid"
watch_pid=
rm "$missing"

# A level past 65535 on the sound server's device, in a file whose name
# holds "&": the service reads markup, so it goes as an entity.
levels="$work/levels & more.txt"
printf '[Playback]\nHeadset\n70000\n' > "$levels"
: > "$record"
status=0
"$kelvaron" "$levels" > "$work/out" 2> "$work/err" || status=$?
expect "level past 65535: its notice, exit status 0" \
  "$(cat "$work/err")|$status" "Kelvaron: mixerSetControlDetails error|0"
wait_notifies 7
escaped=${levels//&/&amp;}
expect "level past 65535: the file, line and entry, and what is wrong" \
  "$(cat "$record")" "$(header)
$escaped, line 2 (the 1st entry of section 1 [Playback], \"Headset\"): level 70000 is more than 65535.
For details: kelvaronctl check \"$escaped\"
."

# A sound server that stops answering mid-run: the wait's notice ends the
# run at once, and reaches the desktop before it ends.
: > "$record"
kill -STOP "$PRIVATE_SERVER_PID"
status=0
"$kelvaron" "$work/good.txt" > "$work/out" 2> "$work/err" || status=$?
kill -CONT "$PRIVATE_SERVER_PID"
frozen_notice=$(sed -n 's/^Kelvaron: //p' "$work/err")
expect "frozen server: one notice, exit status 1" \
  "$(wc -l < "$work/err")|$status" "1|1"
wait_notifies 8
expect "frozen server: the notice on the desktop, in plain words" \
  "$frozen_notice|$(cat "$record")" "$frozen_notice|$(header)
The sound server does not answer: it is running but stopped responding, so the run ended.
For details: kelvaronctl check $work/good.txt
."
expect "one Notify per run, and none for a run without notices" \
  "$(notify_count)" 8

# A notification service that takes the calls and never answers: watch's
# failing applies keep their pace (each would wait the notification's bound
# of 1 s), and SIGTERM ends watch within about that bound.
kill -STOP "$service_pid"
frozen_file=$work/frozen.txt
{
  echo "[Playback]"
  for i in $(seq 10); do printf 'Slow %s
70000
' "$i"; done
} > "$frozen_file"
"$ctl" watch "$frozen_file" > "$watch_out" 2>&1 &
watch_pid=$!
wait_for "watch's first line" grep -q "nothing to apply" "$watch_out"
start=$(date +%s%N)
for i in $(seq 10); do add_device pulseaudio sink "slow$i" "Slow $i"; done
lines_by_now() { [ "$(wc -l < "$watch_out")" -ge 11 ]; }
wait_for "the ten arrivals' lines" lines_by_now || true
elapsed_ms=$((($(date +%s%N) - start) / 1000000))
echo "frozen service: ten failing arrivals applied in ${elapsed_ms} ms"
expect "frozen service: a failing apply per arrival" \
  "$(grep -c 'arrived: "Slow [0-9]*" 70000 \[Kelvaron: mixerSetControlDetails error\]$' "$watch_out")" 10
check "frozen service: the applies keep their pace (${elapsed_ms} ms)" \
  test "$elapsed_ms" -lt 4000
start=$(date +%s%N)
kill -TERM "$watch_pid"
status=0
wait "$watch_pid" || status=$?
watch_pid=
elapsed_ms=$((($(date +%s%N) - start) / 1000000))
expect "frozen service: SIGTERM ends watch with 0" "$status" 0
check "frozen service: within the notification's bound (${elapsed_ms} ms)" \
  test "$elapsed_ms" -lt 2500
kill -CONT "$service_pid"

# A bus that takes the connection and never answers.
kill -STOP "$bus_pid"
run /dev/null "$missing"
kill -CONT "$bus_pid"
expect "frozen bus: the notices on stderr" "$RUN_ERR" "$notices_missing"
check "frozen bus: within the bound (${RUN_MS} ms)" in_time

# No bus at all: an address where nothing listens, and none (the runtime
# folder has no bus either).
stop "$service_pid"
service_pid=
stop "$bus_pid"
bus_pid=
DBUS_SESSION_BUS_ADDRESS=unix:path=$work/nowhere run /dev/null "$missing"
expect "no bus: the notices on stderr" "$RUN_ERR" "$notices_missing"
check "no bus: within the bound (${RUN_MS} ms)" in_time
(
  unset DBUS_SESSION_BUS_ADDRESS
  run /dev/null "$missing"
  expect "no address: the notices on stderr" "$RUN_ERR" "$notices_missing"
  check "no address: within the bound (${RUN_MS} ms)" in_time
  checks_done desktop_notice_test
)
