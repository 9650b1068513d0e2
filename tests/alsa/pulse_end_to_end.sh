#!/usr/bin/env bash
# The built program against a private PulseAudio server, as a user runs it:
# settings files must reach the server's mixer exactly as `amixer` then shows
# it, and the program's notices and exit status must be those of each case.
# Usage: pulse_end_to_end.sh PATH-TO-KELVARON [PATH-TO-KELVARONCTL]
set -euo pipefail
# The ALSA mixer, reaching the server through ALSA's pulse plugin (the
# server's own devices are tested in tests/endpoints/).
export KELVARON_MIXER=alsa

KELVARON=$(realpath "$1")
# kelvaronctl: the second argument, or the one in kelvaron's folder.
KELVARONCTL=$(realpath "${2:-$(dirname "$1")/kelvaronctl}")
HERE=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=private_pulse.sh
source "$HERE/private_pulse.sh"

WORK=$(mktemp -d /tmp/kelvaron-e2e-XXXXXX)
trap 'private_pulse_stop; rm -rf "$WORK"' EXIT
private_pulse_env "$WORK/pulse"
mkdir "$WORK/cwd"
cd "$WORK/cwd"

# shellcheck source=../checks.sh
source "$HERE/../checks.sh"

# Runs the program; OUT, ERR and STATUS hold what it did.
run() {
  STATUS=0
  "$KELVARON" "$@" > "$WORK/out" 2> "$WORK/err" || STATUS=$?
  OUT=$(cat "$WORK/out")
  ERR=$(cat "$WORK/err")
}

# A control as amixer shows it: value and switch of each channel.
levels() {
  amixer sget "$1" |
    sed -nE 's/^ *Front (Left|Right): (Playback|Capture) (-?[0-9]+) .*\[(on|off)\]$/\3 \4/p' |
    paste -sd' '
}

settings() {  # settings FILE LINE...: a settings file, one argument a line
  local file=$1
  shift
  printf '%s\n' "$@" > "$file"
}

echo "== no sound server and no card"
if compgen -G "/dev/snd/controlC*" > /dev/null; then
  echo "skipped: this machine has a sound card"
else
  settings a.txt "[Playback]" "Master" "1000"
  run a.txt
  expect "notice" "$ERR" "Kelvaron: mixerGetNumDevs error"
  expect "exit status" "$STATUS" "1"
fi

private_pulse_start

echo "== settings reach the server's mixer"
settings a.txt "[Playback]" "Master" "20000,M" "[Recording]" "Capture" "65535"
run a.txt
expect "no output" "$OUT$ERR" ""
expect "exit status" "$STATUS" "0"
expect "Master" "$(levels Master)" "20000 off 20000 off"
expect "Capture" "$(levels Capture)" "65536 on 65536 on"

settings a.txt "[Playback]" "Master" "65535" "[Recording]" "Capture" "0,M"
run a.txt
expect "Master unmuted" "$(levels Master)" "65536 on 65536 on"
expect "Capture muted" "$(levels Capture)" "0 off 0 off"

echo "== a level above 65535 is refused"
settings a.txt "[Playback]" "Master" "70000" "[Recording]" "Capture" "16384"
run a.txt
expect "notice" "$ERR" "Kelvaron: mixerSetControlDetails error"
expect "exit status" "$STATUS" "0"
expect "Master unchanged" "$(levels Master)" "65536 on 65536 on"
expect "later entries applied" "$(levels Capture)" "16384 on 16384 on"

echo "== missing settings file"
run missing.txt
expect "notice" "$ERR" "Kelvaron: fopen error"
expect "exit status" "$STATUS" "0"
expect "no output" "$OUT" ""

echo "== file ending after a name line"
settings a.txt "[Playback]" "Master" "16384,M" "Master"
run a.txt
expect "notice" "$ERR" "Kelvaron: file is not correct"
expect "exit status" "$STATUS" "0"
expect "entries before it applied" "$(levels Master)" "16384 off 16384 off"

echo "== two arguments: sndvol.txt of the current folder"
settings sndvol.txt "[Playback]" "Master" "30000"
settings b.txt "[Playback]" "Master" "1000"
run b.txt b.txt
expect "no output" "$OUT$ERR" ""
expect "exit status" "$STATUS" "0"
expect "Master from sndvol.txt" "$(levels Master)" "30000 on 30000 on"
run
expect "no argument: sndvol.txt" "$ERR$(levels Master)" "30000 on 30000 on"

