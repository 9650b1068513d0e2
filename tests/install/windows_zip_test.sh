#!/usr/bin/env bash
# Builds the .zip from a configured and built Windows tree and checks what
# it holds: one folder named after the package, with both programs (kelvaron
# for the GUI subsystem, kelvaronctl for the console), the README and the
# example settings file.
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

checks_done windows_zip_test
