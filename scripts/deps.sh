#!/bin/sh
# Installs the Debian packages a step needs, and only those missing.
#   deps.sh build         compiler, CMake and the X libraries: the program only
#   deps.sh builds        what configuring and building every preset of the tests and the
#                         benchmarks need, and no more: the part of test and bench that
#                         CI proves on a fresh system (./scripts/test.sh build)
#   deps.sh test          all of build, plus Python, GoogleTest, X servers, desktop tools,
#                         OCR, locales, MinGW-w64, Wine and what the Windows installer is
#                         made with
#   deps.sh bench         all of build, plus the peer clocks and the measuring tools
#   deps.sh package       all of build, plus the Debian packaging tools and their checkers,
#                         what the Windows zip and installer are made with, what signs
#                         the release and makes its apt repository, and the clean systems
#                         (mmdebstrap chroots, qemu for arm64 and armhf) they are tested
#                         on, with Debian's own testers autopkgtest and piuparts
#   deps.sh desktops      the window managers the test command's desktop tests run under
#                         (mutter, xfwm4, and gnome-shell on Wayland)
#   deps.sh desktops-all  those and every other desktop of the full matrix (KWin, fluxbox,
#                         weston with Xwayland, gnome-shell and KWin on Wayland)
#   deps.sh contained     what scripts/test-contained.sh makes a fresh system with and
#                         enters it by (mmdebstrap, systemd-nspawn)
#   deps.sh wine-debian13 what scripts/test-wine-debian13.sh makes its Debian 13 chroot
#                         with (mmdebstrap); Wine 10 and the tools come from Debian 13
# Each group has packages installed as usual and "lean" ones installed without what they
# recommend, where the recommendations are large and nothing here uses them.
set -eu

# RandR names the primary monitor the window is centred on, asked through XCB on Xlib's
# connection (Xinerama too, where several X screens are joined).
build="cmake g++ make libx11-dev libxft-dev libfontconfig1-dev libx11-xcb-dev
       libxcb-randr0-dev libxcb-xinerama0-dev"

# The Windows zip and installer: the cross compiler, wixl, msibuild for the package code,
# libfaketime for wixl's dates.
windows_release="g++-mingw-w64-x86-64-posix mingw-w64-tools wixl msitools libfaketime python3"

# What configuring and building need, for every preset the tests use (Linux, the
# sanitizers, the fuzzers with Clang, Windows with GoogleTest built from its sources) and
# the recorder under tools/x11, which reads windows through DAMAGE and Xext's MIT-SHM.
# GoogleTest: libgtest-dev for the Linux unit tests, googletest's sources for the Windows
# build of them.
test_build="$build python3 googletest libgtest-dev clang-14 libclang-rt-14-dev libxdamage-dev
            libxext-dev g++-mingw-w64-x86-64-posix mingw-w64-tools"

# tesseract reads the error box from the screen; the DAMAGE library serves the recorders
# of the first frames; x11-xserver-utils has xrandr for the multi-monitor layouts; man-db,
# appstream and desktop-file-utils check the manual page, the metainfo and the menu entry.
test="$test_build $windows_release python3-tk xvfb xauth xdotool x11-utils x11-apps
      x11-xserver-utils imagemagick openbox locales locales-all valgrind wine wine64
      tesseract-ocr libxdamage1 man-db appstream desktop-file-utils"
# The Windows installer tests also run signed packages, with a CA of their own.
test="$test openssl osslsigncode"
# The README's commands that add the apt repository are run as written (curl, gpg,
# apt-get), against the files apt-repo.sh makes (apt-ftparchive).
test="$test curl gnupg apt-utils"
# xclip reads the text fields' clipboard by target; IBus is the input-method server the
# keyboard tests type through; wmctrl asks the window manager to close the window, as a
# taskbar does.
test="$test xclip ibus wmctrl"
# Xorg with its dummy driver, a server with several monitors, without Xorg's
# recommendations (GL drivers, logind).
test_lean="xserver-xorg-core xserver-xorg-video-dummy"

bench_build="$build libxdamage-dev libxext-dev libbenchmark-dev g++-mingw-w64-x86-64-posix
             mingw-w64-tools"
