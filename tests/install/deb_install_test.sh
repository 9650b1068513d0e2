#!/usr/bin/env bash
# Builds the .deb from a configured and built Linux tree, installs it into a
# throw-away root with its own dpkg database, and checks it against a plain
# `cmake --install` of the same tree: the same files, kelvaronctl runs, the
# manual pages render without a warning, the systemd user units pass
# `systemd-analyze verify`, the one-run unit runs only for a user with a
# settings file (their own or the machine's), and removing the package
# leaves nothing behind.
#
# Usage: tests/install/deb_install_test.sh build/linux-tests   (as root, for dpkg)
set -euo pipefail

if [ $# -ne 1 ] || [ ! -f "$1/CPackConfig.cmake" ]; then
  echo "usage: $0 path/to/configured/linux/build" >&2
  exit 2
fi
build=$(realpath "$1")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix   # cmake --install
root=$work/root       # dpkg --root
# shellcheck source=../checks.sh
source "$(dirname "$0")/../checks.sh"

echo "== cmake --install --prefix $prefix"
cmake --install "$build" --prefix "$prefix" > /dev/null

echo "== cpack"
rm -rf "$build/packages"
cpack --config "$build/CPackConfig.cmake" > "$work/cpack.log" ||
  { cat "$work/cpack.log" >&2; exit 1; }
debs=("$build"/packages/kelvaron_*.deb)
deb=${debs[0]}
echo "built $(basename "$deb")"
arch=$(dpkg --print-architecture)
check "file name is kelvaron_<version>_<arch>.deb" \
  test "$(basename "$deb")" = "kelvaron_$(dpkg-deb -f "$deb" Version)_$arch.deb"

depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
check "the dependencies are computed from the programs (libasound2, libc6)" \
  grep -Eq '(^|, )libasound2 .*(, )libc6 ' <<< "$depends"

# The throw-away database knows only the packages the .deb depends on, as
# this machine has them, so dpkg checks the computed dependencies against
# real packages and versions. Each is asked for in this machine's own
# architecture, so a library that is also installed for another one (i386
# beside amd64) is not ambiguous.
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
: > "$root/var/lib/dpkg/status"
for name in $(tr ',|' '\n\n' <<< "$depends" | awk 'NF { print $1 }' | sort -u); do
  dpkg-query -s "$name:$arch" >> "$root/var/lib/dpkg/status"
  echo >> "$root/var/lib/dpkg/status"
  # Its files are not in the root: an empty file list says so.
  : > "$root/var/lib/dpkg/info/$(dpkg-query -W -f '${binary:Package}' "$name:$arch").list"
done

echo "== lintian"
# Warnings that remain, and why, are listed in docs/development.md.
lintian_status=0
lintian --allow-root "$deb" > "$work/lintian.log" 2>&1 || lintian_status=$?
cat "$work/lintian.log"
check "lintian finds no error in the .deb" test "$lintian_status" = 0
check "the changelog is a Debian changelog of this version" \
  test "$(dpkg-deb --fsys-tarfile "$deb" |
    tar -xOf - ./usr/share/doc/kelvaron/changelog.gz | gzip -dc |
    dpkg-parsechangelog -l - -S Version)" = "$(dpkg-deb -f "$deb" Version)"

echo "== dpkg --root $root -i"
# --path-include undoes any path-exclude of this machine's dpkg settings
# (minimal images drop manual pages and documentation that way).
dpkg --root="$root" --path-include='/*' -i "$deb" > /dev/null
check "dpkg reports the package installed" \
  grep -q '^install ok installed$' \
  <(dpkg-query --admindir="$root/var/lib/dpkg" -W -f '${Status}\n' kelvaron)

programs=(kelvaron kelvaronctl)
expected=(
  "${programs[@]/#/bin/}"
  lib/systemd/user/kelvaron-watch.service
  lib/systemd/user/kelvaron.service
  share/doc/kelvaron/README.md
  share/doc/kelvaron/changelog.gz
  share/doc/kelvaron/copyright
  share/doc/kelvaron/sndvol-card.txt
  share/doc/kelvaron/sndvol.txt
)
for program in "${programs[@]}"; do
  expected+=("share/man/man1/$program.1.gz")
