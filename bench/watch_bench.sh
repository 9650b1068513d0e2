# Sourced by the benchmarks of `kelvaronctl watch`: a private PulseAudio
# server with one sink, "Speakers", the default, in a temporary folder
# (WORK) that is removed at exit with everything started here.
#
#   watch_bench_start KELVARONCTL TEXT
#                         the server, and watch over a settings file of TEXT
#                         (printf's format); WATCH_PID is watch, OUT its
#                         output, each line after the time it was read
#   wait_lines N          until watch has printed N lines (bounded: 10 s)
#   measure_idle SECONDS  tells the CPU time watch used over SECONDS
#   rss_kib               watch's resident size
#   subscribe_start       the server's events from now on in WORK/events.log,
#                         each line after the time it was read
#   subscribe_stop        once they are all in
#   percentiles           of a column of numbers: "median M ms, 90th
#                         percentile P ms"
# PLAYER_PID, when set, is a process the exit ends as well.

# shellcheck source=../tests/endpoints/private_server.sh
source "$(dirname "${BASH_SOURCE[0]}")/../tests/endpoints/private_server.sh"

WORK=$(mktemp -d /tmp/kelvaron-bench-XXXXXX)
WATCH_PID=
SUBSCRIBE_PID=
PLAYER_PID=
_watch_bench_cleanup() {
  end_processes $PLAYER_PID $WATCH_PID $SUBSCRIBE_PID
  private_server_stop
  rm -rf "$WORK"
}
trap _watch_bench_cleanup EXIT

# Each line read, after the time it was read.
_watch_bench_stamp() {
  while IFS= read -r line; do echo "$EPOCHREALTIME $line"; done
}

watch_bench_start() {
  private_server_env "$WORK/server"
  private_server_start pulseaudio
  add_device pulseaudio sink speakers Speakers
  pactl set-default-sink speakers
  # shellcheck disable=SC2059 # the settings text is the format
  printf "$2" > "$WORK/sndvol.txt"
  OUT=$WORK/watch.out
  "$1" watch "$WORK/sndvol.txt" > >(_watch_bench_stamp > "$OUT") &
  WATCH_PID=$!
}

wait_lines() {
  local tries=0
  until [ "$(wc -l < "$OUT")" -ge "$1" ]; do
    tries=$((tries + 1))
    if [ "$tries" -ge 10000 ]; then
      echo "watch did not print line $1" >&2
      exit 1
    fi
    sleep 0.001
  done
}

_watch_bench_cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$WATCH_PID/stat"; }
rss_kib() { awk '/^VmRSS:/ { print $2 }' "/proc/$WATCH_PID/status"; }

measure_idle() {
  local before after
  echo "== idle for $1 s"
  before=$(_watch_bench_cpu_ticks)
  sleep "$1"
  after=$(_watch_bench_cpu_ticks)
  echo "CPU time while idle: $((after - before)) ticks ($(getconf CLK_TCK) per second)"
}

subscribe_start() {
  pactl subscribe 2> /dev/null > >(_watch_bench_stamp > "$WORK/events.log") &
  SUBSCRIBE_PID=$!
  sleep 0.5  # the subscription itself is not an event to wait for
}

subscribe_stop() {
  sleep 0.5
  kill "$SUBSCRIBE_PID" 2> /dev/null || true
  wait "$SUBSCRIBE_PID" 2> /dev/null || true
  SUBSCRIBE_PID=
  sleep 0.2  # the stamping loops read to the end of what they were given
}

percentiles() {
  sort -n | awk '{ v[NR] = $1 } END {
    printf "median %s ms, 90th percentile %s ms", v[int((NR + 1) / 2)], v[int(NR * 0.9 + 0.5)] }'
}
