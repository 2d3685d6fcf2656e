#!/bin/sh
# Makes every release file from the committed tree, into build/release/:
#   quorvel_<version>-1.dsc           the Debian source package
#   quorvel_<version>.orig.tar.xz    } (packaging/linux/source-package.sh)
#   quorvel_<version>-1.debian.tar.xz }
#   quorvel_<version>-1_amd64.deb    the Debian packages, built from that source package
#   quorvel_<version>-1_arm64.deb    in a clean Debian 12 chroot (packaging/linux/
#   quorvel_<version>-1_armhf.deb    build-deb.sh); arm64 and armhf are cross-built
#   quorvel-<version>-win64.zip      the portable Windows program  } packaging/windows/
#   quorvel-<version>-x64.msi        the Windows installer          } release.sh
#   SHA256SUMS                       over all of them
# The version is the one in CMakeLists.txt's project(). SOURCE_DATE_EPOCH is the last
# commit's time, so two runs from the same commit make the same bytes.
# QUORVEL_RELEASE_DIR=DIR writes elsewhere (the tests use it); QUORVEL_CHROOTS=DIR keeps
# the clean build system and its downloaded packages there (build/chroots).
# Run as root: the Debian packages are built in a chroot.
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

dsc=quorvel_${version}-1.dsc
orig=quorvel_${version}.orig.tar.xz
debian_tar=quorvel_${version}-1.debian.tar.xz
deb=quorvel_${version}-1_amd64.deb
deb_arm64=quorvel_${version}-1_arm64.deb
deb_armhf=quorvel_${version}-1_armhf.deb
zip=quorvel-${version}-win64.zip
msi=quorvel-${version}-x64.msi

echo "== $dsc =="
packaging/linux/source-package.sh 1 "$out"
for arch in amd64 arm64 armhf; do
  echo "== quorvel_${version}-1_$arch.deb =="
  packaging/linux/build-deb.sh "$out/$dsc" "$arch" "$out"
done

echo "== $zip, $msi =="
packaging/windows/release.sh "$version" "$out"

files="$dsc $orig $debian_tar $deb $deb_arm64 $deb_armhf $zip $msi"
for f in $files; do
  [ -f "$out/$f" ] || { echo "release.sh: $f was not made" >&2; exit 1; }
done
# shellcheck disable=SC2086
(cd "$out" && sha256sum $files >SHA256SUMS)

# SHA256SUMS.asc when signed, and the apt repository apt/ of every .deb made above.
packaging/signing/sign-release.sh "$out"

echo "release.sh: $out"
cat "$out/SHA256SUMS"
