#!/usr/bin/env bash
# The systemd user units as `cmake --install` puts them (the package tests
# run `systemd-analyze --user verify` on them): `systemd-analyze security`
# rates each at an exposure of 6.0 or less, and both programs work against a
# private sound server under the system call filter made from the unit's own
# lines (unit_seccomp.py): kelvaron.service's own command lines skip a user
# with no settings file, apply the machine's file to a user without one of
# their own and the user's over it; kelvaronctl watch applies a file, sets a
# device that arrives and ends with status 0 on SIGTERM.
#
# Usage: units_test.sh BUILD_DIR
set -euo pipefail

build=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../checks.sh
source "$here/../checks.sh"
# shellcheck source=../endpoints/private_server.sh
. "$here/../endpoints/private_server.sh"
work=$(mktemp -d)
watch_pid=
cleanup() {
  end_processes $watch_pid
  private_server_stop
  rm -rf "$work"
}
trap cleanup EXIT

prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" > /dev/null
units=$prefix/lib/systemd/user
mkdir -m 700 "$work/runtime"

echo "== the units as installed"
for name in kelvaron.service kelvaron-watch.service; do
  exposure=$(XDG_RUNTIME_DIR=$work/runtime systemd-analyze security \
    --offline=true --user "$units/$name" 2>&1 |
    sed -n 's/.*Overall exposure level for .*: \([0-9.]*\) .*/\1/p')
  echo "$name: exposure $exposure"
  check "$name has an exposure of at most 6.0" \
    awk -v e="$exposure" 'BEGIN { exit !(e != "" && e <= 6.0) }'
done
check "kelvaron.service has no condition on a path: the lookup decides" \
  eval "! grep -q '^ConditionPathExists=' '$units/kelvaron.service'"
check "kelvaron-watch.service looks its file up, and starts without one" \
  test "$(grep -c '^ExecStart=.* watch$\|^ConditionPathExists=' \
    "$units/kelvaron-watch.service")" = 1
check "kelvaron-watch.service pauses at least a second before a restart" \
  grep -qx 'RestartSec=[1-9][0-9]*' "$units/kelvaron-watch.service"

echo "== the programs under the units' system call filter"
private_server_env "$work/server"
private_server_start pulseaudio
add_device pulseaudio sink speakers Speakers
pactl set-default-sink speakers
file=$work/sndvol.txt
printf '[Playback]\nPlayback\n13107\nHeadset\n26214\n' > "$file"
# under_filter UNIT PROGRAM [ARGUMENT...]: Debian's python3, which has the
# binding, whatever python3 comes first in PATH.
under_filter=(/usr/bin/python3 "$here/unit_seccomp.py")
# A sanitized build's leak check stops the process with ptrace at its exit,
# which the unit's filter refuses, as it should.
[ -z "${KELVARON_SANITIZED:-}" ] ||
  export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
volume() { pactl get-sink-volume "$1" | awk 'NR == 1 { print $3 }'; }

# unit_line KEY: runs kelvaron.service's KEY= command line as its manager
# would (each $$ a $), under the unit's filter, with the machine's
# configuration folder in $work/xdg; its status in $status, its output in
# $work/run.out.
unit_line() {
  local line
  line=$(sed -n "s/^$1=//p" "$units/kelvaron.service")
  line=${line//\$\$/\$}
  local words
  eval "words=($line)"
  status=0
  XDG_CONFIG_DIRS=$work/xdg \
    "${under_filter[@]}" "$units/kelvaron.service" "${words[@]}" \
    > "$work/run.out" 2>&1 || status=$?
  cat "$work/run.out"
}
users=$XDG_CONFIG_HOME/kelvaron/sndvol.txt
machines=$work/xdg/kelvaron/sndvol.txt

unit_line ExecCondition
check "kelvaron.service: with no settings file at all its condition skips the run" \
  test "$status" -ge 1 -a "$status" -le 254
mkdir -p "$(dirname "$machines")"
cp "$file" "$machines"
unit_line ExecCondition
expect "with the machine's file its condition lets it run" "$status" 0
unit_line ExecStart
check "the run ends with status 0, silent" \
  test "$status" = 0 -a ! -s "$work/run.out"
expect "and sets the machine's file for a user without one" "$(volume speakers)" 13107
mkdir -p "$(dirname "$users")"
printf '[Playback]\nPlayback\n19661\n' > "$users"
unit_line ExecStart
expect "a user's own file is set over the machine's" "$(volume speakers)" 19661
rm "$users" "$machines"
unit_line ExecStart
check "a file gone after the condition ends the run with a failure, not a run on no file" \
  test "$status" = 1 -a "$(volume speakers)" = 19661

pactl set-sink-volume speakers 65536
"${under_filter[@]}" "$units/kelvaron-watch.service" "$prefix/bin/kelvaronctl" watch "$file" \
  > "$work/watch.out" 2> "$work/watch.err" &
watch_pid=$!
tries=0
until [ "$(volume speakers)" = 13107 ] || [ "$tries" -ge 100 ]; do
  tries=$((tries + 1))
  sleep 0.05
done
expect "kelvaronctl watch applied the file" "$(volume speakers)" 13107
add_device pulseaudio sink headset Headset
tries=0
until [ "$(volume headset)" = 26214 ] || [ "$tries" -ge 100 ]; do
  tries=$((tries + 1))
  sleep 0.05
done
expect "and set a device that arrived" "$(volume headset)" 26214
kill -TERM "$watch_pid"
status=0
wait "$watch_pid" || status=$?
watch_pid=
cat "$work/watch.out" "$work/watch.err"
expect "SIGTERM ends it with status 0" "$status" 0
check "nothing was written to stderr" test ! -s "$work/watch.err"

checks_done units_test
