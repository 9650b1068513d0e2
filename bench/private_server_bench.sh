# What the request-counting benchmarks share: strace, a work folder, a
# private PulseAudio server for the run (ended on exit), and the median of
# a column of numbers. Sourced with ROOT set.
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
