#!/usr/bin/env bash
# Runs the mixer contract tests of the libpulse system against a private
# PulseAudio server with two sinks and two sources and programs playing
# sound, and stops the server it started.
# Usage: pulse_contract.sh PATH-TO-TEST-BINARY [GTEST-ARGUMENTS...]
set -euo pipefail

TESTS=$(realpath "$1")
shift
HERE=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../endpoints/private_server.sh
source "$HERE/../endpoints/private_server.sh"

if ! command -v pulseaudio > /dev/null; then
  echo "skipped: pulseaudio is not installed"
  exit 77
fi

WORK=$(mktemp -d /tmp/kelvaron-contract-XXXXXX)
trap 'private_server_stop; rm -rf "$WORK"' EXIT
private_server_env "$WORK/server"
private_server_start pulseaudio
add_device pulseaudio sink contract_a "Speakers"
add_device pulseaudio sink contract_b "Headphones"
add_device pulseaudio source contract_c "Microphone"
add_device pulseaudio source contract_d "Line In"
# Programs playing sound: two streams of one, and the event sounds.
add_stream Player
add_stream Player
add_stream Chime media.role=event
export KELVARON_PRIVATE_SERVER=1
"$TESTS" "$@"
