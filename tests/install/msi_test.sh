#!/usr/bin/env bash
# Builds the Windows Installer package from a configured and built Windows
# tree, and an older build of it (the same tree as version 0.9.0), and reads
# their tables with msiinfo.
# The x64 package is then installed, upgraded and removed by Wine's own
# msiexec, silently, in a throw-away 64-bit prefix: the files, the
# uninstall registration, the PATH entry, the logon start chosen by LOGON
# and SETTINGS, what an upgrade and a downgrade do, and that an uninstall
# leaves nothing but the settings file. (The x86 package is checked by its
# tables only: this machine runs no 32-bit Windows code.)
#
# Usage: tests/install/msi_test.sh build/windows
set -euo pipefail

if [ $# -ne 1 ] || [ ! -f "$1/CPackConfig.cmake" ]; then
  echo "usage: $0 path/to/configured/windows/build" >&2
  exit 2
fi
build=$(realpath "$1")
docs=$(realpath "$(dirname "$0")/../../docs")

work=$(mktemp -d)
cleanup() {
  # The prefix's own wineserver ends the Wine processes of this prefix only.
  [ ! -d "$work/prefix" ] || WINEPREFIX="$work/prefix" wineserver -k 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
# shellcheck source=../checks.sh
source "$(dirname "$0")/../checks.sh"

# The upgrade codes stay the same for good: installed copies are found by
# them.
declare -A upgrade_codes=(
  [x64]={9A28111C-CC6E-427A-8024-EAC615C867E2}
  [x86]={E209D1DB-2D75-44E7-9E7E-B138793CA704})

##### The packages and their tables. (windows_zip_test.sh checks that the
# cpack call that makes the .zip makes the .msi too.)
cpack --config "$build/CPackConfig.cmake" -G External -B "$work/packages" \
  >"$work/cpack.log" || { cat "$work/cpack.log" >&2; exit 1; }
msis=("$work"/packages/kelvaron-*.msi)
msi=${msis[0]}
name=$(basename "$msi" .msi)
echo "built $name.msi"
version=${name#kelvaron-}
version=${version%-win*}
case $name in
  *-win64) arch=x64 template='x64;1033' other=x86 ;;
  *-win32) arch=x86 template='Intel;1033' other=x64 ;;
  *) echo "FAIL: unexpected package name $name" >&2; exit 1 ;;
esac
cpack --config "$build/CPackConfig.cmake" -G External -R 0.9.0 \
  -B "$work/old" >"$work/cpack-old.log" ||
  { cat "$work/cpack-old.log" >&2; exit 1; }
cp "$msi" "$work/new.msi"
cp "$work"/old/kelvaron-*.msi "$work/old.msi"

# table PACKAGE TABLE: the table's rows, without its three header lines.
table() {
  msiinfo export "$1" "$2" | tail -n +4 | tr -d '\r'
}
# property PACKAGE NAME: a value of the Property table.
property() {
  table "$1" Property | sed -n "s/^$2\t//p"
}

expect "the package's summary names its platform" \
  "$(msiinfo suminfo "$msi" | sed -n 's/^Template: //p')" "$template"
expect "product, maker, version and per-machine installation" \
  "$(for p in ProductName Manufacturer ProductVersion ALLUSERS; do
       echo "$p=$(property "$msi" $p)"; done)" \
  "ProductName=Kelvaron
Manufacturer=Kelvaron
ProductVersion=$version
ALLUSERS=1"
expect "the $arch upgrade code" "$(property "$msi" UpgradeCode)" \
  "${upgrade_codes[$arch]}"
expect "the older build: same upgrade code, version 0.9.0" \
  "$(property "$work/old.msi" UpgradeCode) $(property "$work/old.msi" ProductVersion)" \
  "${upgrade_codes[$arch]} 0.9.0"
product_code=$(property "$msi" ProductCode)
check "each build has a product code of its own" \
  test "$product_code" != "$(property "$work/old.msi" ProductCode)"

# Older versions and the same one are replaced, newer ones detected; the
# other architecture's package is replaced by the x64 one and refuses to
# go beside it.
if [ $arch = x64 ]; then
  other_row="${upgrade_codes[x86]}	0.0.0			256		KELVARON32FOUND"
else
  other_row="${upgrade_codes[x64]}	0.0.0			258		KELVARON64FOUND"
