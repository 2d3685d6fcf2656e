#!/bin/sh
# Installs what is missing, builds the Linux program and starts the clock.
set -eu
cd "$(dirname "$0")/.."

./scripts/deps.sh build
cmake --preset linux >/dev/null
cmake --build --preset linux --target quorvel -j"$(nproc)"

if [ -z "${DISPLAY:-}" ]; then
  echo "start.sh: built build/linux/quorvel, but there is no display to show it on" >&2
  echo "(DISPLAY is not set). Run this from a graphical session." >&2
  exit 1
fi
exec ./build/linux/quorvel
