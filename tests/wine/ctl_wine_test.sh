#!/usr/bin/env bash
# kelvaronctl.exe under Wine: a console program, so no X server is needed.
# `list` shows Wine's mixer device 0, and `check` tells what a run would do
# without handing anything to Wine's audio driver. (Wine's mixer state does
# not outlast a process, so there is no round trip here.)
#
# Usage: tests/wine/ctl_wine_test.sh path/to/kelvaronctl.exe   (as root)
#
# Everything lives in a temporary folder: a fresh Wine prefix and a private
# PulseAudio server with a null sink (Wine's mixer device 0, and an endpoint). The test ends
# what it started, by PID, and removes the folder.
set -euo pipefail

if [ $# -ne 1 ] || [ ! -f "$1" ]; then
  echo "usage: $0 path/to/kelvaronctl.exe" >&2
  exit 2
fi
exe=$(realpath "$1")

packages=(wine wine64 pulseaudio pulseaudio-utils)
if [ "${KELVARON_SKIP_INSTALL:-}" != 1 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get install -y -q --no-install-recommends "${packages[@]}" >/dev/null ||
    { apt-get update -q && apt-get install -y -q --no-install-recommends \
        "${packages[@]}" >/dev/null; }
fi

work=$(mktemp -d)
pulse_pid=
cleanup() {
  # The prefix's own wineserver ends the Wine processes of this prefix only.
  WINEPREFIX="$work/prefix" wineserver -k 2>/dev/null || true
  if [ -n "$pulse_pid" ]; then
    kill "$pulse_pid" 2>/dev/null || true
    wait "$pulse_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

export HOME="$work/home" XDG_RUNTIME_DIR="$work/run"
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
export PULSE_SERVER="unix:$XDG_RUNTIME_DIR/pulse/native"
pulseaudio -n --daemonize=no --exit-idle-time=-1 --disallow-exit \
  --use-pid-file=no -L module-null-sink -L module-native-protocol-unix \
  >"$work/pulse.log" 2>&1 &
pulse_pid=$!
for _ in $(seq 100); do pactl info >/dev/null 2>&1 && break; sleep 0.1; done
pactl info >/dev/null 2>&1 || fail "PulseAudio did not start"

# A throw-away Wine prefix, without a display; no Mono or Gecko prompts.
unset DISPLAY
export WINEPREFIX="$work/prefix" WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
wineboot -i >"$work/wineboot.log" 2>&1 ||
  fail "wineboot failed (see $work/wineboot.log)"
cd "$work"

# ctl NAME ARG...: runs kelvaronctl.exe; sets status, out and err (CR LF
# line ends made LF) and leaves Wine's audio trace in NAME.trace.
ctl() {
  local name=$1
  shift
  status=0
  WINEDEBUG=+pulse,+mmdevapi wine "$exe" "$@" >"$name.out" \
    2>"$name.trace" || status=$?
  out=$(tr -d '\r' <"$name.out")
}

# What Wine's audio driver was asked to set.
driver_writes() {
  grep -c 'SimpleAudioVolume_Set' "$1.trace" || true
}

# The checks below read Wine's WINMM mixer, whose lines are known; the
# endpoint mixer's list is checked at the end.
export KELVARON_MIXER=winmm

ctl version --version
[ "$status" = 0 ] && [ "$out" = "1.0.0" ] || fail "version: $status '$out'"
echo "ok: --version"

ctl list list
[ "$status" = 0 ] || fail "list: exit status $status"
[[ $out =~ ^'destination 0 "Master Volume"'$'\n''  line      "Master Volume"  volume '[0-9]+', '(not )?muted$'\n''  source 0  "Master Volume"  volume '[0-9]+', '(not )?muted$ ]] ||
  fail "list showed:
$out"
echo "ok: list shows Wine's mixer lines"

printf '[Speakers]\r\nMaster Volume\r\n30000,M\r\n' >wine.txt
ctl check check wine.txt
[ "$status" = 0 ] || fail "check: exit status $status:
$out"
[[ $out =~ ^'wine.txt:2: "Master Volume": volume '[0-9]+' -> 30000, mute off -> on'$'\n''wine.txt: entries: 1, warnings: 0, notices: 0'$ ]] ||
  fail "check reported:
$out"
[ "$(driver_writes check)" = 0 ] || fail "check: the driver was handed a value"
echo "ok: check tells the change and hands nothing to the driver"

printf '[Speakers]\nMaster Volume\n70000\nMaster Volume\n1000,S\n' >traps.txt
ctl traps check traps.txt
[ "$status" = 1 ] || fail "traps: exit status $status"
want='traps.txt:2: "Master Volume": volume [0-9]+ -> 70000 \(refused\)
traps.txt:2: notice: mixerSetControlDetails error
traps.txt:3: warning: the level 70000 is above 65535, which the device refuses
traps.txt:4: "Master Volume": volume [0-9]+ -> 1000
traps.txt:4: notice: mixerGetLineControls error
traps.txt: entries: 2, warnings: 1, notices: 2'
[[ $out =~ ^$want$ ]] || fail "traps: check reported:
$out"
[ "$(driver_writes traps)" = 0 ] || fail "traps: the driver was handed a value"
echo "ok: check tells the notices a run would show"

# Without the variable, the endpoint mixer: Wine lists its own "PulseAudio"
# endpoint (the default of each direction), the server's null sink, and the
# sink's monitor as a recording device; its getter always reads 100 %.
unset KELVARON_MIXER
ctl endpoints list
[ "$status" = 0 ] || fail "endpoints list: exit status $status"
want='destination 0 "Playback", single-select list
  line      "Playback"     volume 65535, not muted, selected: "PulseAudio"
  source 0  "PulseAudio"   volume 65535, not muted, selected
  source 1  "Null Output"  volume 65535, not muted, not selected
destination 1 "Recording", single-select list
  line      "Recording"               volume 65535, not muted, selected: "PulseAudio"
  source 0  "PulseAudio"              volume 65535, not muted, selected
  source 1  "Monitor of Null Output"  volume 65535, not muted, not selected'
[ "$out" = "$want" ] || fail "endpoints list showed:
$out"
echo "ok: list shows Wine's endpoints"

echo "all kelvaronctl Wine tests passed"