fi
expect "the upgrade rows" "$(table "$msi" Upgrade | sort)" "$(sort <<EOF
${upgrade_codes[$arch]}		$version		513		WIX_UPGRADE_DETECTED
${upgrade_codes[$arch]}	$version			2		WIX_DOWNGRADE_DETECTED
$other_row
EOF
)"
if [ $arch = x86 ]; then
  check "the x86 package refuses to go beside the x64 one" \
    grep -q '^Installed OR NOT KELVARON64FOUND	The 64-bit Kelvaron is installed' \
    <(table "$msi" LaunchCondition)
fi
check "a downgrade is refused with a message" \
  grep -q '^NOT WIX_DOWNGRADE_DETECTED	A newer version of Kelvaron is already installed\.' \
  <(table "$msi" LaunchCondition)
secure=$(property "$msi" SecureCustomProperties)
for p in $(table "$msi" Upgrade | cut -f 7) LOGON SETTINGS SETTINGSFILE; do
  check "$p is a secure property" grep -q "\(^\|;\)$p\(;\|$\)" <<< "$secure"
done
expect "the logon start's components and their conditions" \
  "$(table "$msi" Component | awk -F '\t' '$1 ~ /^Logon/ { print $1 " " $5 }')" \
  'LogonRun LOGON~="run"
LogonWatch LOGON~="watch"'
# LOGON and SETTINGS are read back from the installed product whenever the
# command line does not give them, before the launch conditions, at every
# installation, repair and upgrade (no condition on Installed or
# REINSTALL); the settings file is placed, as the system, once the files
# and folders are there, at each of them but the uninstall.
expect "the actions that restore the choices and place the settings file" \
  "$(table "$msi" InstallExecuteSequence | sort -t $'\t' -k 3 -n |
     awk -F '\t' '$1 ~ /^(AppSearch|Restore|Default|LaunchConditions|InstallFiles|PlaceSettingsFile|WriteRegistryValues)/ { print $1 " | " $2 }')" \
  'AppSearch | 
RestoreLogon | SAVEDLOGON AND NOT LOGON
RestoreSettings | SAVEDSETTINGS AND NOT SETTINGS
DefaultLogon | NOT LOGON
DefaultSettings | NOT SETTINGS
LaunchConditions | 
InstallFiles | 
PlaceSettingsFile | NOT REMOVE~="ALL" AND (SETTINGSFILE OR LOGON~="run" OR LOGON~="watch")
WriteRegistryValues | '
# (Type 18: the 64-bit view of the registry, raw; 2: the 32-bit one.)
expect "the remembered choices, and where they are read back from" \
  "$(table "$msi" RegLocator | cut -f 2- | sort)" \
  "$(for name in Logon Settings; do
       printf '2\tSoftware\\Kelvaron\t%s\t%s\n' $name \
         "$([ $arch = x64 ] && echo 18 || echo 2)"; done)"
expect "the action that places the settings file: deferred, as the system, checked" \
  "$(table "$msi" CustomAction | awk -F '\t' '$1 == "PlaceSettingsFile" { print $2 " " $3 " " $4 }')" \
  '3074 PlaceSettings "[SETTINGSFILE]" "[SETTINGS]"'
expect "the event source and its message file" \
  "$(table "$msi" Registry | awk -F '\t' '$6 == "EventSource" { print $2 " " $3 " " $4 " " $5 }' | sort)" \
  '2 SYSTEM\CurrentControlSet\Services\EventLog\Application\Kelvaron EventMessageFile #%[INSTALLDIR]kelvaron.exe
2 SYSTEM\CurrentControlSet\Services\EventLog\Application\Kelvaron TypesSupported #7'
expect "the comments and contact in Add or Remove Programs" \
  "$(property "$msi" ARPCOMMENTS) / $(property "$msi" ARPCONTACT)" \
  "Sets the sound devices from a text file at every logon. / Kelvaron developers <maintainers@kelvaron.invalid>"
expect "the PATH entry" "$(table "$msi" Environment)" \
  "Path	=-*PATH	[~];[INSTALLDIR]	MachineSettings"
expect "the install folder" \
  "$(table "$msi" Directory | awk -F '\t' '$1 == "INSTALLDIR" { print $2 " " $3 }')" \
  "$([ $arch = x64 ] && echo ProgramFiles64Folder || echo ProgramFilesFolder) Kelvaron"

# The files, as the File, Component and Directory tables place them in the
# package's cabinet.
expected=(README.md examples/sndvol-windows.txt kelvaron.exe
  kelvaron-watch.exe kelvaronctl.exe)
