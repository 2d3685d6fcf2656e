#!/bin/sh
# Installs the Debian packages a step needs, and only those missing.
#   deps.sh build    compiler, CMake, FLTK, GoogleTest
#   deps.sh test     all of build, plus X server, desktop tools, locales, MinGW-w64, Wine
#   deps.sh bench    all of build, plus the peer clocks and the measuring tools
#   deps.sh desktops the window managers the test command's desktop tests run under
#                    (mutter, xfwm4), without recommended packages
#   deps.sh desktops-all  those and every other desktop of the full matrix (KWin,
#                    fluxbox, weston with Xwayland); KWin alone would pull in much of KDE
set -eu

build="cmake g++ make libfltk1.3-dev libx11-dev libxft-dev libfontconfig1-dev libxinerama-dev
       libxcursor-dev libxfixes-dev libxext-dev libxrender-dev googletest libgtest-dev"
test="$build python3 python3-tk xvfb xauth xdotool x11-utils x11-apps imagemagick libfaketime openbox locales
      locales-all valgrind clang-14 libclang-rt-14-dev g++-mingw-w64-x86-64-posix mingw-w64-tools wine wine64"

bench="$build libxdamage-dev python3 x11-apps xvfb x11-utils libfaketime valgrind strace
       libbenchmark-dev gnuplot-nox g++-mingw-w64-x86-64-posix mingw-w64-tools wine wine64"

desktops="mutter xfwm4 xfce4-panel wmctrl dbus-daemon"
desktops_all="$desktops kwin-x11 kwin-style-breeze fluxbox weston xwayland"

lean=""
case "${1:-}" in
  build) wanted=$build ;;
  test) wanted=$test ;;
  bench) wanted=$bench ;;
  desktops) wanted=$desktops; lean="--no-install-recommends" ;;
  desktops-all) wanted=$desktops_all; lean="--no-install-recommends" ;;
  *) echo "usage: $0 build|test|bench|desktops|desktops-all" >&2; exit 2 ;;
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
# shellcheck disable=SC2086
$as_root apt-get install -y -q $lean $missing
