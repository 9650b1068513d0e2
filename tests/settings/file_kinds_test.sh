#!/usr/bin/env bash
# kelvaron and `kelvaronctl check` given what is no settings file: each ends
# at once with the notice of a file that cannot be opened (check saying
# why), or, for a file far too long, of a file that is not correct, and
# check's memory stays small. No sound server is reached: the programs give
# the notice of a missing mixer as well, which is not looked at here.
#
# Usage: file_kinds_test.sh KELVARON KELVARONCTL
set -euo pipefail

kelvaron=$(realpath "$1")
ctl=$(realpath "$2")
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../checks.sh
source "$here/../checks.sh"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export KELVARON_MIXER=endpoints PULSE_SERVER="unix:$work/no-server"
export XDG_RUNTIME_DIR=$work HOME=$work

mkfifo "$work/fifo"
mkdir "$work/folder"
# 10 MB of entries: far past what is read.
awk 'BEGIN { print "[Playback]"; for (i = 0; i < 1000000; i++) print "Spk\n1" }' \
  > "$work/big.txt"

# Bounds that a program stuck on its file never meets, and a loaded
# machine always does.
bound_ms=5000
memory_kb=51200
# A sanitized build's shadow memory alone is larger than that, and its
# check of the big file takes about 2 s on a quiet machine, some times that
# on a busy one; the plain build holds both bounds (0.15 s).
if [ -n "${KELVARON_SANITIZED:-}" ]; then
  memory_kb=1048576
  bound_ms=15000
fi

# run NAME MAX-KB COMMAND...: runs it (ended after 20 s at the latest), and
# prints its exit status, whether it ended within the bound, and whether
# its peak memory stayed under MAX-KB.
run() {
  local name=$1 max_kb=$2 start end status=0
  shift 2
  start=$(date +%s%N)
  timeout -s KILL 20 /usr/bin/time -f '%M' -o "$work/$name.kb" "$@" \
    > "$work/$name.out" 2> "$work/$name.err" || status=$?
  end=$(date +%s%N)
  local kb
  kb=$(tail -n 1 "$work/$name.kb" 2> /dev/null || echo 999999999)
  echo "$status $([ $(((end - start) / 1000000)) -lt "$bound_ms" ] && echo in-time || echo late) $([ "$kb" -lt "$max_kb" ] && echo small || echo "big:$kb")"
}

while IFS='|' read -r kind path notice why; do
  echo "== $kind"
  expect "kelvaron: status, time, memory" \
    "$(run "run-$kind" 999999999 "$kelvaron" "$path")" "1 in-time small"
  check "kelvaron: the notice \"$notice\"" \
    grep -qx "Kelvaron: $notice" "$work/run-$kind.err"
  expect "check: status, time, memory" \
    "$(run "check-$kind" "$memory_kb" "$ctl" check "$path")" \
    "1 in-time small"
  check "check: the notice \"$notice\"" \
    grep -q ": notice: $notice$" "$work/check-$kind.out"
  check "check: why ($why)" grep -q "$why" "$work/check-$kind.out"
done << LIST
fifo|$work/fifo|fopen error|cannot be opened: it is a FIFO, not a regular file
zero|/dev/zero|fopen error|cannot be opened: it is a character device
folder|$work/folder|fopen error|cannot be opened: it is a directory
big|$work/big.txt|file is not correct|the file goes on past 1048576 bytes
LIST

checks_done file_kinds_test
