#!/bin/sh
# Installs everything the tests need, builds both programs and runs every test: the unit
# tests, the Linux program in Xvfb (also sanitized), short fuzzing runs, and the Windows
# program and its tests under Wine.
# Each test starts its own X server, so no display is needed here.
#   test.sh            every test
#   test.sh packaging  the Linux build the packaging tests use, then those tests alone
#   test.sh build      only what building needs installed, then every build the tests
#                      and the benchmarks use, and no test run: what CI checks on a fresh
#                      system (scripts/test-contained.sh chroot build)
set -eu
cd "$(dirname "$0")/.."
jobs=$(nproc)
part=${1:-all}
case $part in
  all|packaging|build) ;;
  *) echo "usage: $0 [packaging|build]" >&2; exit 2 ;;
esac

# The packaging tests, last, run as root and put each clean system in mount and PID
# namespaces of their own. Where this place allows none (a container that forbids them),
# say so now rather than after half an hour of other tests.
if [ "$part" != build ] && [ "$(id -u)" -eq 0 ] &&
   ! unshare --mount --propagation private --pid --fork --mount-proc true 2>/dev/null; then
  echo "test.sh: this system refuses new mount and PID namespaces (unshare --mount --pid), which the packaging tests' clean systems need; run it on a whole machine, a virtual machine or in systemd-nspawn, or run everything else as a user who is not root, for whom the packaging tests are skipped" >&2
  exit 1
fi

# Configures and builds one preset (any further arguments go to the configure step).
build() {
  preset=$1
  shift
  cmake --preset "$preset" "$@"
  cmake --build --preset "$preset" -j"$jobs"
}

if [ "$part" = build ]; then
  ./scripts/deps.sh builds
  echo "== Building every preset, the tools and the benchmarks; no test is run =="
  build linux -DQUORVEL_TESTS=ON
  build asan
  build fuzz
  build windows
  build bench
  build bench-windows
  exit 0
fi

./scripts/deps.sh test
./scripts/deps.sh desktops

echo "== Linux =="
build linux -DQUORVEL_TESTS=ON
if [ "$part" = all ]; then
ctest --preset linux -j"$jobs"

echo "== Linux, with AddressSanitizer and UndefinedBehaviorSanitizer =="
build asan
# Not again here: the long-running reliability checks, the desktop matrix (label desktop)
# and the error box's looks read with OCR (label ocr). The first already ran on the plain
# build above; the other two test how window managers and tesseract see the window and
# the box, which the sanitizer does not change. What the box does (its answers, a box
# destroyed by another client, the clock closed beneath it) runs here too.
ctest --preset asan -j"$jobs" -LE 'reliability|desktop|ocr'

echo "== Fuzzing, 30 s a target =="
build fuzz
ctest --preset fuzz -j"$jobs"

echo "== Windows =="
build windows
if [ -x tests/wine/prefix.sh ]; then
  tests/wine/prefix.sh build/windows
fi
ctest --preset windows
fi

echo "== Packages: the .deb installed, upgraded and purged; two release builds compared =="
./scripts/deps.sh package
PYTHONDONTWRITEBYTECODE=1 python3 -m unittest discover -v -s tests/packaging
