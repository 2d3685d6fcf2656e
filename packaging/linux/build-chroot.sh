#!/bin/sh
# Makes the clean Debian 12 system that every .deb is built in, once, and prints its path:
#   packaging/linux/build-chroot.sh CACHEDIR     -> CACHEDIR/bookworm-build.tar
# It is what Debian's build daemons start from: bookworm with its updates and security
# updates, the buildd variant (the essential packages, apt and build-essential) and nothing
# else. arm64 and armhf are foreign architectures in it, for the cross builds; none of
# their packages is installed. Its package lists are kept, so a build starts with an
# update, not a download of every list. A tarball older than a week is made again, and so
# is one that lacks a foreign architecture named here (made before it was added).
set -eu

[ $# -eq 1 ] || { echo "usage: $0 CACHEDIR" >&2; exit 2; }
mkdir -p "$1"
cache=$(cd "$1" && pwd)
image=$cache/bookworm-build.tar

# dpkg lists the native architecture first, then the foreign ones in the order given.
architectures="amd64 arm64 armhf"
if [ -f "$image" ] && [ -n "$(find "$image" -mtime -7)" ] &&
   [ "$(tar -xOf "$image" ./var/lib/dpkg/arch 2>/dev/null | tr '\n' ' ')" = "$architectures " ]; then
  echo "$image"
  exit 0
fi
command -v mmdebstrap >/dev/null || { echo "$0: mmdebstrap is missing (deps.sh package)" >&2; exit 1; }

mirror=http://deb.debian.org
rm -rf "$image.new"
# The format is named: mmdebstrap would take a name that does not end in .tar for a
# directory.
mmdebstrap --quiet --format=tar --variant=buildd --architectures="$(echo "$architectures" | tr ' ' ,)" \
  --skip=cleanup/apt/lists \
  bookworm "$image.new" \
  "deb $mirror/debian bookworm main" \
  "deb $mirror/debian bookworm-updates main" \
  "deb $mirror/debian-security bookworm-security main" >&2
# What a broken run left under that name goes first: mv would put the tarball inside a
# directory of that name.
rm -rf "$image"
mv "$image.new" "$image"
echo "$image"
