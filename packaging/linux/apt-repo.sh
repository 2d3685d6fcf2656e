#!/bin/sh
# Publishes Debian packages into an apt repository, made with Debian's apt-ftparchive:
#   packaging/linux/apt-repo.sh REPO [DEB...]
# REPO may already hold a repository: the packages join those in its pool, and every
# index is made anew from the pool and signed again. It holds
#   pool/main/q/quorvel/*.deb
#   dists/stable/main/binary-{amd64,arm64,armhf}/Packages, Packages.gz
#   dists/stable/Release, and with QUORVEL_GPG_KEY its signatures InRelease and Release.gpg
#   quorvel-archive-keyring.gpg   the public key, binary OpenPGP, for apt's Signed-By
#   quorvel.sources               the deb822 entry users put into /etc/apt/sources.list.d
# The last two only with the key: an unsigned repository is one apt refuses by default.
# Release is dated SOURCE_DATE_EPOCH (by default the last commit's time), and nothing else
# in it depends on the clock or on the order the files were found in, so the same
# packages and key give the same bytes.
set -eu
[ $# -ge 1 ] || { echo "usage: $0 REPO [DEB...]" >&2; exit 2; }

# Where the repository is published: under the project's placeholder address (README,
# "Bugs and source") until the project has a web site.
address="https://example.org/quorvel/apt"
suite=stable
component=main
architectures="amd64 arm64 armhf"
root=$(cd "$(dirname "$0")/../.." && pwd)
: "${SOURCE_DATE_EPOCH:=$(git -C "$root" log -1 --format=%ct)}"
export SOURCE_DATE_EPOCH

command -v apt-ftparchive >/dev/null 2>&1 ||
  { echo "apt-repo.sh: apt-ftparchive is missing (Debian package apt-utils)" >&2; exit 1; }

repo=$1
shift
pool=$repo/pool/$component/q/quorvel
mkdir -p "$pool"
for deb in "$@"; do
  [ -f "$deb" ] || { echo "apt-repo.sh: no such package: $deb" >&2; exit 1; }
  name=$(dpkg-deb -f "$deb" Package)
  arch=$(dpkg-deb -f "$deb" Architecture)
  [ "$name" = quorvel ] || { echo "apt-repo.sh: $deb is $name, not quorvel" >&2; exit 1; }
  case " $architectures all " in
    *" $arch "*) ;;
    *) echo "apt-repo.sh: $deb is for $arch; the repository has $architectures" >&2; exit 1 ;;
  esac
  # The name Debian gives it, which apt-ftparchive --arch goes by; no epoch in it.
  version=$(dpkg-deb -f "$deb" Version)
  cp "$deb" "$pool/${name}_${version#*:}_$arch.deb"
done
# Files in the pool are the same files as the downloads: readable by everyone who may
# read the repository, whatever the umask of the one who published them.
find "$repo/pool" -type d -exec chmod 755 {} + -o -type f -exec chmod 644 {} +

dists=$repo/dists/$suite
rm -rf "$dists"
for arch in $architectures; do
  dir=$dists/$component/binary-$arch
  mkdir -p "$dir"
  # Paths relative to the repository, as apt fetches them. apt-ftparchive lists the
  # files in the order the directory gives them, which differs from one file system to
  # the next: the entries are sorted by file name.
  (cd "$repo" && apt-ftparchive --arch "$arch" packages "pool/$component") >"$dir/Packages.unsorted"
  python3 - "$dir/Packages.unsorted" "$dir/Packages" <<'EOF'
import sys
with open(sys.argv[1], encoding="utf-8") as f:
    stanzas = [s for s in f.read().split("\n\n") if s.strip()]
def filename(stanza):
    return next(line.split(": ", 1)[1] for line in stanza.splitlines() if line.startswith("Filename: "))
with open(sys.argv[2], "w", encoding="utf-8") as f:
    f.write("".join(s.strip("\n") + "\n\n" for s in sorted(stanzas, key=filename)))
EOF
  rm "$dir/Packages.unsorted"
  gzip -9nc "$dir/Packages" >"$dir/Packages.gz"
done

# The fields apt reads: Suite and Codename as the entry names them, so apt has nothing to
# warn of; no Valid-Until, since a release stays good until the next one.
date=$(LC_ALL=C date -u -R -d "@$SOURCE_DATE_EPOCH")
(cd "$dists" && apt-ftparchive \
  -o APT::FTPArchive::Release::Origin=Quorvel \
  -o APT::FTPArchive::Release::Label=Quorvel \
  -o APT::FTPArchive::Release::Suite="$suite" \
  -o APT::FTPArchive::Release::Codename="$suite" \
  -o APT::FTPArchive::Release::Date="$date" \
  -o APT::FTPArchive::Release::Architectures="$architectures" \
  -o APT::FTPArchive::Release::Components="$component" \
  -o APT::FTPArchive::Release::Description="Quorvel, a desktop clock" \
  release .) >"$repo/Release.new"
mv "$repo/Release.new" "$dists/Release"

rm -f "$repo/quorvel-archive-keyring.gpg" "$repo/quorvel.sources"
# Unsigned: release.sh has said so already, in its one line.
[ -n "${QUORVEL_GPG_KEY:-}" ] || exit 0
here=$(cd "$(dirname "$0")/../signing" && pwd)
"$here/gpg-sign.sh" clear "$dists/Release" "$dists/InRelease"
"$here/gpg-sign.sh" detach "$dists/Release" "$dists/Release.gpg"
# The public key alone, without the other keys of the home: apt trusts every key in the
# file that Signed-By names.
gpg --batch --no-tty --export --export-options export-minimal "$QUORVEL_GPG_KEY" \
  >"$repo/quorvel-archive-keyring.gpg"
[ -s "$repo/quorvel-archive-keyring.gpg" ] ||
  { echo "apt-repo.sh: gpg exported no public key for $QUORVEL_GPG_KEY" >&2; exit 1; }
cat >"$repo/quorvel.sources" <<EOF
Types: deb
URIs: $address
Suites: $suite
Components: $component
Signed-By: /etc/apt/keyrings/quorvel-archive-keyring.gpg
EOF
echo "apt-repo.sh: $repo, signed with $QUORVEL_GPG_KEY"
