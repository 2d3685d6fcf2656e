#!/bin/sh
# Refreshes the README's pictures, docs/quorvel-linux.png, docs/errorbox-linux.png and
# docs/quorvel-wine.png, from the programs as they are built now (through
# scripts/screenshots.py, which starts them as the tests do).
#   screenshots.sh           both
#   screenshots.sh linux     the Linux program and its error box in Xvfb
#   screenshots.sh windows   the Windows program under Wine, framed by openbox
set -eu
cd "$(dirname "$0")/.."
repo=$(pwd)
which=${1:-all}
jobs=$(nproc)
[ "$jobs" -gt 2 ] && jobs=2

case "$which" in
  all | linux | windows) ;;
  *) echo "usage: $0 [linux|windows]" >&2; exit 2 ;;
esac

./scripts/deps.sh test

if [ "$which" != windows ]; then
  cmake --preset linux -DQUORVEL_TESTS=ON >/dev/null
  cmake --build --preset linux -j"$jobs"
  artifacts="$repo/build/linux/e2e-artifacts"
  rm -f "$artifacts/quorvel-linux.png" "$artifacts/errorbox-linux.png"
  mkdir -p "$artifacts"
  QUORVEL_PROGRAM="$repo/build/linux/quorvel" PYTHONDONTWRITEBYTECODE=1 \
    python3 scripts/screenshots.py linux "$artifacts/quorvel-linux.png"
  QUORVEL_PROGRAM="$repo/build/linux/quorvel" PYTHONDONTWRITEBYTECODE=1 \
    python3 scripts/screenshots.py errorbox "$artifacts/errorbox-linux.png"
  cp "$artifacts/quorvel-linux.png" docs/quorvel-linux.png
  cp "$artifacts/errorbox-linux.png" docs/errorbox-linux.png
  echo "docs/quorvel-linux.png and docs/errorbox-linux.png refreshed"
fi

if [ "$which" != linux ]; then
  cmake --preset windows >/dev/null
  cmake --build --preset windows -j"$jobs"
  artifacts="$repo/build/windows/wine-artifacts"
  rm -f "$artifacts/quorvel-wine.png"
  mkdir -p "$artifacts"
  tests/wine/server.sh start "$repo/build/windows"
  status=0
  QUORVEL_WINDOWS_BUILD="$repo/build/windows" PYTHONDONTWRITEBYTECODE=1 \
    python3 scripts/screenshots.py windows "$artifacts/quorvel-wine.png" || status=$?
  tests/wine/server.sh stop "$repo/build/windows"
  [ "$status" -eq 0 ]
  cp "$artifacts/quorvel-wine.png" docs/quorvel-wine.png
  echo "docs/quorvel-wine.png refreshed"
fi