bench="$bench_build python3 x11-apps xvfb x11-utils libfaketime valgrind strace gnuplot-nox
       wine wine64"

package="$build $windows_release dpkg-dev lintian appstream
         desktop-file-utils hicolor-icon-theme"
# The signatures (gpg, osslsigncode with openssl's checks of the certificate) and the apt
# repository's indexes (apt-ftparchive).
package="$package gnupg openssl osslsigncode apt-utils"
# Debian's testers of a package: autopkgtest runs debian/tests in a clean system; piuparts
# installs, upgrades and purges it there (and runs adequate, which it recommends, on it).
package="$package autopkgtest piuparts"
# The armhf toolchain's C++ runtime, libgcc and C start files, whose ARMv7 build attributes
# the README's note on the ARMv6 boards was measured from; the release cross-builds in
# its clean chroot, which installs its own.
package="$package crossbuild-essential-armhf"
# diffoscope-minimal recommends the format tools of the full diffoscope (ffmpeg, R,
# ghostscript ...), hundreds of megabytes that a .deb, a zip and an executable do not need.
# Clean systems for the package tests: chroots made with mmdebstrap, and qemu to run
# another architecture's programs in them (arch-test tells mmdebstrap which ones run).
clean_systems_lean="mmdebstrap arch-test qemu-user-static binfmt-support"
package_lean="diffoscope-minimal $clean_systems_lean"

# Window managers pull in much of their desktops through recommendations (KWin most of KDE).
# GNOME on Wayland, the desktop most people run, is among the test command's, on its
# Xwayland.
desktops_lean="mutter xfwm4 xfce4-panel wmctrl dbus-daemon gnome-shell xwayland"
desktops_all_lean="$desktops_lean kwin-x11 kwin-style-breeze fluxbox weston"
# Plasma on Wayland; KWin's Wayland session needs Qt's Wayland plugins. Debian 13's
# desktops run in a clean chroot, which mmdebstrap makes.
desktops_all_lean="$desktops_all_lean kwin-wayland qtwayland5 mmdebstrap"

# A fresh Debian 12 to run the packaging tests in, entered with chroot or systemd-nspawn.
contained_lean="mmdebstrap systemd-container"

# The Windows suite under Debian 13's Wine 10, in a chroot mmdebstrap makes.
wine_debian13_lean="mmdebstrap"

full="" lean=""
case "${1:-}" in
  build) full=$build ;;
  test) full=$test; lean=$test_lean ;;
  bench) full=$bench ;;
  builds) full="$test_build $bench_build" ;;
  package) full=$package; lean=$package_lean ;;
  desktops) lean=$desktops_lean ;;
  desktops-all) lean=$desktops_all_lean ;;
  contained) lean=$contained_lean ;;
  wine-debian13) lean=$wine_debian13_lean ;;
  *) echo "usage: $0 build|builds|test|bench|package|desktops|desktops-all|contained|wine-debian13" >&2
     exit 2 ;;
esac

missing_of() {
  out=""
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || out="$out $p"
  done
  echo "$out"
}
# shellcheck disable=SC2086
missing_full=$(missing_of $full)
# shellcheck disable=SC2086
missing_lean=$(missing_of $lean)
[ -z "$missing_full$missing_lean" ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
  as_root=""
elif command -v sudo >/dev/null 2>&1; then
  as_root="sudo"
else
  echo "deps.sh: these packages are missing and I am not root:$missing_full$missing_lean" >&2
  exit 1
fi
echo "Installing:$missing_full$missing_lean"
# No questions, as root or through sudo: sudo drops DEBIAN_FRONTEND from the environment,
# so it goes on the command line, and debconf would otherwise ask (keyboard-configuration
# comes in with the X packages). dpkg keeps a changed configuration file and takes the
# default where there is one, instead of asking which to keep.
apt_get() {
  $as_root env DEBIAN_FRONTEND=noninteractive apt-get -q -o Dpkg::Options::=--force-confdef \
    -o Dpkg::Options::=--force-confold "$@"
}
apt_get update
# shellcheck disable=SC2086
[ -z "$missing_full" ] || apt_get install -y $missing_full
# shellcheck disable=SC2086
[ -z "$missing_lean" ] || apt_get install -y --no-install-recommends $missing_lean