for doc in "$docs"/*.md; do
  expected+=("docs/$(basename "$doc")")
done
printf '%s\n' "${expected[@]}" | sort >"$work/expected.txt"
expect "the package holds the programs, the README, its documents and the example" \
  "$(msiextract -C "$work/extracted" "$msi" | sed -E 's|^(Program Files/)?Kelvaron/||' | sort)" \
  "$(cat "$work/expected.txt")"

##### Signing. Without a certificate the build says that it signs nothing;
# with a throw-away self-signed one, made here, the programs in the .msi,
# the action it carries and the .msi itself verify against it.
check "a build without a certificate says that it is not signed" \
  grep -q "Not signed (no KELVARON_SIGNING_PFX in the environment): $name.msi" \
  "$work/cpack.log"
mkdir "$work/signing"
openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=Kelvaron test" \
  -addext extendedKeyUsage=codeSigning -keyout "$work/signing/key.pem" \
  -out "$work/signing/cert.pem" 2>/dev/null
openssl pkcs12 -export -inkey "$work/signing/key.pem" \
  -in "$work/signing/cert.pem" -out "$work/signing/test.pfx" \
  -passout pass:throw-away
KELVARON_SIGNING_PFX="$work/signing/test.pfx" KELVARON_SIGNING_PASSWORD=throw-away \
  cpack --config "$build/CPackConfig.cmake" -G External -B "$work/signed" \
  >"$work/cpack-signed.log" || { cat "$work/cpack-signed.log" >&2; exit 1; }
signed=$work/signed/$name.msi
msiextract -C "$work/signed/files" "$signed" >/dev/null
(cd "$work/signed" && msiinfo extract "$signed" Binary.PlaceSettings >place-settings.exe)
verified() {
  osslsigncode verify -CAfile "$work/signing/cert.pem" -in "$1" \
    >"$work/signed/verify.log" 2>&1 || { cat "$work/signed/verify.log"; return 1; }
}
mapfile -t programs < <(find "$work/signed/files" -name '*.exe' | sort)
expect "the signed .msi holds the three programs" \
  "$(printf '%s\n' "${programs[@]##*/}")" $'kelvaron-watch.exe\nkelvaron.exe\nkelvaronctl.exe'
for file in "$signed" "$work/signed/place-settings.exe" "${programs[@]}"; do
  check "signed with the certificate given: ${file##*/}" verified "$file"
done
check "the package built without a certificate carries no signature" \
  bash -c '! osslsigncode verify -in "$1" >/dev/null 2>&1' - "$msi"

if [ $arch != x64 ]; then
  echo "the $arch package is checked by its tables only"
  checks_done msi_test
  exit
fi

##### Installed by Wine's msiexec, in a fresh 64-bit prefix.
export HOME="$work/home" WINEPREFIX="$work/prefix" WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
# msiexec /qn opens no window.
unset DISPLAY
mkdir -p "$HOME"
# shellcheck source=../wine/fresh_prefix.sh
. "$(dirname "$0")/../wine/fresh_prefix.sh"
fresh_prefix "$WINEPREFIX"
cd "$work"
drive_c="$WINEPREFIX/drive_c"
installed="$drive_c/Program Files/Kelvaron"
settings_dir="$drive_c/ProgramData/Kelvaron"

# windows COMMAND...: runs the commands, one line each, in a batch file
# under Wine's cmd, as an administrator types them; prints their output with
# LF line ends. (cmd's own status is that of the last command: not used.)
windows() {
  printf '@%s\r\n' "$@" >"$work/commands.bat"
  { wine cmd /c commands.bat 2>/dev/null || true; } | tr -d '\r'
}

# What an installation changes, read in the same Wine process as the
# msiexec before it, one line each: "run: NAME|COMMAND" for each value of
# the Run keys (machine and user, 64- and 32-bit), "product: NAME VERSION"
# for each registered product, "path: ENTRY" for each entry of the
# machine's PATH, "key: NAME|VALUE" for each value under Software\Kelvaron,
# "event: NAME|VALUE" for each value of the event source's registration,
# and "startup: FILE" for each file in a Startup folder.
run_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Run'
state_commands=(
  "echo [run]" "reg query $run_key /reg:64 2>nul" "reg query $run_key /reg:32 2>nul"
  "reg query ${run_key/HKLM/HKCU} 2>nul"
  "echo [products]"
  'reg query HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall /s 2>nul'
  "echo [path]"
  'reg query "HKLM\System\CurrentControlSet\Control\Session Manager\Environment" /v PATH'
  "echo [key]"
  'reg query HKLM\Software\Kelvaron /reg:64 2>nul'
  'reg query HKLM\Software\Kelvaron /reg:32 2>nul'
  "echo [event]"
  'reg query HKLM\System\CurrentControlSet\Services\EventLog\Application\Kelvaron 2>nul'
  "echo [end]")
