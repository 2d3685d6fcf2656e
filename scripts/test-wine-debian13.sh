#!/bin/sh
# The Windows suite (ctest --preset windows: the unit tests, the end-to-end tests under
# Wine and the package tests) under Debian 13's Wine 10, in a clean Debian 13 chroot made
# under build/chroots (tests/wine/test_wine10_debian13.py). The programs are the ones the
# windows preset builds here; the chroot has Debian 13's Wine, X server, openbox and tools.
# As root; the first run downloads Debian 13's packages for the chroot. Not part of the test
# command (scripts/test.sh), which runs the same suite under this system's Wine.
set -eu
cd "$(dirname "$0")/.."

./scripts/deps.sh test
./scripts/deps.sh wine-debian13

cmake --preset windows
cmake --build --preset windows -j"$(nproc)"
cd tests/wine
QUORVEL_WINE_DEBIAN13=1 PYTHONDONTWRITEBYTECODE=1 \
  timeout 5400 python3 -m unittest -v test_wine10_debian13
