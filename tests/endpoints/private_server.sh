# Sourced by the endpoint tests, the benchmark and the run script: a private
# sound server in a temporary folder, either PulseAudio or PipeWire as
# desktops run it (a session bus, pipewire, wireplumber and pipewire-pulse),
# with no devices of its own. Nothing reaches a server the machine may
# already run: the runtime folder, home and sockets are the test's.
#
#   private_server_env DIR     point this shell's clients at DIR; no server yet
#   private_server_start KIND  start "pulseaudio" or "pipewire" and wait until
#                              it answers; PRIVATE_SERVER_PID is the process
#                              clients talk to, PRIVATE_SERVER_PIDS all of them
#   private_server_stop        stop them, by their PIDs, last started first
#   end_processes PID...       stops processes the caller started, by their
#                              PIDs (stopped ones too), and waits for them
#   add_device KIND sink|source NAME DESCRIPTION
#                              a stereo device, there when this returns
#   remove_device KIND sink|source NAME
#                              unplugs that device, gone when this returns
#   add_stream PROGRAM [PROPERTY=VALUE...]
#                              a stream of silence to the default sink
#                              (pacat) whose application.name is PROGRAM,
#                              there when this returns; STREAM_PID is its
#                              process, which private_server_stop stops too
#   end_stream PID [LIST]      stops that stream, gone when this returns
#                              (LIST: sink-inputs, or source-outputs for a
#                              recording)
#   stream_states PROGRAM      each stream of PROGRAM, "LEFT RIGHT MUTE",
#                              "|" between them, in the server's order
#   stream_index PID           the server's index of the stream of process PID
#   stream_sinks PROGRAM       the server name of the sink each stream of
#                              PROGRAM plays to, "|" between them
#   recording_sources PROGRAM  the same for the sources PROGRAM records from

private_server_env() {
  PRIVATE_SERVER_DIR=$1
  mkdir -p "$PRIVATE_SERVER_DIR/home" "$PRIVATE_SERVER_DIR/run"
  chmod 700 "$PRIVATE_SERVER_DIR/run"
  export HOME="$PRIVATE_SERVER_DIR/home"
  export XDG_RUNTIME_DIR="$PRIVATE_SERVER_DIR/run"
  export XDG_CONFIG_HOME="$HOME/.config" XDG_STATE_HOME="$HOME/.local/state"
  export DBUS_SESSION_BUS_ADDRESS="unix:path=$PRIVATE_SERVER_DIR/run/bus"
  export PULSE_SERVER="unix:$PRIVATE_SERVER_DIR/run/pulse/native"
  # A client must never start a server of its own.
  export PULSE_CLIENTCONFIG="$PRIVATE_SERVER_DIR/client.conf"
  echo "autospawn = no" > "$PULSE_CLIENTCONFIG"
  unset ALSA_CONFIG_PATH PIPEWIRE_REMOTE PIPEWIRE_RUNTIME_DIR PULSE_RUNTIME_PATH
  PRIVATE_SERVER_PIDS=()
  PRIVATE_SERVER_PID=
}

# Starts a program in the background, its output in DIR/NAME.log.
_private_server_spawn() {
  local name=$1
  shift
  "$@" > "$PRIVATE_SERVER_DIR/$name.log" 2>&1 &
  PRIVATE_SERVER_PIDS+=("$!")
}

