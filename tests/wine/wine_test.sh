#!/usr/bin/env bash
# Runs the Windows build under Wine and checks what a user would see: the
# message boxes (caption and text, read from the windows and from Wine's own
# trace of MessageBoxA), the exit status, and the values Wine's audio driver
# was handed. First the WINMM backend (forced with KELVARON_MIXER=winmm),
# then the endpoint backend over Wine's own endpoint API.
#
# Then kelvaronctl.exe, the console companion: `list` and `check` (Wine's
# mixer state does not outlast a process, so there is no round trip here),
# and kelvaron-watch.exe beside it.
#
# Usage: tests/wine/wine_test.sh path/to/kelvaron.exe path/to/kelvaronctl.exe
#        (as root)
#
# Everything lives in a temporary folder: a fresh Wine prefix, a private X
# server (Xvfb, for the message boxes) and a private PulseAudio server with
# named null sinks and a null source (so that Wine has mixer device 0 and
# audio endpoints of both directions). The test ends what it started,
# by PID, and removes the folder.
set -euo pipefail

if [ $# -ne 2 ] || [ ! -f "$1" ] || [ ! -f "$2" ]; then
  echo "usage: $0 path/to/kelvaron.exe path/to/kelvaronctl.exe" >&2
  exit 2
fi
exe=$(realpath "$1")
ctl_exe=$(realpath "$2")

packages=(wine wine64 fonts-wine xvfb xdotool x11-utils pulseaudio
  pulseaudio-utils binutils-mingw-w64-x86-64)
if [ "${KELVARON_SKIP_INSTALL:-}" != 1 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get install -y -q --no-install-recommends "${packages[@]}" >/dev/null ||
    { apt-get update -q && apt-get install -y -q --no-install-recommends \
        "${packages[@]}" >/dev/null; }
fi

# The programs need no DLLs beside them: they import only system DLLs that
# every Windows has (kelvaronctl has no message box, so no USER32; ADVAPI32
# writes the event log).
imports() {
  x86_64-w64-mingw32-objdump -p "$1" |
    sed -n 's/^[[:space:]]*DLL Name: //p' | tr '[:upper:]' '[:lower:]' | sort
}
[ "$(imports "$exe")" = $'advapi32.dll\nkernel32.dll\nmsvcrt.dll\nole32.dll\nuser32.dll\nwinmm.dll' ] || {
  echo "FAIL: kelvaron.exe imports:" $(imports "$exe") >&2
  exit 1
}
[ "$(imports "$ctl_exe")" = $'advapi32.dll\nkernel32.dll\nmsvcrt.dll\nole32.dll\nwinmm.dll' ] || {
  echo "FAIL: kelvaronctl.exe imports:" $(imports "$ctl_exe") >&2
  exit 1
}
echo "ok: the programs import only ADVAPI32, KERNEL32, msvcrt, ole32, USER32 and WINMM"

work=$(mktemp -d)
xvfb_pid=
pulse_pid=
cleanup() {
  # The prefix's own wineserver ends the Wine processes of this prefix only.
  WINEPREFIX="$work/prefix" wineserver -k 2>/dev/null || true
  for pid in $pulse_pid $xvfb_pid; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# A private X server on a display it picks itself.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp \
  3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || fail "Xvfb did not start"
export DISPLAY=":$(cat "$work/display")"

# A private PulseAudio server with two sinks and a source; the first sink is
# the default one.
export HOME="$work/home" XDG_RUNTIME_DIR="$work/run"
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
export PULSE_SERVER="unix:$XDG_RUNTIME_DIR/pulse/native"
pulseaudio -n --daemonize=no --exit-idle-time=-1 --disallow-exit \
  --use-pid-file=no \
  -L "module-null-sink sink_name=speakers sink_properties=device.description=Speakers" \
  -L "module-null-sink sink_name=headphones sink_properties=device.description=Headphones" \
  -L "module-null-source source_name=microphone description=Microphone" \
  -L module-native-protocol-unix \
  >"$work/pulse.log" 2>&1 &
pulse_pid=$!
for _ in $(seq 100); do pactl info >/dev/null 2>&1 && break; sleep 0.1; done
pactl info >/dev/null 2>&1 || fail "PulseAudio did not start"

# A throw-away Wine prefix; no Mono or Gecko prompts.
export WINEPREFIX="$work/prefix" WINEDEBUG=-all
# shellcheck source=fresh_prefix.sh
. "$(dirname "$0")/fresh_prefix.sh"
base_overrides=$WINE_BASE_OVERRIDES
fresh_prefix "$WINEPREFIX" || fail "the Wine prefix could not be made"
# The relay trace, when asked for, shows MessageBoxA calls and nothing else.
WINEDLLOVERRIDES=$base_overrides wine reg add 'HKCU\Software\Wine\Debug' \
  /v RelayInclude /t REG_SZ /d user32.MessageBoxA /f >/dev/null 2>&1

cd "$work"

# run_case NAME OVERRIDES ARG...: runs the program with ARGs under Wine with
# the given DLL overrides, pressing OK on every message box it shows. Sets
# status (exit status), boxes (one "caption|text" line per box, from the
# windows' titles and the relay trace, in order) and trace (Wine's trace).
run_case() {
  local name=$1 overrides=$2
  shift 2
  trace="$work/$name.trace"
  WINEDLLOVERRIDES=$overrides \
    WINEDEBUG=+relay,+winmm,+pulse,+mmdevapi \
    wine "$exe" "$@" >"$work/$name.out" 2>"$trace" &
  local pid=$! deadline=$((SECONDS + 60)) seen=" " titles=()
  while kill -0 "$pid" 2>/dev/null; do
    local w
    # Every top-level window of the program is a message box; its title is
    # the box's caption.
    for w in $(xdotool search --onlyvisible --class '^kelvaron\.exe$' \
        2>/dev/null); do
      if [[ $seen != *" $w "* ]]; then
        seen+="$w "
        titles+=("$(xprop -id "$w" WM_NAME 2>/dev/null |
          sed -n 's/^WM_NAME([^)]*) = "\(.*\)"$/\1/p')")
      fi
      timeout 5 xdotool windowfocus --sync "$w" key Return 2>/dev/null || true
    done
    if [ $SECONDS -gt $deadline ]; then
      kill "$pid" 2>/dev/null || true
      wait "$pid" 2>/dev/null || true
      fail "$name: the program did not end within 60 s"
    fi
    sleep 0.2
  done
  status=0
  wait "$pid" || status=$?

  if [ -s "$work/$name.out" ]; then
    fail "$name: wrote to the console: $(cat "$work/$name.out")"
  fi
  local texts=()
  mapfile -t texts < <(sed -n \
    's/^[0-9a-f]*:Call user32\.MessageBoxA([0-9a-f]*,[0-9a-f]* "\(.*\)",[0-9a-f]* "\(.*\)",00000000) ret=.*/\2|\1/p' \
    "$trace")
  [ ${#texts[@]} -eq ${#titles[@]} ] ||
    fail "$name: ${#titles[@]} box windows but ${#texts[@]} MessageBoxA calls"
  boxes=""
  local i
  for i in "${!texts[@]}"; do
    [ "${titles[$i]}" = "${texts[$i]%%|*}" ] ||
      fail "$name: window title '${titles[$i]}' but MessageBoxA caption '${texts[$i]%%|*}'"
    boxes+="${texts[$i]}"$'\n'
  done
}

# expect_case NAME WANT_STATUS WANT_BOXES: checks the last run_case.
expect_case() {
  [ "$status" = "$2" ] || fail "$1: exit status $status, want $2"
  [ "$boxes" = "$3" ] || fail "$1: boxes were
$boxes
want
$3"
  echo "ok: $1"
}

# What Wine's audio driver was asked to set, in order: "volume 0.457771",
# "mute 1", ... (the winmm volume maps 0..65535 onto 0..1).
driver_writes() {
  sed -n 's/.*SimpleAudioVolume_SetMasterVolume ([0-9A-Fa-f]*)->(\([0-9.]*\),.*/volume \1/p
          s/.*SimpleAudioVolume_SetMute ([0-9A-Fa-f]*)->(\([0-9]*\),.*/mute \1/p' "$trace"
}

##### The WINMM backend, as on Windows XP.
export KELVARON_MIXER=winmm

# Wine's mixer device 0 has one destination, "Master Volume", with a volume
# and a mute control, and one source of the same name; an entry of that name
# is written to the destination. The path holds blanks and is relative. The
# mark C (the default communications device) is no mark on WINMM.
mkdir -p "settings dir"
printf '[Speakers]\r\nMaster Volume\r\n30000,M\r\nMaster Volume\r\n20000,C\r\n' \
  >"settings dir/mixer settings.txt"
run_case settings "$base_overrides" "settings dir/mixer settings.txt"
expect_case "settings for Wine's own mixer lines" 0 ""
writes=$(driver_writes)
[ "$writes" = $'volume 0.457771\nmute 1\nvolume 0.305180\nmute 0' ] ||
  fail "driver was handed:
$writes"
echo "ok: the driver got volume 30000/65535 muted, then 20000/65535 unmuted (C: no mark)"

# A missing settings file: one notice, then the mixer is still opened and
# closed, and the run ends normally.
run_case missing "$base_overrides" no-such-file.txt
expect_case "missing settings file" 0 $'Kelvaron|fopen error\n'
grep -q 'trace:winmm:mixerClose' "$trace" ||
  fail "missing: the mixer was not closed"
[ -z "$(driver_writes)" ] || fail "missing: something was written"

# Failures that Wine's mixer itself reports: a level above its range of
# 0..65535 is refused, and its destination has no selection list for "S".
printf '[Speakers]\nMaster Volume\n70000\nMaster Volume\n1000,S\n' \
  >refused.txt
run_case refused "$base_overrides" refused.txt
expect_case "failures reported by Wine's mixer" 0 \
  $'Kelvaron|mixerSetControlDetails error\nKelvaron|mixerGetLineControls error\n'
writes=$(driver_writes)
[ "$writes" = $'volume 0.015259\nmute 0' ] || fail "refused: driver was handed:
$writes"

# No audio driver at all, so no mixer device: a fatal notice, exit status 1.
run_case nodevice "$base_overrides;winepulse.drv,winealsa.drv,wineoss.drv=d" \
  refused.txt
case $boxes in
  $'Kelvaron|mixerGetNumDevs error\n' | $'Kelvaron|mixerOpen error\n') ;;
  *) fail "no mixer device: boxes were
$boxes" ;;
esac
expect_case "no mixer device" 1 "$boxes"

##### The endpoint backend, chosen where the enumerator can be created.
unset KELVARON_MIXER

# Wine's endpoint volume object takes no volume: its setter answers "not
# implemented" (a "stub" fixme line each time). Its getter always reads 1.0.
endpoint_volume_writes() {
  grep -c 'fixme:mmdevapi:AEV_SetMasterVolumeLevelScalar' "$trace" || true
}

# Wine lists the server's sinks and sources by their descriptions, and its
# own "PulseAudio" endpoint for the server's default of each direction. Each
# entry that names an endpoint of its own direction reaches Wine, whose
# refusal of the volume ends that entry; the other entries match no line.
printf '%s\r\n' '[Playback]' Playback 30000 Speakers 20000,M \
  'No Such Device' 1000 Microphone 1000 '[Recording]' Microphone 40000,S \
  'Monitor of Headphones' 100 Speakers 5000 >endpoints.txt
run_case endpoints "$base_overrides" endpoints.txt
expect_case "endpoints named as Wine lists them" 0 \
  "$(printf 'Kelvaron|mixerSetControlDetails error\n%.0s' 1 2 3 4)"$'\n'
[ "$(endpoint_volume_writes)" = 4 ] ||
  fail "endpoints: $(endpoint_volume_writes) volume writes reached Wine, want 4"
! grep -q 'trace:winmm:mixerOpen' "$trace" ||
  fail "endpoints: the WINMM mixer was opened"
for sink in speakers headphones; do
  pactl get-sink-volume "$sink" | grep -q ' 100% ' ||
    fail "endpoints: the volume of $sink changed"
done
echo "ok: Wine's endpoints found by name; its volume setter refuses"

# A level above 65535 is refused before it reaches Wine. With the event
# source registered (as the .msi does), the notice's event tells it in
# plain words, where the box keeps its fixed text: from Wine's trace of
# ReportEventW, which prints each string with its backslashes and quotes
# escaped.
WINEDLLOVERRIDES=$base_overrides wine reg add \
  'HKLM\SYSTEM\CurrentControlSet\Services\EventLog\Application\Kelvaron' \
  /v EventMessageFile /t REG_EXPAND_SZ /d 'C:\kelvaron.exe' /f >/dev/null 2>&1
printf '[Playback]\nSpeakers\n65536\n' >too-high.txt
run_case too-high "$base_overrides" too-high.txt
expect_case "a level above 65535 on an endpoint" 0 \
  $'Kelvaron|mixerSetControlDetails error\n'
[ "$(endpoint_volume_writes)" = 0 ] || fail "too-high: a volume reached Wine"
file=$(WINEDEBUG=-all wine winepath -w "$work/too-high.txt" 2>/dev/null | tr -d '\r')
file=${file//\\/\\\\}
events=$(sed -n 's/^[0-9a-f]*:err:eventlog:ReportEventW L"\(.*\)"$/\1/p' "$trace")
want="$file, line 2 (the 1st entry of section 1 [Playback], \\\"Speakers\\\"): level 65536 is more than 65535. For details: kelvaronctl check $file"
[ "$events" = "$want" ] || fail "too-high: the event log was given
$events
want
$want"
echo "ok: the event tells the file, the line and entry, and what is wrong"

# Without the endpoint API: forced onto it, no mixer device; chosen by the
# program, WINMM is used instead (which Wine builds on the same API, so it
# has no device either).
KELVARON_MIXER=Endpoints run_case forced "$base_overrides;mmdevapi=d" \
  endpoints.txt
expect_case "endpoints forced where there are none" 1 \
  $'Kelvaron|mixerGetNumDevs error\n'
! grep -q 'trace:winmm:mixerGetNumDevs' "$trace" ||
  fail "forced: WINMM was asked for its devices"
run_case fallback "$base_overrides;mmdevapi=d" endpoints.txt
expect_case "no endpoint API: WINMM instead" 1 \
  $'Kelvaron|mixerGetNumDevs error\n'
grep -q 'trace:winmm:mixerGetNumDevs' "$trace" ||
  fail "fallback: WINMM was not asked for its devices"
echo "ok: without the endpoint API the program turns to WINMM"

##### kelvaronctl.exe, a console program: no message box, no X server.
# ctl NAME ARG...: runs kelvaronctl.exe; sets status, out and err (CR LF
# line ends made LF) and leaves Wine's audio trace in NAME.trace.
ctl() {
  local name=$1
  shift
  status=0
  WINEDLLOVERRIDES=$base_overrides WINEDEBUG=+pulse,+mmdevapi \
    wine "$ctl_exe" "$@" >"$name.out" 2>"$name.trace" || status=$?
  out=$(tr -d '\r' <"$name.out")
}

# How many values Wine's audio driver was handed.
ctl_driver_writes() {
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
# Wine's mixer has a source named as its destination, which the entry
# cannot reach: a warning, and status 1.
[ "$status" = 1 ] || fail "check: exit status $status:
$out"
want='wine.txt:2: "Master Volume": volume [0-9]+ -> 30000, mute off -> on
wine.txt:2: warning: 2 lines of destination 0 "Master Volume" are named "Master Volume": a run sets only the first of them
wine.txt: a run changes "Master Volume": volume [0-9]+ -> 30000, mute off -> on
wine.txt: entries: 1, warnings: 1, notices: 0'
[[ $out =~ ^$want$ ]] ||
  fail "check reported:
$out"
[ "$(ctl_driver_writes check)" = 0 ] || fail "check: the driver was handed a value"
echo "ok: check tells the change and hands nothing to the driver"

printf '[Speakers]\nMaster Volume\n70000\nMaster Volume\n1000,S\n' >traps.txt
ctl traps check traps.txt
[ "$status" = 1 ] || fail "traps: exit status $status"
want='traps.txt:2: "Master Volume": volume [0-9]+ -> 70000 \(refused\)
traps.txt:2: notice: mixerSetControlDetails error
traps.txt:2: warning: 2 lines of destination 0 "Master Volume" are named "Master Volume": a run sets only the first of them
traps.txt:3: warning: the level 70000 is above 65535, which the device refuses
traps.txt:4: "Master Volume": volume [0-9]+ -> 1000
traps.txt:4: notice: mixerGetLineControls error
traps.txt:4: warning: 2 lines of destination 0 "Master Volume" are named "Master Volume": a run sets only the first of them
traps.txt: a run changes "Master Volume": volume [0-9]+ -> 1000
traps.txt: entries: 2, warnings: 3, notices: 2'
[[ $out =~ ^$want$ ]] || fail "traps: check reported:
$out"
[ "$(ctl_driver_writes traps)" = 0 ] || fail "traps: the driver was handed a value"
echo "ok: check tells the notices a run would show"

# The settings file check reads when none is named, in a fake user
# profile: the user's %APPDATA%\Kelvaron\sndvol.txt, else the installer's
# SETTINGS (under HKLM\Software\Kelvaron), else
# %ProgramData%\Kelvaron\sndvol.txt.
mkdir -p profile/AppData/Kelvaron profile/ProgramData/Kelvaron
profile_win="Z:$(pwd | tr / '\\')\\profile"
# Wine sets both variables from its own profile as a process starts, so
# cmd sets them for kelvaronctl.
ctl_win="Z:$(tr / '\\' <<<"$ctl_exe")"
looked_up() {  # looked_up NAME: check with no file in the fake profile
  status=0
  WINEDLLOVERRIDES=$base_overrides wine cmd /c \
    "set APPDATA=$profile_win\\AppData&& set ProgramData=$profile_win\\ProgramData&& $ctl_win check" \
    >"$1.out" 2>"$1.trace" || status=$?
  out=$(tr -d '\r' <"$1.out")
  first=$(head -n 1 <<<"$out")
}
looked_up none
[ "$status" = 1 ] && [ -z "$out" ] &&
  grep -qF "none at \"$profile_win\\AppData\\Kelvaron\\sndvol.txt\" nor \"$profile_win\\ProgramData\\Kelvaron\\sndvol.txt\"" none.trace ||
  fail "check with no file at all: status $status, out '$out', err: $(grep kelvaronctl none.trace)"
cp wine.txt profile/ProgramData/Kelvaron/sndvol.txt
looked_up machine
[ "$first" = "settings file \"$profile_win\\ProgramData\\Kelvaron\\sndvol.txt\" (the machine's file)" ] ||
  fail "check read the machine's file: $first"
wine reg add 'HKLM\Software\Kelvaron' /v Settings /t REG_SZ \
  /d "$profile_win\\installed.txt" /f >/dev/null 2>&1
cp wine.txt profile/installed.txt
looked_up installed
[ "$first" = "settings file \"$profile_win\\installed.txt\" (the machine's file)" ] ||
  fail "check read the installer's SETTINGS: $first"
cp wine.txt profile/AppData/Kelvaron/sndvol.txt
looked_up user
[ "$first" = "settings file \"$profile_win\\AppData\\Kelvaron\\sndvol.txt\" (the user's file)" ] ||
  fail "check read the user's file: $first"
wine reg delete 'HKLM\Software\Kelvaron' /f >/dev/null 2>&1
echo "ok: check with no file reads the user's file, else the machine's"

# kelvaron-watch.exe --once, the logon's single run, in the same profile:
# kelvaron.exe applies the file `kelvaronctl where` prints, the user's over
# the machine's; with neither, nothing runs and the status is 1. start /wait
# has cmd wait for a program of the GUI subsystem and end with its status.
watch_exe=$(dirname "$ctl_exe")/kelvaron-watch.exe
watch_win="Z:$(tr / '\\' <<<"$watch_exe")"
once() {  # once NAME: sets status and trace
  status=0
  trace=$work/$1.trace
  WINEDLLOVERRIDES=$base_overrides WINEDEBUG=+winmm,+pulse,+mmdevapi \
    timeout 60 wine cmd /c \
    "set APPDATA=$profile_win\\AppData&& set ProgramData=$profile_win\\ProgramData&& start /wait $watch_win --once" \
    >"$1.out" 2>"$trace" || status=$?
}
rm profile/AppData/Kelvaron/sndvol.txt profile/ProgramData/Kelvaron/sndvol.txt
once once-none
[ "$status" = 1 ] && [ -z "$(driver_writes)" ] ||
  fail "--once with no file: status $status, the driver was handed: $(driver_writes)"
cp wine.txt profile/ProgramData/Kelvaron/sndvol.txt
once once-machine
[ "$status" = 0 ] && [ "$(driver_writes)" = $'volume 0.457771\nmute 1' ] ||
  fail "--once with the machine's file: status $status, the driver was handed: $(driver_writes)"
printf '[Speakers]\r\nMaster Volume\r\n20000\r\n' >profile/AppData/Kelvaron/sndvol.txt
once once-user
[ "$status" = 0 ] && [ "$(driver_writes)" = $'volume 0.305180\nmute 0' ] ||
  fail "--once with the user's file: status $status, the driver was handed: $(driver_writes)"
echo "ok: kelvaron-watch.exe --once runs kelvaron.exe on the user's file, else the machine's"

# kelvaron-watch.exe, beside kelvaronctl.exe, runs `kelvaronctl watch` with
# its arguments and ends with its status: on the WINMM mixer watching is
# refused with status 2.
status=0
WINEDLLOVERRIDES=$base_overrides wine "$watch_exe" wine.txt \
  >watch.out 2>watch.trace || status=$?
[ "$status" = 2 ] || fail "kelvaron-watch on WINMM: exit status $status, want 2"
echo "ok: kelvaron-watch.exe starts kelvaronctl watch and passes on its status"

# Without the variable, the endpoint mixer: Wine lists its own "PulseAudio"
# endpoint (the default of each direction, in every role: the default
# communications device too), the server's sinks and source, and each
# sink's monitor as a recording device; its getter always reads 100 %.
unset KELVARON_MIXER
ctl endpoints list
[ "$status" = 0 ] || fail "endpoints list: exit status $status"
want='destination 0 "Playback", single-select list
  line      "Playback"    volume 65535, not muted, default: "PulseAudio", communications default: "PulseAudio"
  source 0  "Headphones"  volume 65535, not muted, not default
  source 1  "PulseAudio"  volume 65535, not muted, default, communications default
  source 2  "Speakers"    volume 65535, not muted, not default
destination 1 "Recording", single-select list
  line      "Recording"              volume 65535, not muted, default: "PulseAudio", communications default: "PulseAudio"
  source 0  "Microphone"             volume 65535, not muted, not default
  source 1  "Monitor of Headphones"  volume 65535, not muted, not default
  source 2  "Monitor of Speakers"    volume 65535, not muted, not default
  source 3  "PulseAudio"             volume 65535, not muted, default, communications default'
[ "$out" = "$want" ] || fail "endpoints list showed:
$out"
echo "ok: list shows Wine's endpoints"

# kelvaron-watch.exe keeps kelvaronctl in a job object that ends it with the
# launcher: the Task Scheduler's stop, or its time limit, ends the launcher
# alone. Wine 8's session managers refuse the session notification, so the
# watch runs on endpoints without the sound server (none then), until the
# launcher is killed.
ctl_pids() { # the kelvaronctl processes of this prefix
  local p
  for p in $(pgrep -f 'kelvaronctl\.exe' || true); do
    { tr '\0' '\n' <"/proc/$p/environ"; } 2>/dev/null |
      grep -qxF "WINEPREFIX=$WINEPREFIX" && echo "$p"
  done
  return 0
}
PULSE_SERVER="unix:$work/no-server" WINEDLLOVERRIDES=$base_overrides \
  wine "$watch_exe" wine.txt >watch.out 2>watch.trace &
launcher=$!
for _ in $(seq 100); do [ -n "$(ctl_pids)" ] && break; sleep 0.1; done
sleep 1
kill -0 "$launcher" 2>/dev/null && [ -n "$(ctl_pids)" ] ||
  fail "kelvaron-watch did not keep kelvaronctl watch running"
kill -KILL "$launcher"
wait "$launcher" 2>/dev/null || true
for _ in $(seq 50); do [ -z "$(ctl_pids)" ] && break; sleep 0.1; done
[ -z "$(ctl_pids)" ] || fail "kelvaronctl watch outlived its launcher"
echo "ok: kelvaronctl watch ends with kelvaron-watch.exe"

echo "all Wine tests passed"
