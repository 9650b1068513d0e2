# shellcheck shell=bash
# Sourced by the watch tests: reading what a running `kelvaronctl watch`
# prints, one line per apply, into the file "$out", while "$watch_pid" runs.

# The server's volume for a level: round(level * 65536 / 65535).
volume_of_level() { echo $((($1 * 65536 * 2 + 65535) / (65535 * 2))); }

# Waits (bounded) until watch has printed N lines: one per apply.
wait_lines() {
  local tries=0
  until [ "$(wc -l < "$out")" -ge "$1" ]; do
    tries=$((tries + 1))
    if [ "$tries" -ge 200 ] || ! kill -0 "$watch_pid" 2> /dev/null; then
      echo "watch did not print line $1; it printed:" >&2
      cat "$out" >&2
      return 1
    fi
    sleep 0.05
  done
}