# section NAME: the lines of a section of that output.
section() {
  awk -v name="[$1]" '$0 == name { on = 1; next } /^\[[a-z]+\]$/ { on = 0 } on'
}
# reg_values: "NAME|DATA" for each value that reg query lists.
reg_values() {
  sed -n 's/^    \(.*\)    REG_[A-Z_]*    \(.*\)$/\1|\2/p'
}
state_of() {
  section run <<< "$1" | reg_values | sed 's/^/run: /'
  section products <<< "$1" |
    awk '/^HKEY_/ { if (name) print "product: " name " " version
                    name = version = "" }
         sub(/^    DisplayName    REG_SZ    /, "") { name = $0 }
         sub(/^    DisplayVersion    REG_SZ    /, "") { version = $0 }
         END { if (name) print "product: " name " " version }'
  section path <<< "$1" | reg_values | cut -d '|' -f 2 | tr ';' '\n' | grep . |
    sed 's/^/path: /'
  section key <<< "$1" | reg_values | sed 's/^/key: /'
  section event <<< "$1" | reg_values | sed 's/^/event: /'
  find "$drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/StartUp" \
    "$drive_c"/users/*/AppData/Roaming/Microsoft/Windows/Start\ Menu/Programs/StartUp \
    -type f -printf 'startup: %f\n' 2>/dev/null || true
}

# msiexec ARGUMENTS: runs Wine's msiexec, then reads the state. Sets status
# (msiexec's exit status in full: the Unix status of a Wine process holds
# its low 8 bits only) and state (sorted).
msiexec() {
  local out
  out=$(windows "msiexec $1" 'echo [status]' 'echo %ERRORLEVEL%' \
    "${state_commands[@]}")
  status=$(section status <<< "$out")
  state=$(state_of "$out" | sort)
}
# clean_and LINE...: the state of the clean prefix with these lines added.
clean_and() {
  printf '%s\n' "$clean" "$@" | grep . | sort
}
# logon_starts: the lines of the state that start something at logon.
logon_starts() {
  grep -E '^(run|startup):' <<< "$state" || true
}

clean=$(state_of "$(windows "${state_commands[@]}")" | sort)
expect "a fresh prefix has no logon start, product, key or event source" \
  "$(grep -E '^(run|startup|product|key|event):' <<< "$clean")" ""

# notice_events [PROGRAM]: runs kelvaron.exe (the installed one by
# default) on a file that is not there and prints its exit status and what
# reached the event log, from Wine's trace of ReportEventW: its type and
# identifier, then its text. (Without a display, Wine shows no message box:
# the run goes on at once.)
notice_events() {
  local trace status
  trace=$(WINEDEBUG=+eventlog wine "${1:-$installed/kelvaron.exe}" \
    'C:\nowhere\sndvol.txt' 2>&1 >/dev/null) &&
    status=0 || status=$?
  echo "exit status $status"
  # "fixme:advapi:ReportEventW (SOURCE,TYPE,CATEGORY,ID,...)", then for an
  # error each string as "err:eventlog:ReportEventW L"TEXT"".
  sed -n -e 's/^[0-9a-f]*:fixme:advapi:ReportEventW ([^,]*,\(0x[0-9a-f]*\),[^,]*,\(0x[0-9a-f]*\),.*/event type \1 id \2/p' \
    -e 's/^[0-9a-f]*:err:eventlog:ReportEventW L"\(.*\)"$/text \1/p' <<< "$trace"
}

# Before the installation, the programs as the .zip holds them, without the
# event source: the notice is not logged, and the run goes on.
expect "without the event source (a copy from the .zip), a notice is not logged" \
  "$(notice_events "$(find "$work/extracted" -name kelvaron.exe)")" "exit status 0"