_private_server_wait() {  # _private_server_wait WHAT COMMAND...
  local what=$1 tries=0
  shift
  until "$@" > /dev/null 2>&1; do
    tries=$((tries + 1))
    if [ "$tries" -ge 100 ]; then
      echo "private server: $what did not come up:" >&2
      tail -n 20 "$PRIVATE_SERVER_DIR"/*.log >&2
      return 1
    fi
    sleep 0.1
  done
}

private_server_start() {
  case $1 in
    pulseaudio)
      mkdir -p "$PRIVATE_SERVER_DIR/run/pulse"
      _private_server_spawn pulseaudio pulseaudio -n --daemonize=no \
        --exit-idle-time=-1 --disable-shm --use-pid-file=no \
        -L "module-native-protocol-unix auth-anonymous=1 socket=$PRIVATE_SERVER_DIR/run/pulse/native"
      ;;
    pipewire)
      _private_server_spawn dbus dbus-daemon --session --nofork \
        --address="$DBUS_SESSION_BUS_ADDRESS"
      _private_server_wait "the session bus" test -S "$PRIVATE_SERVER_DIR/run/bus"
      _private_server_spawn pipewire pipewire
      _private_server_wait pipewire test -S "$PRIVATE_SERVER_DIR/run/pipewire-0"
      _private_server_spawn wireplumber wireplumber
      _private_server_spawn pipewire-pulse pipewire-pulse
      ;;
    *)
      echo "unknown server kind: $1" >&2
      return 1
      ;;
  esac
  PRIVATE_SERVER_PID=${PRIVATE_SERVER_PIDS[-1]}
  _private_server_wait "the server" pactl info
}

end_processes() {
  local pid
  for pid in "$@"; do
    kill -CONT "$pid" 2> /dev/null || true
    kill "$pid" 2> /dev/null || true
    wait "$pid" 2> /dev/null || true
  done
}

private_server_stop() {
  local i
  for ((i = ${#PRIVATE_SERVER_PIDS[@]} - 1; i >= 0; i--)); do
    end_processes "${PRIVATE_SERVER_PIDS[$i]}"
  done
  PRIVATE_SERVER_PIDS=()
  PRIVATE_SERVER_PID=
}

add_device() {
  local kind=$1 direction=$2 name=$3 description=$4
  if [ "$kind" = pulseaudio ]; then
    if [ "$direction" = sink ]; then
      pactl load-module module-null-sink sink_name="$name" \
        "sink_properties=\"device.description='$description'\"" > /dev/null
    else
      pactl load-module module-null-source source_name="$name" \
        channels=2 "description='$description'" \
        > /dev/null
    fi
  else
    local class=Audio/Sink
    [ "$direction" = source ] && class=Audio/Source
    pw-cli create-node adapter "{ factory.name=support.null-audio-sink node.name=\"$name\" node.description=\"$description\" media.class=$class object.linger=true audio.channels=2 audio.position=[FL FR] }" > /dev/null
  fi
  _private_server_wait "$direction $name" \
    sh -c "pactl list short ${direction}s | cut -f2 | grep -qx '$name'"
}

remove_device() {
  local kind=$1 direction=$2 name=$3 field=Owner id
  [ "$kind" = pipewire ] && field=object.id
  # The module that made it (PulseAudio), or its node (PipeWire).
  id=$(pactl list "${direction}s" | awk -v name="$name" -v field="$field" '
    $1 == "Name:" { found = ($2 == name) }
    found && $1 == field { gsub(/"/, "", $NF); print $NF; exit }')
  if [ "$kind" = pulseaudio ]; then
    pactl unload-module "$id"
  else
    pw-cli destroy "$id" > /dev/null
  fi
  _private_server_wait "$direction $name gone" \
    sh -c "! pactl list short ${direction}s | cut -f2 | grep -qx '$name'"
}

# Whether the server lists more (or fewer) streams of PROGRAM than COUNT.
_private_server_more_streams() {  # PROGRAM COUNT
  [ "$(pactl list sink-inputs | grep -cF "application.name = \"$1\"")" -gt "$2" ]
}
_private_server_fewer_streams() {  # LIST COUNT
  [ "$(pactl list short "$1" | wc -l)" -lt "$2" ]
}

add_stream() {
  local program=$1 before property properties=()
  shift
  for property in "$@"; do properties+=("--property=$property"); done
  before=$(pactl list sink-inputs | grep -cF "application.name = \"$program\"" || true)
  _private_server_spawn "stream-${#PRIVATE_SERVER_PIDS[@]}" pacat --raw \
    "--property=application.name=$program" "${properties[@]}" /dev/zero
  STREAM_PID=${PRIVATE_SERVER_PIDS[-1]}
  _private_server_wait "the stream of $program" \
    _private_server_more_streams "$program" "$before"
}

end_stream() {
  local pid=$1 list=${2:-sink-inputs} i count
  count=$(pactl list short "$list" | wc -l)
  kill "$pid" 2> /dev/null || true
  wait "$pid" 2> /dev/null || true
  for i in "${!PRIVATE_SERVER_PIDS[@]}"; do
    [ "${PRIVATE_SERVER_PIDS[$i]}" = "$pid" ] && unset "PRIVATE_SERVER_PIDS[$i]"
  done
  PRIVATE_SERVER_PIDS=("${PRIVATE_SERVER_PIDS[@]}")
  _private_server_wait "the end of stream $pid" \
    _private_server_fewer_streams "$list" "$count"
}

stream_states() {
  pactl list sink-inputs | awk -v p="$1" '
    function done_() { if (name == p) { out = out sep vol " " mute; sep = "|" } }
    /^Sink Input #/ { done_(); name = "" }
    $1 == "Mute:" { mute = $2 }
    $1 == "Volume:" { vol = $3 " " $10 }
    $1 == "application.name" { name = $0; sub(/^[^"]*"/, "", name); sub(/"$/, "", name) }
    END { done_(); print out }'
}

stream_index() {
  pactl list sink-inputs | awk -v pid="$1" '
    /^Sink Input #/ { index_ = substr($3, 2) }
    $1 == "application.process.id" && $3 == "\"" pid "\"" { print index_ }'
}

# The server name of the device each stream of PROGRAM plays to (sink) or
# records from (source), "|" between them.
_stream_devices() {  # _stream_devices sink|source PROGRAM
  local devices list header field
  if [ "$1" = sink ]; then
    list=sink-inputs header="Sink Input #" field=Sink:
  else
    list=source-outputs header="Source Output #" field=Source:
  fi
  devices=$(pactl list short "$1s" | cut -f1,2)
  pactl list "$list" | awk -v p="$2" -v devices="$devices" \
    -v header="$header" -v field="$field" '
    BEGIN { n = split(devices, l, "\n"); for (i = 1; i <= n; i++) { split(l[i], f, "\t"); by[f[1]] = f[2] } }
    function done_() { if (name == p) { out = out sep by[device]; sep = "|" } }
    index($0, header) == 1 { done_(); name = "" }
    $1 == field { device = $2 }
    $1 == "application.name" { name = $0; sub(/^[^"]*"/, "", name); sub(/"$/, "", name) }
    END { done_(); print out }'
}
stream_sinks() { _stream_devices sink "$1"; }
recording_sources() { _stream_devices source "$1"; }
