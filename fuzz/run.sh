#!/usr/bin/env bash
# Runs the settings fuzzer: first over the committed regression inputs, then
# for a bounded time (FUZZ_SECONDS, 60 by default) from the seed corpus.
# Exits non-zero on any finding; the crashing input is left in the work
# folder it names, to be committed under fuzz/regressions/.
set -euo pipefail
fuzzer=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work/corpus"' EXIT

if compgen -G "$here/regressions/*" > /dev/null; then
  "$fuzzer" "$here"/regressions/*
fi
cp -r "$here/corpus" "$work/corpus"
cd "$work"
"$fuzzer" -max_total_time="${FUZZ_SECONDS:-60}" -dict="$here/settings.dict" \
  -print_final_stats=1 -artifact_prefix="$work/" corpus 2> fuzz.log || {
  tail -n 40 fuzz.log
  echo "fuzzer found a failure; input kept in $work" >&2
  exit 1
}
grep -E '^stat::(number_of_executed_units|new_units_added)' fuzz.log
rm -rf "$work"