done
for doc in "$(dirname "$0")"/../../docs/*.md; do
  expected+=("share/doc/kelvaron/docs/$(basename "$doc")")
done
printf '%s\n' "${expected[@]}" | sort > "$work/expected.txt"
(cd "$prefix" && find . ! -type d | sed 's|^\./||' | sort) > "$work/prefix.txt"
dpkg --root="$root" -L kelvaron | while read -r path; do
  if [ ! -d "$root$path" ]; then echo "${path#/usr/}"; fi
done | sort > "$work/deb.txt"
check "cmake --install places the expected files" \
  diff -u "$work/expected.txt" "$work/prefix.txt"
check "the .deb installs the same files as cmake --install" \
  diff -u "$work/prefix.txt" "$work/deb.txt"

version=$(dpkg-deb -f "$deb" Version)  # the CMake project's version
check "the installed kelvaronctl --version prints $version" \
  test "$("$root/usr/bin/kelvaronctl" --version)" = "$version"

echo "== manual pages"
for program in "${programs[@]}"; do
  page=$root/usr/share/man/man1/$program.1.gz
  man --warnings -l "$page" > "$work/$program.txt" 2> "$work/$program.man.err"
  check "man -l $program.1.gz renders its NAME without a warning" \
    test ! -s "$work/$program.man.err" -a -n \
    "$(grep -A1 '^NAME' "$work/$program.txt" | grep "$program")"
  zcat "$page" | groff -ww -man -z 2> "$work/$program.groff.err" || true
  check "groff -ww finds nothing to warn about in $program.1" \
    test ! -s "$work/$program.groff.err"
  cat "$work/$program.man.err" "$work/$program.groff.err" >&2
done

echo "== the systemd user units"
# kelvaron.service runs kelvaron once; kelvaron-watch.service keeps
# kelvaronctl watching for the session.
declare -A exec_start=(
  [kelvaron.service]="/bin/sh -c 'file=\$\$(/usr/bin/kelvaronctl where) && exec /usr/bin/kelvaron \"\$\$file\"'"
  [kelvaron-watch.service]='/usr/bin/kelvaronctl watch'
)
# A user manager needs a runtime directory; `verify` needs no running
# manager.
mkdir -m 700 "$work/runtime"
home=$work/home
mkdir -p "$home"
unit_condition() {  # unit_condition UNIT [XDG_CONFIG_HOME]
  env -u XDG_CONFIG_HOME ${2:+XDG_CONFIG_HOME=$2} \
    XDG_RUNTIME_DIR=$work/runtime HOME=$home \
    SYSTEMD_UNIT_PATH=$prefix/lib/systemd/user \
    systemd-analyze --user condition --unit="$1" > /dev/null 2>&1
}
# The same for a unit's ExecCondition= line, run as its manager would, with
# the package's /etc/xdg for the machine's configuration folder.
unit_exec_condition() {  # unit_exec_condition UNIT [XDG_CONFIG_HOME]
  local words
  read -r -a words <<< "$(sed -n 's/^ExecCondition=//p' "$prefix/lib/systemd/user/$1")"
  env -u XDG_CONFIG_HOME ${2:+XDG_CONFIG_HOME=$2} HOME=$home \
    XDG_CONFIG_DIRS=$root/etc/xdg "${words[@]}" > /dev/null 2>&1
}
for name in kelvaron.service kelvaron-watch.service; do
  unit=lib/systemd/user/$name
  check "$name runs the program where the package puts it" \
    grep -qxF "ExecStart=${exec_start[$name]}" "$root/usr/$unit"
  check "the .deb's $name is the installed one, with /usr for the prefix" \
    diff -u <(sed "s|$prefix/|/usr/|g" "$prefix/$unit") "$root/usr/$unit"
  # The unit installed under the prefix names a program that exists, so
  # everything is checked, its manual page included.
  verify_status=0
  XDG_RUNTIME_DIR=$work/runtime MANPATH=$prefix/share/man \
    systemd-analyze --user verify "$prefix/$unit" > "$work/verify.log" 2>&1 ||
    verify_status=$?
  cat "$work/verify.log"
  check "systemd-analyze --user verify $name passes without a word" \
    test "$verify_status" = 0 -a ! -s "$work/verify.log"
done
check "kelvaron-watch.service is started again when it fails" \
  grep -qx 'Restart=on-failure' "$root/usr/lib/systemd/user/kelvaron-watch.service"

# The units' conditions, evaluated for a user of its own (a home of its
# own): kelvaron.service runs once the user's or the machine's settings
# file is there; kelvaron-watch.service always, since watch waits for a
# file itself.
check "kelvaron-watch.service runs with no settings file at all" \
  unit_condition kelvaron-watch.service
check "without a user's or a machine's file kelvaron.service does not run" \
  eval "! unit_exec_condition kelvaron.service"
mkdir -p "$home/.config/kelvaron"
cp "$prefix/share/doc/kelvaron/sndvol.txt" "$home/.config/kelvaron/"
check "with ~/.config/kelvaron/sndvol.txt kelvaron.service runs" \
  unit_exec_condition kelvaron.service
# A user's configuration folder elsewhere counts, and ~/.config then not.
mkdir -p "$work/config/kelvaron"
check "with \$XDG_CONFIG_HOME elsewhere, without its file, kelvaron.service does not run" \
  eval "! unit_exec_condition kelvaron.service $work/config"
cp "$prefix/share/doc/kelvaron/sndvol.txt" "$work/config/kelvaron/"
check "with \$XDG_CONFIG_HOME/kelvaron/sndvol.txt kelvaron.service runs" \
  unit_exec_condition kelvaron.service "$work/config"

echo "== the machine's settings folder"
check "the package owns /etc/xdg/kelvaron/" \
  grep -qx '/etc/xdg/kelvaron' <(dpkg --root="$root" -L kelvaron)
check "and ships no file in it" \
  test -d "$root/etc/xdg/kelvaron" -a -z "$(ls -A "$root/etc/xdg/kelvaron")"
# An administrator's file there is theirs: a reinstall leaves it, and so
# does the removal.
echo "[Playback]" > "$root/etc/xdg/kelvaron/sndvol.txt"
check "with the machine's file, kelvaron.service runs for a user without one" \
  unit_exec_condition kelvaron.service "$work/none"
dpkg --root="$root" --path-include='/*' -i "$deb" > /dev/null
check "a reinstall keeps the administrator's file" \
  test "$(cat "$root/etc/xdg/kelvaron/sndvol.txt")" = "[Playback]"

echo "== dpkg --root $root -r"
dpkg --root="$root" -r kelvaron > /dev/null
check "removing the package leaves no file behind" \
  test -z "$(find "$root/usr" ! -type d 2> /dev/null)"
check "but the administrator's settings file" \
  test "$(cat "$root/etc/xdg/kelvaron/sndvol.txt")" = "[Playback]"

checks_done deb_install_test
