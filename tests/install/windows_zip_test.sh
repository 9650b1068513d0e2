#!/usr/bin/env bash
# Builds the .zip from a configured and built Windows tree and checks what
# it holds: one folder named after the package, with both programs (kelvaron
# for the GUI subsystem, kelvaronctl for the console), the README and the
# example settings file; that the same cpack call makes the .msi beside it
# (tests/install/msi_test.sh checks the .msi itself); and each program's
# version resource and manifest.
#
# Usage: tests/install/windows_zip_test.sh build/windows
set -euo pipefail

if [ $# -ne 1 ] || [ ! -f "$1/CPackConfig.cmake" ]; then
  echo "usage: $0 path/to/configured/windows/build" >&2
  exit 2
fi
build=$(realpath "$1")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# shellcheck source=../checks.sh
source "$(dirname "$0")/../checks.sh"

rm -rf "$build/packages"
cpack --config "$build/CPackConfig.cmake" > "$work/cpack.log" ||
  { cat "$work/cpack.log" >&2; exit 1; }
zips=("$build"/packages/kelvaron-*.zip)
zip=${zips[0]}
top=$(basename "$zip" .zip)
echo "built $top.zip"
check "the name is kelvaron-<version>-win64 or -win32" \
  grep -Eq '^kelvaron-[0-9]+\.[0-9]+\.[0-9]+-win(32|64)$' <<< "$top"
check "the same cpack call makes the Windows Installer package beside it" \
  test -f "$build/packages/$top.msi"

expected=(README.md examples/sndvol-windows.txt kelvaron.exe kelvaron-watch.exe
  kelvaronctl.exe)
for doc in "$(dirname "$0")"/../../docs/*.md; do
  expected+=("docs/$(basename "$doc")")
done
printf "$top/%s\n" "${expected[@]}" | sort > "$work/expected.txt"
(cd "$work" && cmake -E tar xf "$zip" && find "$top" ! -type d | sort) > "$work/zip.txt"
check "the zip holds the programs, the README, its documents and the example" \
  diff -u "$work/expected.txt" "$work/zip.txt"

check "kelvaron.exe is a Windows program without a console window" \
  grep -q 'PE32.*(GUI)' <(file "$work/$top/kelvaron.exe")
check "kelvaron-watch.exe is a Windows program without a console window" \
  grep -q 'PE32.*(GUI)' <(file "$work/$top/kelvaron-watch.exe")
check "kelvaronctl.exe is a console program" \
  grep -q 'PE32.*(console)' <(file "$work/$top/kelvaronctl.exe")

# Each program's version resource and manifest, read with pefile: the
# project's version, the product and its maker, what the program does (the
# name the Task Manager gives a logon start), asInvoker, and the Windows
# versions it is written for. kelvaron.exe is also the event source's
# message file: its event 1 is the notice's text alone.
version=$(sed -E 's/^kelvaron-(.*)-win(32|64)$/\1/' <<< "$top")
windows_ids=(e2011457-1546-43c5-a5fe-008deee3d3f0 35138b9a-5d96-4fbd-8e2d-a2440225f93a
  4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38 1f676c76-80e1-4239-95bb-83d0f6d0da78
  8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a)
for program in kelvaron kelvaronctl kelvaron-watch; do
  resources=$("$(dirname "$0")/pe_resources.py" "$work/$top/$program.exe")
  expect "$program.exe: its version resource, manifest and messages" \
    "$(grep -v '^FileDescription=' <<< "$resources")" \
    "$(grep . <<< "CompanyName=Kelvaron
FileVersion=$version.0
InternalName=$program
OriginalFilename=$program.exe
ProductName=Kelvaron
ProductVersion=$version
fixed FileVersion=$version.0
fixed ProductVersion=$version.0
$([ $program != kelvaron ] || echo 'message 1=%1\n')
manifest level=asInvoker
$(printf 'manifest supportedOS={%s}\n' "${windows_ids[@]}")")"
  check "$program.exe: says what it does" \
    grep -Eq '^FileDescription=Kelvaron: [a-z]' <<< "$resources"
done

checks_done windows_zip_test
