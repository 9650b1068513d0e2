#!/usr/bin/env bash
# Runs a cross-built test program under Wine in a throw-away prefix and
# passes on its exit status.
#
# Usage: tests/wine/run_tests.sh path/to/tests.exe [test arguments]
set -euo pipefail

if [ $# -lt 1 ] || [ ! -f "$1" ]; then
  echo "usage: $0 path/to/tests.exe [arguments]" >&2
  exit 2
fi
exe=$(realpath "$1")
shift

work=$(mktemp -d)
cleanup() {
  # The prefix's own wineserver ends the Wine processes of this prefix only.
  WINEPREFIX="$work/prefix" wineserver -k 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

export HOME="$work/home" WINEPREFIX="$work/prefix" WINEDEBUG=-all
mkdir -p "$HOME"
# No display is needed: the tests open no windows.
unset DISPLAY
# shellcheck source=fresh_prefix.sh
. "$(dirname "$0")/fresh_prefix.sh"
fresh_prefix "$WINEPREFIX"
WINEDLLOVERRIDES=$WINE_BASE_OVERRIDES wine "$exe" "$@"
