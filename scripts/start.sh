#!/bin/sh
# Installs what is missing, builds the Linux program and starts the clock.
set -eu
cd "$(dirname "$0")/.."

./scripts/deps.sh build
# Only the program: the tests need more than the build group installs, and
# scripts/test.sh turns them on again.
cmake --preset linux -DQUORVEL_TESTS=OFF >/dev/null
cmake --build --preset linux --target quorvel -j"$(nproc)"

if [ -z "${DISPLAY:-}" ]; then
  echo "start.sh: built build/linux/quorvel, but there is no display to show it on" >&2
  echo "(DISPLAY is not set). Run this from a graphical session." >&2
  exit 1
fi
exec ./build/linux/quorvel