# A silent install with no property: the files, the product, its folder on
# the PATH, the event source, no logon start and so no settings file.
msiexec '/i new.msi /qn'
expect "msiexec /i /qn: exit status" "$status" 0
expect "the files in Program Files\\Kelvaron" \
  "$(cd "$installed" && find . -type f | sed 's|^\./||' | sort)" \
  "$(cat "$work/expected.txt")"
default_settings='C:\ProgramData\Kelvaron\sndvol.txt'
installed_state() {
  clean_and "product: Kelvaron $version" \
    'path: C:\Program Files\Kelvaron\' 'key: InstallDir|C:\Program Files\Kelvaron\' \
    "key: Logon|$1" "key: Settings|$2" \
    'event: EventMessageFile|C:\Program Files\Kelvaron\kelvaron.exe' \
    'event: TypesSupported|0x7' "${@:3}"
}
expect "the product, its folder on the PATH, the event source, no logon start" \
  "$state" "$(installed_state none "$default_settings")"
out=$(windows 'kelvaronctl --version' \
  "reg query HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\$product_code")
expect "a new command prompt finds kelvaronctl on the PATH" \
  "$(head -n 1 <<< "$out")" "$version"
expect "the uninstall registration" \
  "$(reg_values <<< "$out" | grep -E '^(DisplayName|DisplayVersion|Publisher|UninstallString|Comments|Contact)\|' | sort)" \
  "Comments|Sets the sound devices from a text file at every logon.
Contact|Kelvaron developers <maintainers@kelvaron.invalid>
DisplayName|Kelvaron
DisplayVersion|$version
Publisher|Kelvaron
UninstallString|MsiExec.exe /X$product_code"
check "the folder of the default settings file is made" test -d "$settings_dir"
check "no logon start, no settings file made" test ! -e "$settings_dir/sndvol.txt"
# Each notice of kelvaron.exe is an error event (type 1) 1 of the source
# "Kelvaron", its text the notice in plain words (as Wine's trace writes
# it: each backslash doubled).
expect "with the event source, each notice is an error event in plain words" \
  "$(notice_events)" 'exit status 0
event type 0x0001 id 0x00000001
text The settings file does not exist: C:\\nowhere\\sndvol.txt. For details: kelvaronctl check C:\\nowhere\\sndvol.txt'

# The administrator's settings file, which outlasts the product.
printf '[Playback]\r\nPlayback\r\n49152\r\n' >"$settings_dir/sndvol.txt"

msiexec '/i old.msi /qn'
expect "a downgrade is refused: exit status" "$status" 1603
expect "a downgrade leaves the newer version alone" \
  "$(grep '^product:' <<< "$state")" "product: Kelvaron $version"

# uninstall NAME: uninstalls the product and checks that it left nothing
# behind but the settings file.
uninstall() {
  msiexec '/x new.msi /qn'
  expect "$1: exit status" "$status" 0
  expect "$1: no product, PATH entry, logon start, key or event source left" \
    "$state" "$clean"
  check "$1: no Program Files\\Kelvaron left" test ! -e "$installed"
  expect "$1: the settings file is kept" \
    "$(tr -d '\r' <"$settings_dir/sndvol.txt")" $'[Playback]\nPlayback\n49152'
}
uninstall "msiexec /x /qn"

# LOGON=run with no settings file: an empty one is left in place, so that
# no logon shows a notice. The administrator then changes it; an upgrade
# without properties keeps it, the logon start and its path, and leaves one
# product. The upgrade goes through the installer's user interface, as a
# double click on the .msi does.
rm "$settings_dir/sndvol.txt"
msiexec '/i old.msi /qn LOGON=run'
expect "LOGON=run: exit status" "$status" 0
# The run is given no file: kelvaron-watch.exe --once runs kelvaron.exe on
# the user's, else SETTINGS.
run_start="run: Kelvaron|\"C:\\Program Files\\Kelvaron\\kelvaron-watch.exe\" --once"
expect "LOGON=run: one logon start, of kelvaron-watch.exe --once, which looks its file up" \
  "$(logon_starts)" "$run_start"
expect "LOGON=run with no settings file: an empty one" \
  "$(find "$settings_dir" -type f -printf '%f %s\n')" "sndvol.txt 0"
printf '[Playback]\r\nPlayback\r\n49152\r\n' >"$settings_dir/sndvol.txt"
msiexec '/i new.msi'
expect "an upgrade with the user interface: exit status" "$status" 0
expect "an upgrade leaves the newer version only, and keeps the logon start" \
  "$(grep -E '^(run|startup|product):' <<< "$state")" \
  "product: Kelvaron $version
