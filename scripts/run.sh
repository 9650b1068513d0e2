#!/usr/bin/env bash
# Builds kelvaron and runs it on examples/sndvol.txt, showing the devices as
# kelvaron sees them (`kelvaronctl list`) before and after. Where no sound
# server answers, a private PulseAudio server with the example's devices is
# started for the run and stopped again. Installs what it needs (run as
# root), unless KELVARON_SKIP_INSTALL=1.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
cd "$ROOT"

if [ "${KELVARON_SKIP_INSTALL:-}" != 1 ]; then
  apt-get update -q
  DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends \
    cmake ninja-build g++ libgtest-dev pkg-config \
    libasound2-dev alsa-utils pulseaudio pulseaudio-utils libasound2-plugins \
    libcli11-dev libpulse-dev libsystemd-dev
fi

cmake --preset linux
cmake --build --preset linux

KELVARON="$ROOT/build/linux/kelvaron"
KELVARONCTL="$ROOT/build/linux/kelvaronctl"
SETTINGS="$ROOT/examples/sndvol.txt"

if ! pactl info > /dev/null 2>&1; then
  echo "== no sound server answers: starting a private PulseAudio server"
  # shellcheck source=../tests/endpoints/private_server.sh
  source "$ROOT/tests/endpoints/private_server.sh"
  WORK=$(mktemp -d /tmp/kelvaron-run-XXXXXX)
  trap 'private_server_stop; rm -rf "$WORK"' EXIT
  private_server_env "$WORK"
  private_server_start pulseaudio
  add_device pulseaudio sink speakers "Speakers"
  add_device pulseaudio sink headset "USB Headset"
  add_device pulseaudio source mic "Microphone"
  add_device pulseaudio source headset-mic "USB Headset Microphone"
  pactl set-default-sink speakers
  pactl set-default-source mic
  # A program playing sound (silence), for the third section.
  add_stream "Music Player"
fi

echo "== settings: $SETTINGS"
cat "$SETTINGS"
echo "== devices before"
"$KELVARONCTL" list
echo "== kelvaron $SETTINGS"
status=0
"$KELVARON" "$SETTINGS" || status=$?
echo "(exit status $status)"
echo "== devices after"
"$KELVARONCTL" list
exit "$status"
