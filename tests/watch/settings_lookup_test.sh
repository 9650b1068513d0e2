#!/usr/bin/env bash
# Which settings file kelvaronctl reads when none is named, against a
# private PulseAudio server: where, check and watch with no file at all
# (watch waits quietly), the machine's file, then the user's, made by save, taken
# over as soon as it appears; watch through a symbolic link (its target
# edited, the link pointed elsewhere), and a named file whose folder is
# removed or renamed and comes back, applied whole when it is back.
#
# Usage: settings_lookup_test.sh KELVARONCTL
set -euo pipefail

ctl=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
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

# shellcheck source=../checks.sh
source "$here/../checks.sh"

volume() { pactl get-sink-volume "$1" | awk 'NR == 1 { print $3 }'; }

out=$work/watch.out
# shellcheck source=watch_output.sh
. "$here/watch_output.sh"
# Line N without its time.
line() { sed -n "${1}p" "$out" | sed 's/^[0-9-]* [0-9:]* //'; }
start_watch() {
  : > "$out"
  "$ctl" watch "$@" > "$out" 2> "$work/watch.err" &
  watch_pid=$!
}
stop_watch() {
  kill -TERM "$watch_pid"
  wait "$watch_pid" || true
  watch_pid=
}

private_server_env "$work/server"
export XDG_CONFIG_DIRS="$work/xdg"
user=$XDG_CONFIG_HOME/kelvaron/sndvol.txt
machine=$XDG_CONFIG_DIRS/kelvaron/sndvol.txt
private_server_start pulseaudio
add_device pulseaudio sink speakers Speakers
pactl set-default-sink speakers

echo "== no settings file at any place"
status=0
"$ctl" check > "$work/check.out" 2> "$work/check.err" || status=$?
expect "check: exit status" "$status" 1
expect "check: it says where it looked" "$(cat "$work/check.err")" \
  "kelvaronctl: check: no settings file: none at \"$user\" nor \"$machine\"; name one, or make one with \"kelvaronctl save\""
status=0
"$ctl" where > "$work/where.out" 2> "$work/where.err" || status=$?
expect "where: exit status, nothing printed" "$status $(wc -c < "$work/where.out")" "1 0"
expect "where: it says where it looked" "$(cat "$work/where.err")" \
  "kelvaronctl: where: no settings file: none at \"$user\" nor \"$machine\"; name one, or make one with \"kelvaronctl save\""
start_watch
wait_lines 1
expect "watch: its first line says what it waits for" "$(line 1)" \
  "no settings file yet, waiting for one at \"$user\" or \"$machine\""
add_device pulseaudio sink headset Headset
sleep 1
expect "and it stays quiet, an arrival too" "$(wc -l < "$out")" 1

echo "== the machine's file appears"
mkdir -p "$(dirname "$machine")"
printf '[Playback]\nSpeakers\n13107\n' > "$machine"
wait_lines 2
expect "watch reads it whole" "$(line 2)" \
  "settings file now \"$machine\" (the machine's file), the whole file: \"Speakers\" 13107"
expect "and sets it" "$(volume speakers)" "$(volume_of_level 13107)"
status=0
"$ctl" check > "$work/check.out" 2> /dev/null || status=$?
expect "check names the machine's file first" "$(head -n 1 "$work/check.out")" \
  "settings file \"$machine\" (the machine's file)"
expect "and finds it in force" "$status" 0
expect "where prints the machine's file" "$("$ctl" where)" "$machine"

echo "== the user saves a file of their own"
status=0
"$ctl" save 2> "$work/save.err" || status=$?
expect "save: exit status" "$status" 0
check "save wrote the user's file, its folder made" test -s "$user"
check "and named it" grep -qF "saving the user's file \"$user\"" "$work/save.err"
check "the machine's file is untouched" \
  test "$(cat "$machine")" = "$(printf '[Playback]\nSpeakers\n13107')"
wait_lines 3
check "watch takes the user's file over, whole" \
  grep -q "^settings file now \"$user\" (the user's file), the whole file: " \
  <(line 3)
expect "where prints the user's file" "$("$ctl" where 2>&1)" "$user"
stop_watch

echo "== the user's file through a symbolic link"
mkdir -p "$work/dotfiles"
printf '[Playback]\nSpeakers\n19661\n' > "$work/dotfiles/a.txt"
printf '[Playback]\nSpeakers\n26214\n' > "$work/dotfiles/b.txt"
ln -sfn "$work/dotfiles/a.txt" "$user"
start_watch
wait_lines 2
expect "watch names the file it reads" "$(line 1)" \
  "settings file \"$user\" (the user's file)"
expect "and reads it through the link" "$(line 2)" \
  'started, the whole file: "Speakers" 19661'
# Written in place, in the link's target's folder.
printf '[Playback]\nSpeakers\n22937\n' > "$work/dotfiles/a.txt"
wait_lines 3
expect "an edit of the target is applied" "$(line 3)" \
  'settings file changed, the whole file: "Speakers" 22937'
ln -sfn "$work/dotfiles/b.txt" "$user"
wait_lines 4
expect "the link pointed elsewhere is applied" "$(line 4)" \
  'settings file changed, the whole file: "Speakers" 26214'
printf '[Playback]\nSpeakers\n29490\n' > "$work/dotfiles/b.txt"
wait_lines 5
expect "and then the new target's edits" "$(line 5)" \
  'settings file changed, the whole file: "Speakers" 29490'
expect "the device has the last level" "$(volume speakers)" \
  "$(volume_of_level 29490)"
stop_watch

echo "== a named file whose folder goes and comes back"
named=$work/named/sndvol.txt
mkdir -p "$work/named"
printf '[Playback]\nSpeakers\n6553\n' > "$named"
start_watch "$named"
wait_lines 1
expect "a named file is not looked up" "$(line 1)" \
  'started, the whole file: "Speakers" 6553'
rm -rf "$work/named"
wait_lines 2
expect "its folder removed: the last file stays" "$(line 2)" \
  'settings file cannot be read, the last one read stays in force: [Kelvaron: fopen error]'
mkdir -p "$work/named"
printf '[Playback]\nSpeakers\n9830\n' > "$named"
wait_lines 3
expect "made again: applied whole" "$(line 3)" \
  'settings file back, the whole file: "Speakers" 9830'
mv "$work/named" "$work/named.away"
wait_lines 4
expect "renamed away: the last file stays" "$(line 4)" \
  'settings file cannot be read, the last one read stays in force: [Kelvaron: fopen error]'
printf '[Playback]\nSpeakers\n16384\n' > "$work/named.away/sndvol.txt"
mv "$work/named.away" "$work/named"
wait_lines 5
expect "renamed back: applied whole, as it is now" "$(line 5)" \
  'settings file back, the whole file: "Speakers" 16384'
expect "the device has its level" "$(volume speakers)" \
  "$(volume_of_level 16384)"
sleep 0.5
expect "nothing more was told" "$(wc -l < "$out")" 5
stop_watch
check "watch wrote nothing to stderr" test ! -s "$work/watch.err"

checks_done "settings lookup"