$run_start"
expect "an upgrade leaves every file in place" \
  "$(cd "$installed" && find . -type f | sed 's|^\./||' | sort)" \
  "$(cat "$work/expected.txt")"
uninstall "uninstalling the upgrade (the changed settings file kept)"

# LOGON=watch with a settings file of its own, in a folder that is not
# there yet, copied from SETTINGSFILE: kelvaron-watch.exe instead. A silent
# upgrade without properties keeps both choices, and the file as the
# administrator changed it.
custom_settings='C:\Users\Public\Kelvaron files\sndvol.txt'
custom_file="$drive_c/users/Public/Kelvaron files/sndvol.txt"
source_file='C:\users\Public\source.txt'
printf '[Playback]\r\nSpeakers\r\n1000\r\n' >"$drive_c/users/Public/source.txt"
msiexec "/i old.msi /qn LOGON=watch SETTINGS=\"$custom_settings\" SETTINGSFILE=$source_file"
expect "LOGON=watch SETTINGS=... SETTINGSFILE=...: exit status" "$status" 0
# The watch is given no file: it reads the user's, else SETTINGS.
watch_start="run: Kelvaron watch|\"C:\\Program Files\\Kelvaron\\kelvaron-watch.exe\""
expect "LOGON=watch: one logon start, of kelvaron-watch.exe, which looks its file up" \
  "$(logon_starts)" "$watch_start"
expect "SETTINGSFILE is copied to SETTINGS" \
  "$(cat "$custom_file")" "$(cat "$drive_c/users/Public/source.txt")"
printf '[Playback]\r\nSpeakers\r\n2000\r\n' >"$custom_file"
msiexec '/i new.msi /qn'
expect "a silent upgrade without properties: exit status" "$status" 0
expect "a silent upgrade keeps LOGON and SETTINGS, and remembers them again" \
  "$state" "$(installed_state watch "$custom_settings" "$watch_start")"
expect "an upgrade leaves the changed settings file alone" \
  "$(tr -d '\r' <"$custom_file")" $'[Playback]\nSpeakers\n2000'
uninstall "uninstalling after LOGON=watch"
check "the chosen settings file is kept at uninstall" test -s "$custom_file"

# Given again to an upgrade, LOGON wins while SETTINGS is remembered; and
# SETTINGSFILE does not overwrite a file that is there.
msiexec "/i old.msi /qn LOGON=watch SETTINGS=\"$custom_settings\""
msiexec "/i new.msi /qn LOGON=run SETTINGSFILE=$source_file"
expect "an upgrade given LOGON=run: exit status" "$status" 0
expect "LOGON given again wins, SETTINGS is remembered" \
  "$state" "$(installed_state run "$custom_settings" "$run_start")"
expect "SETTINGSFILE leaves a settings file that is there alone" \
  "$(tr -d '\r' <"$custom_file")" $'[Playback]\nSpeakers\n2000'
uninstall "uninstalling after LOGON given again"
rm -r "$drive_c/users/Public/Kelvaron files"

# A SETTINGSFILE that cannot be read fails the installation (Wine's
# msiexec says 1627, a failed action; Windows says 1603), which leaves
# nothing behind.
msiexec "/i new.msi /qn LOGON=run SETTINGS=\"$custom_settings\" SETTINGSFILE=C:\\users\\Public\\missing.txt"
expect "a SETTINGSFILE that is not there: exit status" "$status" 1627
expect "a SETTINGSFILE that is not there installs nothing" "$state" "$clean"
check "a SETTINGSFILE that is not there leaves no settings file or folder" \
  test ! -e "$drive_c/users/Public/Kelvaron files"

msiexec '/i new.msi /qn LOGON=yes'
expect "LOGON with another value is refused: exit status" "$status" 1603
expect "LOGON with another value installs nothing" "$state" "$clean"

# Nothing of the product in the registry, in any view, once the prefix's
# wineserver has written it out on ending; on the disk only the settings
# file and its folder.
wineserver -k
expect "no registry entry names the product" \
  "$(grep -il kelvaron "$WINEPREFIX"/*.reg || true)" ""
expect "no file of the product is left but the settings file" \
  "$(cd "$drive_c" && find . -ipath '*kelvaron*' | sort)" \
  "./ProgramData/Kelvaron
./ProgramData/Kelvaron/sndvol.txt"

checks_done msi_test
