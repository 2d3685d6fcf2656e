#!/bin/sh
# Builds the Windows program for release from the CMake project (the windows preset, in
# build/windows-release, without the tests) and packs it into OUTDIR:
# quorvel-VERSION-win64.zip and quorvel-VERSION-x64.msi. Two runs from the same commit make
# the same bytes; every time stamp is SOURCE_DATE_EPOCH (by default the last commit's time).
# Usage: packaging/windows/release.sh VERSION OUTDIR
set -eu
usage="usage: packaging/windows/release.sh VERSION OUTDIR"
version=${1:?$usage}
outdir=${2:?$usage}
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
build="$repo/build/windows-release"

for tool in x86_64-w64-mingw32-g++-posix:g++-mingw-w64-x86-64-posix wixl:wixl \
            msibuild:msitools python3:python3; do
  if ! command -v "${tool%%:*}" >/dev/null 2>&1; then
    echo "release.sh: ${tool%%:*} is missing (Debian package ${tool#*:})" >&2
    exit 1
  fi
done
if [ ! -e /usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1 ]; then
  echo "release.sh: libfaketime is missing (Debian package libfaketime)" >&2
  exit 1
fi

if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  SOURCE_DATE_EPOCH=$(git -C "$repo" log -1 --format=%ct)
fi
export SOURCE_DATE_EPOCH
commit=$(git -C "$repo" rev-parse HEAD)

cmake --preset windows -S "$repo" -B "$build" -DQUORVEL_TESTS=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target quorvel

header="$build/generated/quorvel_version.h"
built=$(sed -n 's/^#define QUORVEL_VERSION_TEXT "\(.*\)"$/\1/p' "$header")
if [ "$built" != "$version" ]; then
  echo "release.sh: asked for version $version, but CMakeLists.txt's project() says $built" >&2
  exit 1
fi

python3 "$here/package.py" "$version" "$build/quorvel.exe" "$outdir" "$build/package" "$commit"
