#!/bin/sh
# Installs the Debian packages a step needs, and only those missing.
#   deps.sh build    compiler, CMake, FLTK, GoogleTest
#   deps.sh test     all of build, plus X server, desktop tools, locales, MinGW-w64, Wine
#   deps.sh bench    all of build, plus the peer clocks and the measuring tools
#   deps.sh package  all of build, plus the Debian packaging tools and their checkers, and
#                    what the Windows zip and installer are made with
set -eu

build="cmake g++ make libfltk1.3-dev libx11-dev libxft-dev libfontconfig1-dev libxinerama-dev
       libxcursor-dev libxfixes-dev libxext-dev libxrender-dev googletest libgtest-dev"
test="$build python3 python3-tk xvfb xauth xdotool x11-utils x11-apps imagemagick libfaketime openbox locales
      locales-all valgrind clang-14 libclang-rt-14-dev g++-mingw-w64-x86-64-posix mingw-w64-tools wine wine64"
# The Wine tests' recorder reads each picture of a window through DAMAGE (tests/wine/x_watch.py).
wine_pictures="libxdamage1"
test="$test $wine_pictures"
# The Windows installer's builder (wixl), msibuild for its package code, libfaketime for its dates.
windows_release="wixl msitools libfaketime"
test="$test $windows_release"

bench="$build libxdamage-dev python3 x11-apps xvfb x11-utils libfaketime valgrind strace
       libbenchmark-dev gnuplot-nox g++-mingw-w64-x86-64-posix mingw-w64-tools wine wine64"

package="$build debhelper dpkg-dev fakeroot lintian appstream desktop-file-utils
         hicolor-icon-theme python3 g++-mingw-w64-x86-64-posix mingw-w64-tools $windows_release"
# Installed without what they recommend: diffoscope-minimal recommends the format tools
# of the full diffoscope (ffmpeg, R, ghostscript ...), hundreds of megabytes that a .deb,
# a zip and an executable do not need.
lean=""

case "${1:-}" in
  build) wanted=$build ;;
  test) wanted=$test ;;
  bench) wanted=$bench ;;
  package) wanted=$package; lean="diffoscope-minimal" ;;
  *) echo "usage: $0 build|test|bench|package" >&2; exit 2 ;;
esac

missing=""
for p in $wanted; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing="$missing $p"
done
lean_missing=""
for p in $lean; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || lean_missing="$lean_missing $p"
done
[ -z "$missing$lean_missing" ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
  as_root=""
elif command -v sudo >/dev/null 2>&1; then
  as_root="sudo"
else
  echo "deps.sh: these packages are missing and I am not root:$missing$lean_missing" >&2
  exit 1
fi
echo "Installing:$missing$lean_missing"
export DEBIAN_FRONTEND=noninteractive
$as_root apt-get update -q
# shellcheck disable=SC2086
[ -z "$missing" ] || $as_root apt-get install -y -q $missing
# shellcheck disable=SC2086
[ -z "$lean_missing" ] || $as_root apt-get install -y -q --no-install-recommends $lean_missing
