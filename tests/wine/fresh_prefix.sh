# shellcheck shell=bash
# Sourced by the Wine tests: `fresh_prefix DIR` makes DIR a booted Wine
# prefix of its own, with no Mono or Gecko prompts (WINEDLLOVERRIDES
# "mscoree,mshtml=" for every Wine command after it, too).
#
# Booting a prefix takes 10 to 20 s; a copy of a booted one, 2 s. When
# KELVARON_WINE_TEMPLATE names a prefix that `make_wine_template` finished,
# DIR is a copy of it; otherwise DIR is booted here. Each copy has a
# wineserver of its own (Wine keys a server by its prefix's folder), so
# tests that run side by side from one template do not meet.

WINE_BASE_OVERRIDES="mscoree,mshtml="

fresh_prefix() { # fresh_prefix DIR
  local dir=$1 template=${KELVARON_WINE_TEMPLATE:-}
  if [ -n "$template" ] && [ -f "$template/.booted" ]; then
    cp -a "$template" "$dir" && rm -f "$dir/.booted" && return 0
    rm -rf "$dir"
  fi
  WINEPREFIX=$dir WINEDEBUG=-all WINEDLLOVERRIDES=$WINE_BASE_OVERRIDES \
    wineboot -i > "$dir.wineboot.log" 2>&1 || {
    cat "$dir.wineboot.log" >&2
    return 1
  }
}

# make_wine_template DIR: boots a prefix into DIR for fresh_prefix to copy,
# and marks it finished only once its wineserver has written everything
# and ended. A template that failed is left unmarked, and so unused.
make_wine_template() {
  local dir=$1
  rm -rf "$dir" "$dir.wineboot.log"
  mkdir -p "$(dirname "$dir")"
  # Wine links the prefix's user folders to those of HOME: an empty one.
  mkdir -p "$dir.home"
  HOME=$dir.home fresh_prefix "$dir" || return 1
  # Bounded: the server of a prefix that just booted ends in a few seconds.
  timeout 60 env WINEPREFIX="$dir" wineserver -w || return 1
  touch "$dir/.booted"
}
