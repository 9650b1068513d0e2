#!/usr/bin/env bash
# Runs every fuzz target built in the folder given (build/fuzz/fuzz by the
# fuzz preset): first over its committed regression inputs
# (fuzz/regressions/<target>/), then for a bounded time (FUZZ_SECONDS per
# target, 45 by default) from its seed corpus (fuzz/corpus/<target>/) with
# its dictionary (fuzz/<target>.dict). Prints, for each, the executions,
# the coverage reached (libFuzzer's cov: edges, ft: features) and the new
# inputs found. Exits non-zero on any finding; the crashing input is left in
# the work folder it names, to be committed under fuzz/regressions/<target>/.
# The targets run side by side, one process each, so that a machine with
# several cores gives each its own; each one's report is printed whole.
set -euo pipefail
build=$(realpath "${1:-build/fuzz/fuzz}")
here=$(cd "$(dirname "$0")" && pwd)
seconds=${FUZZ_SECONDS:-45}

# Replays and fuzzes one target; its report goes to stdout.
fuzz_one() {
  local target=$1 fuzzer="$build/${1}_fuzzer" work
  echo "-- $target: regression inputs"
  if compgen -G "$here/regressions/$target/*" > /dev/null; then
    if ! "$fuzzer" "$here/regressions/$target"/* > "$build/$target.replay.log" 2>&1; then
      tail -n 60 "$build/$target.replay.log"
      echo "$target fails on a regression input"
      return 1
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
    echo "$target found a failure; input kept in $work"
    return 1
  fi
  grep -E '^#[0-9]+[[:space:]]+DONE' "$work/fuzz.log" | tail -n 1
  grep -E '^stat::(number_of_executed_units|new_units_added)' "$work/fuzz.log"
  rm -rf "$work"
}

targets=(settings_walk card_model)
pids=()
for target in "${targets[@]}"; do
  fuzz_one "$target" > "$build/$target.report" 2>&1 &
  pids+=("$!")
done
failed=0
for i in "${!targets[@]}"; do
  wait "${pids[$i]}" || failed=1
  cat "$build/${targets[$i]}.report"
done
exit "$failed"
