#!/bin/sh
# Installs everything the tests need, builds both programs and runs every test: the unit
# tests, the Linux program in Xvfb (also sanitized), short fuzzing runs, and the Windows
# program and its tests under Wine.
# Each test starts its own X server, so no display is needed here.
#   test.sh            every test
#   test.sh packaging  the Linux build the packaging tests use, then those tests alone
set -eu
cd "$(dirname "$0")/.."
jobs=$(nproc)
part=${1:-all}
case $part in
  all|packaging) ;;
  *) echo "usage: $0 [packaging]" >&2; exit 2 ;;
esac

# The packaging tests, last, run as root and put each clean system in mount and PID
# namespaces of their own. Where this place allows none (a container that forbids them),
# say so now rather than after half an hour of other tests.
if [ "$(id -u)" -eq 0 ] &&
   ! unshare --mount --propagation private --pid --fork --mount-proc true 2>/dev/null; then
  echo "test.sh: this system refuses new mount and PID namespaces (unshare --mount --pid), which the packaging tests' clean systems need; run it on a whole machine, a virtual machine or in systemd-nspawn, or run everything else as a user who is not root, for whom the packaging tests are skipped" >&2
  exit 1
fi

./scripts/deps.sh test
./scripts/deps.sh desktops

echo "== Linux =="
cmake --preset linux -DQUORVEL_TESTS=ON
cmake --build --preset linux -j"$jobs"
if [ "$part" = all ]; then
ctest --preset linux -j"$jobs"

echo "== Linux, with AddressSanitizer and UndefinedBehaviorSanitizer =="
cmake --preset asan
cmake --build --preset asan -j"$jobs"
# Not again here: the long-running reliability checks, the desktop matrix (label desktop)
# and the error box read with OCR (label ocr). The first already ran on the plain build
# above; the other two test how window managers and tesseract see the window and the box,
# which the sanitizer does not change, and the sanitized e2e_clock_start still shows the
# error box and answers it both ways.
ctest --preset asan -j"$jobs" -LE 'reliability|desktop|ocr'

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
fi

echo "== Packages: the .deb installed, upgraded and purged; two release builds compared =="
./scripts/deps.sh package
PYTHONDONTWRITEBYTECODE=1 python3 -m unittest discover -v -s tests/packaging