# kelvaronctl beside kelvaron: save, a change with amixer, kelvaron on the
# saved file, a second save; check and list.
ctl() {
  STATUS=0
  "$KELVARONCTL" "$@" > "$WORK/out" 2> "$WORK/err" || STATUS=$?
  OUT=$(cat "$WORK/out")
  ERR=$(cat "$WORK/err")
}

echo "== kelvaronctl: save, change, apply with kelvaron, save again"
amixer -q sset Master 40000 unmute
amixer -q sset Capture 12345 nocap
ctl save saved.txt
expect "save: exit status" "$STATUS" "0"
expect "save: no output" "$OUT$ERR" ""
expect "saved file" "$(cat saved.txt)" "$(printf '%s\n' "[Master]" "Master" \
  "39999" "[Capture]" "Capture" "12345,M")"
ctl save -
expect "save to standard output" "$OUT" "$(cat saved.txt)"
amixer -q sset Master 10% mute
amixer -q sset Capture 90% cap
ctl check saved.txt
expect "check: exit status" "$STATUS" "0"
expect "check: what would change" "$OUT" "$(printf '%s\n' \
  'saved.txt:2: "Master": volume 6554 -> 39999, mute on -> off' \
  'saved.txt:5: "Capture": volume 58981 -> 12345, mute off -> on' \
  'saved.txt: a run changes "Master": volume 6554 -> 39999, mute on -> off; "Capture": volume 58981 -> 12345, mute off -> on' \
  'saved.txt: entries: 2, warnings: 0, notices: 0')"
expect "check changes nothing" "$(levels Master)" "6554 off 6554 off"
run saved.txt
expect "kelvaron: no output" "$OUT$ERR" ""
expect "kelvaron: exit status" "$STATUS" "0"
ctl save again.txt
expect "second save: exit status" "$STATUS" "0"
expect "second save is identical" "$(cmp saved.txt again.txt && echo same)" \
  "same"
expect "Master is back" "$(levels Master)" "40000 on 40000 on"
expect "Capture is back" "$(levels Capture)" "12345 off 12345 off"

echo "== kelvaronctl: check finds the traps, list shows the lines"
settings traps.txt "[Playback]" "Mastr" "50%" "Master" "70000,m"
ctl check traps.txt
expect "check: exit status" "$STATUS" "1"
expect "check: a name with the nearest one" "$(grep -c \
  '^traps.txt:2: warning: "Mastr" matches no line .*nearest: "Master"$' \
  "$WORK/out")" "1"
expect "check: the refusal a run would meet" \
  "$(grep -c '^traps.txt:4: notice: mixerSetControlDetails error$' \
  "$WORK/out")" "1"
ctl check missing.txt
expect "check: missing file" "$STATUS $(grep -c 'notice: fopen error' \
  "$WORK/out")" "1 1"
ctl list
expect "list: exit status" "$STATUS" "0"
expect "list" "$OUT" "$(printf '%s\n' 'destination 0 "Master"' \
  '  line      "Master"  volume 39999, not muted' \
  'destination 1 "Capture"' \
  '  line      "Capture"  volume 12345, muted')"
ctl --version
expect "version" "$OUT" "1.0.0"

echo "== kelvaronctl: the command line"
while IFS='|' read -r words want; do
  # shellcheck disable=SC2086 # the words are the arguments
  ctl $words
  expect "command line: '$words'" "$STATUS $ERR" "2 kelvaronctl: $want"
done <<'CASES'
frob|unknown command "frob"; the commands are list, save, check, watch and where
--frob|unknown option "--frob" (see kelvaronctl --help)
check --frob|check: unknown option "--frob" (see kelvaronctl check --help)
check a b|check: unexpected argument "b" (see kelvaronctl check --help)
|a command is required: list, save, check, watch or where (see kelvaronctl --help)
CASES
ctl --help
expect "--help: the five commands" \
  "$STATUS $(grep -cE '^  (list|save|check|watch|where) ' "$WORK/out")" "0 5"
ctl check --help
expect "check --help: its own notes only" \
  "$STATUS $(grep -c -e 'FILE:LINE' -e 'SIGINT' -e 'cannot hold' "$WORK/out")" "0 1"

checks_done pulse_end_to_end
