#!/usr/bin/env bash
# Runs every fuzz target built in the folder given (build/fuzz/fuzz by the
# fuzz preset): first over its committed regression inputs
# (fuzz/regressions/<target>/), then for a bounded time (FUZZ_SECONDS per
# target, 45 by default) from its seed corpus (fuzz/corpus/<target>/) with
# its dictionary (fuzz/<target>.dict). Prints, for each, the executions,
# the coverage reached (libFuzzer's cov: edges, ft: features) and the new
# inputs found. Exits non-zero on any finding; the crashing input is left in
# the work folder it names, to be committed under fuzz/regressions/<target>/.
set -euo pipefail
build=$(realpath "${1:-build/fuzz/fuzz}")
here=$(cd "$(dirname "$0")" && pwd)
seconds=${FUZZ_SECONDS:-45}

for target in settings_walk card_model; do
  fuzzer="$build/${target}_fuzzer"
  echo "-- $target: regression inputs"
  if compgen -G "$here/regressions/$target/*" > /dev/null; then
    if ! "$fuzzer" "$here/regressions/$target"/* > "$build/$target.replay.log" 2>&1; then
      tail -n 60 "$build/$target.replay.log"
      echo "$target fails on a regression input" >&2
      exit 1
    fi
    grep -E '^Executed' "$build/$target.replay.log"
  fi

  echo "-- $target: ${seconds} s from the seed corpus"
  work=$(mktemp -d)
  cp -r "$here/corpus/$target" "$work/corpus"
  if ! (cd "$work" && "$fuzzer" -max_total_time="$seconds" \
      -dict="$here/$target.dict" -print_final_stats=1 \
      -artifact_prefix="$work/" corpus > fuzz.log 2>&1); then
    tail -n 60 "$work/fuzz.log"
    echo "$target found a failure; input kept in $work" >&2
    exit 1
  fi
  grep -E '^#[0-9]+[[:space:]]+DONE' "$work/fuzz.log" | tail -n 1
  grep -E '^stat::(number_of_executed_units|new_units_added)' "$work/fuzz.log"
  rm -rf "$work"
done
