#!/usr/bin/env bash
# Builds kelvaron and runs it on examples/sndvol.txt, showing the mixer
# (`amixer`) before and after. Where the machine has no mixer of its own (no
# sound server and no card), a private PulseAudio server is started for the
# run and stopped again. Installs what it needs (run as root), unless
# KELVARON_SKIP_INSTALL=1.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
cd "$ROOT"

if [ "${KELVARON_SKIP_INSTALL:-}" != 1 ]; then
  apt-get update -q
  DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends \
    cmake ninja-build g++ libgtest-dev \
    libasound2-dev alsa-utils pulseaudio pulseaudio-utils libasound2-plugins \
    libcli11-dev
fi

cmake --preset linux
cmake --build --preset linux

KELVARON="$ROOT/build/linux/kelvaron"
SETTINGS="$ROOT/examples/sndvol.txt"

if [ -z "$(amixer scontrols 2> /dev/null)" ]; then
  echo "== no mixer on this machine: starting a private PulseAudio server"
  # shellcheck source=../tests/alsa/private_pulse.sh
  source "$ROOT/tests/alsa/private_pulse.sh"
  WORK=$(mktemp -d /tmp/kelvaron-run-XXXXXX)
  trap 'private_pulse_stop; rm -rf "$WORK"' EXIT
  private_pulse_env "$WORK"
  private_pulse_start
fi

echo "== settings: $SETTINGS"
cat "$SETTINGS"
echo "== mixer before"
amixer
echo "== kelvaron $SETTINGS"
status=0
"$KELVARON" "$SETTINGS" || status=$?
echo "(exit status $status)"
echo "== mixer after"
amixer
exit "$status"
