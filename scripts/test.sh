#!/usr/bin/env bash
# Builds everything and runs every test, on a fresh Debian machine: the unit
# tests (plain and under ASan/UBSan), the ALSA tests against a private
# PulseAudio server, the endpoint mixer against private PulseAudio and
# PipeWire servers, bounded fuzz runs of the settings walk and of the card
# mapping, the .deb and .rpm in throw-away roots, and the Windows build
# under Wine: the tests of the endpoint mixer's COM code, the programs
# themselves, the .zip, and the .msi installed, upgraded and removed by
# Wine's msiexec. Installs what it needs (run as root).
set -euo pipefail
cd "$(dirname "$0")/.."

# Each stage says how long the one before it took.
STAGE_START=$SECONDS
stage() {
  if [ -n "${STAGE_NAME:-}" ]; then
    echo "== $STAGE_NAME: $((SECONDS - STAGE_START)) s"
  fi
  STAGE_NAME=$1
  STAGE_START=$SECONDS
  [ -z "$1" ] || echo "== $1"
}

stage "installing the packages"
if [ "${KELVARON_SKIP_INSTALL:-}" != 1 ]; then
  apt-get update -q
  DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends \
    cmake ninja-build g++ clang libclang-rt-14-dev libgtest-dev \
    libasound2-dev alsa-utils pulseaudio pulseaudio-utils libasound2-plugins \
    mingw-w64 wine wine64 fonts-wine xvfb xdotool x11-utils libcli11-dev \
    wixl msitools python3-pefile python3-seccomp osslsigncode openssl \
    pkg-config libfuse3-dev dpkg-dev file systemd man-db groff-base lintian \
    rpm rpmlint time \
    libpulse-dev pipewire pipewire-bin pipewire-pulse wireplumber dbus \
    libsystemd-dev ccache ansible-core
fi

# A compiler cache, shared by every clone on the machine: paths under the
# clone are written relative to it, so that a fresh clone of the same
# sources compiles nothing twice. An empty cache only costs its writes.
if command -v ccache > /dev/null; then
  export CMAKE_C_COMPILER_LAUNCHER=ccache CMAKE_CXX_COMPILER_LAUNCHER=ccache
  # Nor is the clone's folder part of what is hashed for debug information.
  export CCACHE_BASEDIR=$PWD CCACHE_NOHASHDIR=true
fi

# Two lanes side by side, one a core: Linux (the programs and their tests,
# the packages, then the tests again under ASan and UBSan) and Windows (the
# cross builds and Wine), then fuzzing. Most of each lane's time is spent
# waiting for servers, Wine and bounds, so the two share the cores well.
# Each lane's lines are shown as they come, behind its name.
lane_linux() {
  stage "unit and ALSA tests"
  cmake --preset linux-tests
  cmake --build --preset linux-tests
  ctest --preset linux-tests

  stage "the .deb and the .rpm, installed into throw-away roots"
  bash tests/install/deb_install_test.sh build/linux-tests
  bash tests/install/rpm_install_test.sh build/linux-tests

  stage "unit tests under ASan and UBSan"
  cmake --preset asan
  cmake --build --preset asan
  ctest --preset asan
  stage ""
}

lane_windows() {
  stage "Windows build under Wine"
  # A booted Wine prefix for the Wine tests to copy, made while the
  # programs build; without it each test boots its own.
  local template=$PWD/build/wine-template
  ( . tests/wine/fresh_prefix.sh && make_wine_template "$template" ) \
    > "$logs/wine-template.log" 2>&1 &
  local template_pid=$!
  cmake --preset windows
  cmake --build --preset windows
  cmake --preset windows-x86
  cmake --build --preset windows-x86
  cmake --preset windows-tests
  cmake --build --preset windows-tests
  wait "$template_pid" ||
    echo "the Wine prefix to copy could not be made: each test boots its own"
  export KELVARON_WINE_TEMPLATE=$template
  bash tests/wine/run_tests.sh \
    build/windows-tests/tests/kelvaron_core_audio_tests.exe
  bash tests/wine/wine_test.sh build/windows/kelvaron.exe \
    build/windows/kelvaronctl.exe
  bash tests/install/windows_zip_test.sh build/windows
  bash tests/install/windows_zip_test.sh build/windows-x86
  bash tests/install/msi_test.sh build/windows
  bash tests/install/msi_test.sh build/windows-x86

  stage "fuzzing: the settings walk and the card mapping"
  cmake --preset fuzz
  cmake --build --preset fuzz
  bash fuzz/run.sh build/fuzz/fuzz
  stage ""
}

# Runs a lane in the background: its output behind its name, and whole in
# build/test-logs/<lane>.log.
logs=build/test-logs
mkdir -p "$logs"
start_lane() {
  local name=$1
  # A pipeline's status is its lane's (pipefail), once all its lines are out.
  ( set -euo pipefail; "lane_$name" ) 2>&1 |
    tee "$logs/$name.log" | sed -u "s/^/[$name] /" &
  lane_pids[$name]=$!
}
stage ""
declare -A lane_pids
start_lane linux
start_lane windows

failed=()
for name in linux windows; do
  wait "${lane_pids[$name]}" || failed+=("$name")
done

echo "== the tests' summaries"
grep -hE '^[0-9]+% tests passed|^Total Test time' "$logs"/*.log || true
echo "== all stages: $SECONDS s"
if [ ${#failed[@]} -gt 0 ]; then
  echo "== failed lanes: ${failed[*]} (whole logs in $logs/)"
  exit 1
fi
