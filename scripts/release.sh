#!/bin/sh
# Makes every release file from the committed tree, into build/release/:
#   quorvel_<version>-1_amd64.deb    the Debian package (packaging/linux/build-deb.sh)
#   quorvel-<version>-win64.zip      the portable Windows program  } packaging/windows/
#   quorvel-<version>-x64.msi        the Windows installer          } release.sh
#   SHA256SUMS                       over the three
# The version is the one in CMakeLists.txt's project(). SOURCE_DATE_EPOCH is the last
# commit's time, so two runs from the same commit make the same bytes.
# QUORVEL_RELEASE_DIR=DIR writes elsewhere (the tests use it).
set -eu
cd "$(dirname "$0")/.."
root=$(pwd)

if [ -n "$(git status --porcelain)" ]; then
  echo "release.sh: the tree has changes that are not committed; a release is made from" \
    "a commit (git status shows them)" >&2
  exit 1
fi

version=$(sed -n 's/^project(quorvel VERSION \([0-9][0-9.]*\)[ )].*/\1/p' CMakeLists.txt)
[ -n "$version" ] || { echo "release.sh: no project(quorvel VERSION ...) in CMakeLists.txt" >&2; exit 1; }
SOURCE_DATE_EPOCH=$(git log -1 --format=%ct)
export SOURCE_DATE_EPOCH

out=${QUORVEL_RELEASE_DIR:-$root/build/release}
rm -rf "$out"
mkdir -p "$out"
out=$(cd "$out" && pwd)

./scripts/deps.sh package

# Signing keys from the environment, checked before anything is built (all three or none).
packaging/signing/check-keys.sh

deb=quorvel_${version}-1_amd64.deb
zip=quorvel-${version}-win64.zip
msi=quorvel-${version}-x64.msi

echo "== $deb =="
packaging/linux/build-deb.sh 1 "$out"

echo "== $zip, $msi =="
packaging/windows/release.sh "$version" "$out"

for f in "$deb" "$zip" "$msi"; do
  [ -f "$out/$f" ] || { echo "release.sh: $f was not made" >&2; exit 1; }
done
(cd "$out" && sha256sum "$deb" "$zip" "$msi" >SHA256SUMS)

# SHA256SUMS.asc when signed, and the apt repository apt/ of every .deb made above.
packaging/signing/sign-release.sh "$out"

echo "release.sh: $out"
cat "$out/SHA256SUMS"
