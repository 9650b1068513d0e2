# Sourced by the test scripts: how a check's result is told, and the tally.
#
#   expect WHAT ACTUAL EXPECTED  passes when ACTUAL is EXPECTED, else shows both
#   check WHAT COMMAND...        passes when COMMAND succeeds
#   checks_done NAME             prints the tally; fails when a check failed

PASSED=0
FAILED=0

expect() {
  if [ "$2" == "$3" ]; then
    PASSED=$((PASSED + 1))
    echo "ok: $1"
  else
    FAILED=$((FAILED + 1))
    printf 'FAIL: %s\n  got:      %q\n  expected: %q\n' "$1" "$2" "$3"
  fi
}

check() {
  if "${@:2}"; then
    PASSED=$((PASSED + 1))
    echo "ok: $1"
  else
    FAILED=$((FAILED + 1))
    echo "FAIL: $1"
  fi
}

checks_done() {
  if [ "$FAILED" -ne 0 ]; then
    echo "$1: $PASSED passed, $FAILED failed" >&2
    return 1
  fi
  echo "$1: all $PASSED passed"
}
