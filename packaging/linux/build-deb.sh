#!/bin/sh
# Builds one binary package from a source package, the way Debian's build daemons do, and
# copies it into OUTDIR:
#   packaging/linux/build-deb.sh DSC ARCH OUTDIR       ARCH: amd64, or arm64 or armhf
#                                                      (cross-built)
# Each build gets a fresh copy of the clean bookworm system (build-chroot.sh), which then
# gets build-essential's cross counterpart for arm64 or armhf and the Build-Depends of the .dsc
# (apt-get build-dep), and nothing else: what the source package forgets to ask for is
# not there, and the build fails. The build itself runs as an ordinary user without a
# network. Downloaded packages are kept for the next build, in the cache the package
# tests share (tests/packaging/clean_system.py): QUORVEL_CHROOTS=DIR holds the system's
# tarball (images/), the build trees (work/) and the packages (apt-archives/); by default
# build/chroots at the top of the tree.
set -eu

[ $# -eq 3 ] || { echo "usage: $0 DSC ARCH OUTDIR" >&2; exit 2; }
case $2 in amd64 | arm64 | armhf) arch=$2 ;; *) echo "$0: ARCH is amd64, arm64 or armhf" >&2; exit 2 ;; esac
[ -f "$1" ] || { echo "$0: no source package $1" >&2; exit 1; }
[ "$(id -u)" -eq 0 ] || { echo "$0: makes a chroot: run as root" >&2; exit 1; }

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
dsc_dir=$(cd "$(dirname "$1")" && pwd)
dsc=$(basename "$1")
mkdir -p "$3"
out=$(cd "$3" && pwd)
version=$(sed -n 's/^Version: //p' "$dsc_dir/$dsc")
deb=quorvel_${version}_${arch}.deb

chroots=${QUORVEL_CHROOTS:-$root/build/chroots}
image=$("$here/build-chroot.sh" "$chroots/images")
cache=$chroots/apt-archives
mkdir -p "$cache/partial" "$chroots/work"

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

# The clean system with this source package's Build-Depends installed is kept too, keyed
# by the clean system it grew from, the architecture and the Build-Depends and
# Build-Conflicts fields: it holds what apt-get build-dep installs for exactly those, so a
# source package that asks for less gets a system made anew from the clean one, and
# fails there. Every build still brings its system up to date and runs build-dep again.
relations=$(grep -E '^Build-(Depends|Conflicts)' "$dsc_dir/$dsc" || true)
key=$(printf '%s\n' "$(stat -c '%n %Y %s' "$image")" "$arch" "$relations" | sha256sum | cut -c1-16)
prepared=$chroots/images/bookworm-build-$arch-$key.tar

mkdir "$sysroot"
if [ -f "$prepared" ]; then
  tar -xf "$prepared" -C "$sysroot"
else
  tar -xf "$image" -C "$sysroot"
fi
mkdir -p "$sysroot/build"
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

# Runs a script in the system as root. The mounts live in a mount namespace of their own,
# which goes away with the script, so none outlives it, whatever happens to the build.
inside() {
  # shellcheck disable=SC2016
  unshare --mount --propagation private sh -eu -c '
    sysroot=$1 cache=$2
    mount -t proc proc "$sysroot/proc"
    mount --bind "$cache" "$sysroot/var/cache/apt/archives"
    shift 2
    exec chroot "$sysroot" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin \
      DEBIAN_FRONTEND=noninteractive LC_ALL=C.UTF-8 sh -eu -c "$@"
  ' sh "$sysroot" "$cache" "$@"
}

# Another package build sharing the package cache waits for this one's apt rather than
# give up on apt's own lock at once.
exec 9>"$chroots/apt-archives.lock"
flock 9
# The scripts expand inside the chroot.
# shellcheck disable=SC2016
inside '
  cd /build
  # A system that lives for one build, or is packed up right after, needs no fsync after
  # every file dpkg unpacks.
  apt="apt-get -y -q -o APT::Keep-Downloaded-Packages=true -o Dpkg::Options::=--force-unsafe-io"
  $apt update
  $apt dist-upgrade
  if [ -n "$1" ]; then $apt install --no-install-recommends "$1"; fi
  $apt build-dep $2 "./$3"
' sh "$cross" "$build_dep" "$dsc"
flock -u 9
exec 9>&-

if [ ! -f "$prepared" ]; then
  # Those grown from an older clean system are of no more use.
  find "$chroots/images" -name "bookworm-build-$arch-*.tar" ! -newer "$image" -delete
  tar -cf "$prepared.new" -C "$sysroot" --exclude=./build .
  mv "$prepared.new" "$prepared"
fi

# The build itself as an ordinary user, without a network, as on Debian's build daemons.
# shellcheck disable=SC2016
inside '
  useradd --create-home builder
  chown -R builder /build
  su builder -c "cd /build && dpkg-source -x $3 quorvel"
  unshare --net su builder -c \
    "cd /build/quorvel && DEB_BUILD_OPTIONS=\"$2\" dpkg-buildpackage -us -uc -b $1"
' sh "$buildpackage" "$DEB_BUILD_OPTIONS" "$dsc"

cp "$sysroot/build/$deb" "$out/$deb"
echo "$out/$deb"
