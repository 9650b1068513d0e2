# What the request-counting benchmarks share: strace, a work folder, a
# private PulseAudio server for the run (ended on exit), and the median of
# a column of numbers, and the two measures of a run: its wall time and
# its requests. Sourced with ROOT set.
# shellcheck source=../tests/alsa/private_pulse.sh
source "$ROOT/tests/alsa/private_pulse.sh"
command -v strace > /dev/null || {
  echo "strace is needed to count requests" >&2
  exit 1
}

WORK=$(mktemp -d /tmp/kelvaron-bench-XXXXXX)
trap 'private_pulse_stop; rm -rf "$WORK"' EXIT
private_pulse_env "$WORK/pulse"
private_pulse_start

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# Wall time of one run in microseconds, from the shell's own clock
# (seconds and microseconds, with the locale's decimal point): starting
# `date` for a reading would add its start-up, several milliseconds on a busy
# machine, to every run of both programs.
timed() {
  local start end
  start=${EPOCHREALTIME/[.,]/}
  "$@" > /dev/null
  end=${EPOCHREALTIME/[.,]/}
  echo $((end - start))
}

# Requests one run sends to the server: the calls that succeeded (the
# client library also tries send() on its wake-up pipe, which fails).
requests() {
  strace -f -qq -c -e trace=sendto,sendmsg -o "$WORK/strace" "$@" > /dev/null
  awk '$NF == "sendto" || $NF == "sendmsg" { n += $4 - (NF == 6 ? $5 : 0) }
       END { print n + 0 }' "$WORK/strace"
}
