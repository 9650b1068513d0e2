# Sourced by the end-to-end test, the benchmark and the run script: a private
# PulseAudio server in a temporary folder, with ALSA's default device sent to
# it through the pulse plugin (Debian's libasound2-plugins).
#
#   private_pulse_env DIR   point this shell's ALSA and PulseAudio clients at
#                           DIR (HOME, runtime folder, socket); no server yet
#   private_pulse_start     start the server (null sink and null source) and
#                           wait until it answers; PRIVATE_PULSE_PID is its PID
#   private_pulse_stop      stop that server, by its PID

private_pulse_env() {
  PRIVATE_PULSE_DIR=$1
  mkdir -p "$PRIVATE_PULSE_DIR/home" "$PRIVATE_PULSE_DIR/run"
  export HOME="$PRIVATE_PULSE_DIR/home"
  export XDG_RUNTIME_DIR="$PRIVATE_PULSE_DIR/run"
  export PULSE_SERVER="unix:$PRIVATE_PULSE_DIR/native"
  # A client must never start a server of its own.
  export PULSE_CLIENTCONFIG="$PRIVATE_PULSE_DIR/client.conf"
  echo "autospawn = no" > "$PULSE_CLIENTCONFIG"
  unset ALSA_CONFIG_PATH
  # A failing run tells the desktop as well: never the machine's own.
  unset DBUS_SESSION_BUS_ADDRESS
  # The user configuration that alsa.conf reads from HOME.
  cat > "$HOME/.asoundrc" <<'CONF'
pcm.!default { type pulse }
ctl.!default { type pulse }
CONF
}

private_pulse_start() {
  pulseaudio -n --daemonize=no --exit-idle-time=-1 --disable-shm \
    --use-pid-file=no \
    -L "module-native-protocol-unix auth-anonymous=1 socket=$PRIVATE_PULSE_DIR/native" \
    -L "module-null-sink" -L "module-null-source" \
    > "$PRIVATE_PULSE_DIR/pulse.log" 2>&1 &
  PRIVATE_PULSE_PID=$!
  local tries=0
  until pactl info > /dev/null 2>&1; do
    tries=$((tries + 1))
    if [ "$tries" -ge 100 ] || ! kill -0 "$PRIVATE_PULSE_PID" 2> /dev/null; then
      echo "private PulseAudio server did not start:" >&2
      cat "$PRIVATE_PULSE_DIR/pulse.log" >&2
      return 1
    fi
    sleep 0.1
  done
}

private_pulse_stop() {
  if [ -n "${PRIVATE_PULSE_PID:-}" ]; then
    kill "$PRIVATE_PULSE_PID" 2> /dev/null || true
    wait "$PRIVATE_PULSE_PID" 2> /dev/null || true
    PRIVATE_PULSE_PID=
  fi
}
