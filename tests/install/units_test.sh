#!/usr/bin/env bash
# The systemd user units as `cmake --install` puts them (the package tests
# run `systemd-analyze --user verify` on them): `systemd-analyze security`
# rates each at an exposure of 6.0 or less, and both programs work against a
# private sound server under the system call filter made from the unit's own
# lines (unit_seccomp.py): kelvaron applies a file, kelvaronctl watch applies
# it, sets a device that arrives and ends with status 0 on SIGTERM.
#
# Usage: units_test.sh BUILD_DIR
set -euo pipefail

build=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
watch_pid=
cleanup() {
  if [ -n "$watch_pid" ]; then
    kill "$watch_pid" 2> /dev/null || true
    wait "$watch_pid" 2> /dev/null || true
  fi
  private_server_stop 2> /dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
# shellcheck source=../checks.sh
source "$here/../checks.sh"
# shellcheck source=../endpoints/private_server.sh
. "$here/../endpoints/private_server.sh"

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
check "kelvaron.service reads the settings from the user's configuration folder" \
  grep -q '^ExecStart=.* %E/kelvaron/sndvol.txt$' "$units/kelvaron.service"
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

status=0
"${under_filter[@]}" "$units/kelvaron.service" "$prefix/bin/kelvaron" "$file" \
  > "$work/run.out" 2>&1 || status=$?
cat "$work/run.out"
check "kelvaron ends with status 0, silent" \
  test "$status" = 0 -a ! -s "$work/run.out"
expect "and set the default sink" "$(volume speakers)" 13107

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
