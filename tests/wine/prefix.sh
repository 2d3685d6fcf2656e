#!/bin/sh
# Creates the Wine prefix that the Windows tests run in, BUILD_DIR/wineprefix, once.
# Building a prefix takes a while, and two Wine processes building the same one at once
# spoil it, so this holds a lock, and the wine-run wrapper calls it before every run.
# Usage: prefix.sh BUILD_DIR   (build/windows)
set -eu
build=${1:?usage: prefix.sh BUILD_DIR}
mkdir -p "$build"
prefix="$(cd "$build" && pwd)/wineprefix"
exec 9>"$prefix.lock"
flock 9
if [ -f "$prefix/.quorvel-ready" ]; then
  exit 0
fi
export WINEPREFIX="$prefix" WINEDEBUG=-all WINEARCH=win64
# No Mono or Gecko: the programs need neither, and their install dialogs would wait for
# a click that never comes.
export WINEDLLOVERRIDES="mscoree,mshtml="
# Wine needs no display to build a prefix; keep it off any that happens to be set.
unset DISPLAY
rm -rf "$prefix"
timeout 300 wine wineboot -i
timeout 120 wineserver -w
touch "$prefix/.quorvel-ready"
