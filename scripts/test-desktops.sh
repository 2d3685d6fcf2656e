#!/bin/sh
# The Linux program under every desktop of the matrix in tests/e2e/test_desktops.py:
# the bare X server, mutter, xfwm4, KWin, fluxbox, openbox and weston with Xwayland, each
# on a private Xvfb, and gnome-shell and KWin as headless Wayland compositors with the
# program on their Xwayland, gnome-shell once more on a 3840 x 2160 monitor at 200 %
# (the window centred on the 3840 x 2160 screen its Xwayland reports), the Windows
# program under Wine on gnome-shell, and Plasma 6
# and labwc from a clean Debian 13 chroot (tests/e2e/test_desktops_debian13.py). Installs
# what is missing, builds both programs, runs them one after another. The test command
# (scripts/test.sh) runs the bare X server, mutter, xfwm4 and gnome-shell.
set -eu
cd "$(dirname "$0")/.."

./scripts/deps.sh test
./scripts/deps.sh desktops-all

cmake --preset linux -DQUORVEL_TESTS=ON
cmake --build --preset linux -j"$(nproc)" --target quorvel faketime_alone
cmake --preset windows
cmake --build --preset windows -j"$(nproc)" --target quorvel
tests/wine/prefix.sh build/windows
windows_build="$(pwd)/build/windows"
cd tests/e2e
QUORVEL_WINDOWS_BUILD="$windows_build" \
QUORVEL_DESKTOPS=all QUORVEL_PROGRAM=../../build/linux/quorvel PYTHONDONTWRITEBYTECODE=1 \
  QUORVEL_E2E_ARTIFACTS=../../build/linux/e2e-artifacts timeout 1200 python3 -m unittest -v test_desktops
# Debian 13's Plasma 6 and labwc, in a clean Debian 13 chroot under build/chroots (as root; the first
# run downloads about 170 MB and takes some 7 minutes to make it).
QUORVEL_DESKTOPS_DEBIAN13=1 QUORVEL_PROGRAM=../../build/linux/quorvel PYTHONDONTWRITEBYTECODE=1 \
  timeout 2400 python3 -m unittest -v test_desktops_debian13
