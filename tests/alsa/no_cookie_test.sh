#!/usr/bin/env bash
# The built program, run by a user whose PulseAudio cookie cannot be loaded
# or made (a home folder nothing can be written to): the PulseAudio client
# library complains about it on stderr, and the program must stay silent
# all the same, and still set the mixer.
# Usage: no_cookie_test.sh PATH-TO-KELVARON
set -euo pipefail
# The ALSA mixer, reaching the server through ALSA's pulse plugin (the
# server's own devices are tested in tests/endpoints/).
export KELVARON_MIXER=alsa

KELVARON=$(realpath "$1")
HERE=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=private_pulse.sh
source "$HERE/private_pulse.sh"

WORK=$(mktemp -d /tmp/kelvaron-cookie-XXXXXX)
trap 'private_pulse_stop; rm -rf "$WORK"' EXIT
private_pulse_env "$WORK/pulse"
private_pulse_start

printf '[Playback]\nMaster\n32768,M\n' > "$WORK/settings.txt"
# 32768 of 65535 is 32769 of the server's 0..65536.
# Not even root can make a folder in /proc. Without a home of its own the
# program finds the server through ALSA's default configuration.
STATUS=0
HOME=/proc "$KELVARON" "$WORK/settings.txt" > "$WORK/out" 2> "$WORK/err" || STATUS=$?
# shellcheck source=../checks.sh
source "$HERE/../checks.sh"
expect "no output" "$(cat "$WORK/out" "$WORK/err")" ""
expect "exit status" "$STATUS" "0"
expect "Master set" "$(pactl get-sink-volume @DEFAULT_SINK@ | grep -o '^Volume: [^/]*') $(pactl get-sink-mute @DEFAULT_SINK@)" \
  "Volume: front-left: 32769  Mute: yes"
# What the library says without the program's care, so that the test
# shows it would catch it.
HOME=/proc amixer -D pulse sget Master > /dev/null 2> "$WORK/amixer-err" || true
expect "the library does complain" "$(grep -q cookie "$WORK/amixer-err" && echo yes)" "yes"
checks_done no_cookie_test
