#!/bin/sh
# Builds one binary package from a source package, the way Debian's build daemons do, and
# copies it into OUTDIR:
#   packaging/linux/build-deb.sh DSC ARCH OUTDIR       ARCH: amd64, or arm64 (cross-built)
# Each build gets a fresh copy of the clean bookworm system (build-chroot.sh), which then
# gets build-essential's cross counterpart for arm64 and the Build-Depends of the .dsc
# (apt-get build-dep), and nothing else: what the source package forgets to ask for is
# not there, and the build fails. The build itself runs as an ordinary user without a
# network. Downloaded packages are kept for the next build, in the cache the package
# tests share (tests/packaging/clean_system.py): QUORVEL_CHROOTS=DIR holds the system's
# tarball (images/), the build trees (work/) and the packages (apt-archives/); by default
# build/chroots at the top of the tree.
set -eu

[ $# -eq 3 ] || { echo "usage: $0 DSC ARCH OUTDIR" >&2; exit 2; }
case $2 in amd64 | arm64) arch=$2 ;; *) echo "$0: ARCH is amd64 or arm64" >&2; exit 2 ;; esac
[ -f "$1" ] || { echo "$0: no source package $1" >&2; exit 1; }
[ "$(id -u)" -eq 0 ] || { echo "$0: makes a chroot: run as root" >&2; exit 1; }

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
dsc_dir=$(cd "$(dirname "$1")" && pwd)
dsc=$(basename "$1")
mkdir -p "$3"
out=$(cd "$3" && pwd)
chroots=${QUORVEL_CHROOTS:-$root/build/chroots}
image=$("$here/build-chroot.sh" "$chroots/images")
cache=$chroots/apt-archives
mkdir -p "$cache/partial" "$chroots/work"

version=$(sed -n 's/^Version: //p' "$dsc_dir/$dsc")
deb=quorvel_${version}_${arch}.deb

work=$(mktemp -d "$chroots/work/build-$arch.XXXXXX")
sysroot=$work/root
# The copy is removed only once no mount is left under it: a mount still there would
# let the removal reach into this machine's /proc or the package cache.
cleanup() {
  if grep -qF " $work/" /proc/self/mountinfo; then
    echo "$0: mounts are still under $work; it is left in place" >&2
  else
    rm -rf "$work"
  fi
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

mkdir "$sysroot"
tar -xf "$image" -C "$sysroot"
mkdir "$sysroot/build"
# The .dsc and the files it lists.
cp "$dsc_dir/$dsc" "$sysroot/build/"
sed -n '/^Files:/,/^[^ ]/s/^ [0-9a-f]* [0-9]* //p' "$dsc_dir/$dsc" | while read -r f; do
  cp "$dsc_dir/$f" "$sysroot/build/"
done
cp /etc/resolv.conf "$sysroot/etc/resolv.conf"

if [ "$arch" = amd64 ]; then
  cross="" build_dep="" buildpackage=""
else
  cross="crossbuild-essential-$arch" build_dep="-a $arch" buildpackage="-a $arch"
fi

# Two jobs at most: the build machines have two cores. No debug-symbols package: the
# release is the program's package alone.
DEB_BUILD_OPTIONS="${DEB_BUILD_OPTIONS:-parallel=2} noddebs"

# The mounts live in a mount namespace of their own, which goes away with the build, so
# none outlives it, whatever happens to the build. The scripts expand inside the chroot.
# shellcheck disable=SC2016
unshare --mount --propagation private sh -eu -c '
  sysroot=$1 cache=$2
  mount -t proc proc "$sysroot/proc"
  mount --bind "$cache" "$sysroot/var/cache/apt/archives"
  shift 2
  exec chroot "$sysroot" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin \
    DEBIAN_FRONTEND=noninteractive LC_ALL=C.UTF-8 "$@"
' sh "$sysroot" "$cache" sh -eu -c '
  cd /build
  apt="apt-get -y -q -o APT::Keep-Downloaded-Packages=true"
  $apt update
  $apt dist-upgrade
  if [ -n "$1" ]; then $apt install --no-install-recommends "$1"; fi
  $apt build-dep $2 "./$5"
  useradd --create-home builder
  chown -R builder /build
  su builder -c "cd /build && dpkg-source -x $5 quorvel"
  unshare --net su builder -c \
    "cd /build/quorvel && DEB_BUILD_OPTIONS=\"$4\" dpkg-buildpackage -us -uc -b $3"
' sh "$cross" "$build_dep" "$buildpackage" "$DEB_BUILD_OPTIONS" "$dsc"

cp "$sysroot/build/$deb" "$out/$deb"
echo "$out/$deb"
