#!/usr/bin/env bash
# Builds the packages from a configured and built Linux tree as users do
# (one cpack run makes the .deb and the .rpm), checks the .rpm with rpmlint
# and the project's rpmlintrc, installs it with `rpm --root` into a
# throw-away root that has an rpm database of its own, and checks it
# against a plain `cmake --install` of the same tree: the same files, in
# place as rpm recorded them, requirements that are the libraries the
# programs link, kelvaronctl runs, and removing the package leaves nothing
# of it.
#
# Usage: tests/install/rpm_install_test.sh build/linux-tests   (as root, for rpm --root)
set -euo pipefail

if [ $# -ne 1 ] || [ ! -f "$1/CPackConfig.cmake" ]; then
  echo "usage: $0 path/to/configured/linux/build" >&2
  exit 2
fi
build=$(realpath "$1")
dist=$(realpath "$(dirname "$0")/../../dist")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix   # cmake --install
root=$work/root       # rpm --root
# rpm, rpmbuild and rpmlint open an rpm database even to read a package
# file, which Debian's rpm keeps in the home folder, and rpmlint reads a
# user's settings from there: a home of the test's own keeps both apart.
export HOME=$work/home
mkdir "$HOME"
# shellcheck source=../checks.sh
source "$(dirname "$0")/../checks.sh"

echo "== cmake --install --prefix $prefix"
cmake --install "$build" --prefix "$prefix" > /dev/null

echo "== cpack"
rm -rf "$build/packages"
cpack --config "$build/CPackConfig.cmake" > "$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log" >&2; exit 1; }
rpms=("$build"/packages/kelvaron-*.rpm)
rpm=${rpms[0]}
if [ ! -f "$rpm" ]; then
  echo "cpack made no .rpm (is rpmbuild installed?):" >&2
  cat "$work/cpack.log" >&2
  exit 1
fi
echo "built $(basename "$rpm")"
query() { rpm -qp --qf "$1" "$rpm"; }
version=$(query '%{VERSION}')  # the CMake project's version
check "the same cpack run made the .deb" test -f "$build"/packages/kelvaron_*.deb
check "file name is kelvaron-<version>-<release>.<this machine's arch>.rpm" \
  test "$(basename "$rpm")" = "kelvaron-$version-$(query '%{RELEASE}').$(uname -m).rpm"

echo "== rpmlint"
# What remains, and why, is in the rpmlintrc. A distribution's own rpmlint
# configuration, or a later rpmlint, may already silence some of it, so a
# filter it does not need is not an error.
lint_status=0
rpmlint --ignore-unused-rpmlintrc -r "$dist/kelvaron-rpmlintrc" "$rpm" \
  > "$work/rpmlint.log" 2>&1 || lint_status=$?
cat "$work/rpmlint.log"
check "rpmlint finds no error and no warning in the .rpm" \
  test "$lint_status" = 0 -a -n "$(grep ' 0 errors, 0 warnings' "$work/rpmlint.log")"

# The changelog is the .deb's, told in rpm's form; rpmlint has checked
# that its last entry is this version and release.
items() { sed -n "s/^$1//p" | tr -s ' \n' ' '; }
expect "the changelog's items are the .deb's" \
  "$(rpm -qp --changelog "$rpm" | items '\(- \|  \)')" \
  "$(zcat "$prefix/share/doc/kelvaron/changelog.gz" | items '  [* ] *')"

echo "== requirements"
rpm -qpR "$rpm" > "$work/requires.txt"
for soname in libpulse.so.0 libasound.so.2; do
  check "the requirements name $soname" \
    grep -q "^${soname//./\\.}(" "$work/requires.txt"
done
# rpm's generator names each library a program links, by its soname (with
# the symbol versions used), and rpm's own features; nothing else.
readelf -d "$prefix/bin/kelvaron" "$prefix/bin/kelvaronctl" |
  sed -n 's/.*(NEEDED).*\[\(.*\)\]$/\1/p' | sort -u > "$work/needed.txt"
sed -n 's/^\([^ (]*\.so[^ (]*\)(.*/\1/p' "$work/requires.txt" | sort -u \
  > "$work/required_sonames.txt"
check "the required libraries are those the programs link" \
  diff -u "$work/needed.txt" "$work/required_sonames.txt"
check "nothing else is required but rpm's own features" \
  test -z "$(grep -Ev '^(rpmlib|rtld)\(|^[^ (]*\.so[^ (]*\(' "$work/requires.txt")"

echo "== rpm --root $root -i"
# The database is placed inside the root whatever this machine's rpm
# settings say (Debian's keep it in the home folder). --nodeps: the root
# has none of the libraries; --nosignature: a machine set to demand
# signatures would refuse the unsigned build; --includedocs undoes any
# %_excludedocs (minimal images drop documentation that way).
# Debian's rpm adds to each install and removal a word that dpkg, not rpm,
# keeps this system's packages; the throw-away root is rpm's own.
rpm_root() {
  rpm --root "$root" --dbpath /var/lib/rpm "$@" 2> >(
    grep -v -e 'use Alien instead' -e 'know what you are doing' >&2)
}
rpm_root --initdb
rpm_root -i --nodeps --nosignature --includedocs "$rpm"
expect "rpm reports the package installed" "$(rpm_root -q kelvaron)" \
  "$(query '%{NAME}-%{VERSION}-%{RELEASE}.%{ARCH}')"
check "every file is in place as rpm recorded it (rpm -V)" \
  rpm_root -V --nodeps kelvaron

(cd "$prefix" && find . ! -type d | sed 's|^\./||' | sort) > "$work/prefix.txt"
rpm_root -ql kelvaron | while read -r path; do
  if [ ! -d "$root$path" ]; then echo "${path#/usr/}"; fi
done | sort > "$work/rpm.txt"
check "the .rpm installs the same files as cmake --install" \
  diff -u "$work/prefix.txt" "$work/rpm.txt"
for unit in kelvaron.service kelvaron-watch.service; do
  check "the .rpm's $unit is the installed one, with /usr for the prefix" \
    diff -u <(sed "s|$prefix/|/usr/|g" "$prefix/lib/systemd/user/$unit") \
    "$root/usr/lib/systemd/user/$unit"
done
check "the .rpm owns /etc/xdg/kelvaron/, empty" \
  test "$(rpm_root -ql kelvaron | grep '^/etc')" = /etc/xdg/kelvaron -a \
  -z "$(ls -A "$root/etc/xdg/kelvaron")"
check "the copyright text is the package's licence file" \
  test "$(rpm_root -qL kelvaron)" = /usr/share/doc/kelvaron/copyright
check "the installed kelvaronctl --version prints $version" \
  test "$("$root/usr/bin/kelvaronctl" --version)" = "$version"

echo "== rpm --root $root -e"
rpm_root -e kelvaron
check "rpm no longer knows the package" eval "! rpm_root -q kelvaron > /dev/null"
check "removing the package leaves no file behind" \
  test -z "$(find "$root/usr" ! -type d 2> /dev/null)"
check "nor a folder of its own" \
  test -z "$(find "$root" -name '*kelvaron*')"

checks_done rpm_install_test
