#!/usr/bin/env bash
# A Linux build needs libsystemd: configuring where pkg-config cannot find
# it fails, with a message that says what to install and how to build
# without it, unless the desktop notices are switched off, and the
# package's description then does not claim them. The option decides, not
# what an earlier configure found: in the same build folder, once the
# library is there, the notices are built in, and switched off again they
# are left out.
#
# Usage: libsystemd_required_test.sh SOURCE_DIR
set -euo pipefail
src=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../checks.sh
source "$here/../checks.sh"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A pkg-config that knows every package but libsystemd while $work/hidden
# exists: a machine without libsystemd-dev, and the same machine after.
real=$(command -v pkg-config)
cat > "$work/pkg-config" << EOF
#!/bin/sh
if [ -e "$work/hidden" ]; then
  for word in "\$@"; do
    case \$word in libsystemd*) exit 1 ;; esac
  done
fi
exec "$real" "\$@"
EOF
chmod +x "$work/pkg-config"

# configure [OPTION...]: configures the one build folder; STATUS and OUT.
configure() {
  STATUS=0
  cmake -S "$src" -B "$work/build" -G Ninja -DKELVARON_TESTS=OFF \
    -DPKG_CONFIG_EXECUTABLE="$work/pkg-config" "$@" > "$work/out" 2>&1 ||
    STATUS=$?
  OUT=$(tr -s ' \n' ' ' < "$work/out")
}
# What the package's description says a failure reaches.
reaches() {
  grep -o 'a failure reaches [a-z ]*' "$work/build/CPackConfig.cmake" | head -n 1
}
# Whether the build compiles the sd-bus notification.
with_sdbus() { grep -q desktop_notice_sdbus "$work/build/build.ninja"; }

touch "$work/hidden"
configure
expect "without libsystemd: configure fails" "$STATUS" 1
check "the message names the package and the option" \
  grep -q "libsystemd-dev.*-DKELVARON_DESKTOP_NOTICES=OFF" <<< "$OUT"

configure -DKELVARON_DESKTOP_NOTICES=OFF
expect "switched off: configure succeeds" "$STATUS" 0
expect "switched off: the description claims no notification" "$(reaches)" \
  "a failure reaches the journal"
check "switched off: no sd-bus notification is built" eval '! with_sdbus'

# The library installed; the same folder, the option on again.
rm "$work/hidden"
configure -DKELVARON_DESKTOP_NOTICES=ON
expect "installed later: configure succeeds" "$STATUS" 0
expect "installed later: the description claims the notification" \
  "$(reaches)" "a failure reaches the journal and a desktop notification"
check "installed later: the sd-bus notification is built" with_sdbus

# Switched off where the library is found: left out all the same.
configure -DKELVARON_DESKTOP_NOTICES=OFF
expect "switched off with the library: configure succeeds" "$STATUS" 0
check "switched off with the library: no sd-bus notification is built" \
  eval '! with_sdbus'

checks_done libsystemd_required_test
