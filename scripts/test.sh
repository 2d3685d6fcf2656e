#!/bin/sh
# Installs everything the tests need, builds both programs and runs every test: the unit
# tests, the Linux program in Xvfb (also sanitized), short fuzzing runs, and the Windows
# program and its tests under Wine.
# Each test starts its own X server, so no display is needed here.
set -eu
cd "$(dirname "$0")/.."
jobs=$(nproc)

./scripts/deps.sh test
./scripts/deps.sh desktops

echo "== Linux =="
cmake --preset linux -DQUORVEL_TESTS=ON
cmake --build --preset linux -j"$jobs"
ctest --preset linux -j"$jobs"

echo "== Linux, with AddressSanitizer and UndefinedBehaviorSanitizer =="
cmake --preset asan
cmake --build --preset asan -j"$jobs"
# The long-running reliability checks already ran on the plain build above.
ctest --preset asan -j"$jobs" -LE reliability

echo "== Fuzzing, 30 s a target =="
cmake --preset fuzz
cmake --build --preset fuzz -j"$jobs"
ctest --preset fuzz -j"$jobs"

echo "== Windows =="
cmake --preset windows
cmake --build --preset windows -j"$jobs"
if [ -x tests/wine/prefix.sh ]; then
  tests/wine/prefix.sh build/windows
fi
ctest --preset windows

echo "== Packages: the .deb installed, upgraded and purged; two release builds compared =="
./scripts/deps.sh package
PYTHONDONTWRITEBYTECODE=1 python3 -m unittest discover -v -s tests/packaging
