#!/bin/sh
# Installs the Debian packages a step needs, and only those missing.
#   deps.sh build    compiler, CMake, FLTK, GoogleTest
#   deps.sh test     all of build, plus X server, desktop tools, locales, MinGW-w64, Wine
#   deps.sh bench    all of build, plus the peer clocks and the measuring tools
set -eu

build="cmake g++ make libfltk1.3-dev libx11-dev libxft-dev libfontconfig1-dev libxinerama-dev
       libxcursor-dev libxfixes-dev libxext-dev libxrender-dev googletest libgtest-dev"
test="$build python3 python3-tk xvfb xauth xdotool x11-utils x11-apps imagemagick libfaketime openbox locales
      locales-all valgrind clang-14 libclang-rt-14-dev g++-mingw-w64-x86-64-posix mingw-w64-tools wine wine64"

# RandR names the primary monitor the window is centred on.
build="$build libxrandr-dev"
# Reading the error box from the screen (OCR), the DAMAGE recorder of the first frames, and
# RandR outputs for the multi-monitor tests.
test="$test tesseract-ocr libxdamage-dev x11-xserver-utils"
# Xorg with its dummy driver: a server with several monitors. Installed without Xorg's
# recommendations (GL drivers, logind), which the tests do not use.
lean_test="xserver-xorg-core xserver-xorg-video-dummy"

bench="$build libxdamage-dev python3 x11-apps xvfb x11-utils libfaketime valgrind strace
       libbenchmark-dev gnuplot-nox g++-mingw-w64-x86-64-posix mingw-w64-tools wine wine64"

case "${1:-}" in
  build) wanted=$build ;;
  test) wanted="$test $lean_test" ;;
  bench) wanted=$bench ;;
  *) echo "usage: $0 build|test|bench" >&2; exit 2 ;;
esac

missing=""
for p in $wanted; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
  as_root=""
elif command -v sudo >/dev/null 2>&1; then
  as_root="sudo"
else
  echo "deps.sh: these packages are missing and I am not root:$missing" >&2
  exit 1
fi
echo "Installing:$missing"
export DEBIAN_FRONTEND=noninteractive
$as_root apt-get update -q
lean="" full=""
for p in $missing; do
  case " $lean_test " in
    *" $p "*) lean="$lean $p" ;;
    *) full="$full $p" ;;
  esac
done
# shellcheck disable=SC2086
[ -z "$full" ] || $as_root apt-get install -y -q $full
# shellcheck disable=SC2086
[ -z "$lean" ] || $as_root apt-get install -y -q --no-install-recommends $lean
