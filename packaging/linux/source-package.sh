#!/bin/sh
# Makes the Debian source package of the committed tree into OUTDIR:
#   quorvel_<version>.orig.tar.xz         the tree without debian/ (git archive)
#   quorvel_<version>-<revision>.debian.tar.xz
#   quorvel_<version>-<revision>.dsc
#   packaging/linux/source-package.sh REVISION OUTDIR
# Changes not committed to tracked files are taken too (git stash create), so a test of
# the working tree packages what it tests; scripts/release.sh refuses such a tree. The
# version is the one in CMakeLists.txt's project(); debian/changelog is written here from
# it and its entry in NEWS.md, dated SOURCE_DATE_EPOCH (by default the last commit's time), so the same commit gives
# the same bytes. A revision above 1 adds one rebuild entry per step.
set -eu

[ $# -eq 2 ] || { echo "usage: $0 REVISION OUTDIR" >&2; exit 2; }
revision=$1
case $revision in '' | *[!0-9]* | 0) echo "$0: REVISION must be a number from 1" >&2; exit 2 ;; esac

root=$(cd "$(dirname "$0")/../.." && pwd)
mkdir -p "$2"
out=$(cd "$2" && pwd)

version=$(sed -n 's/^project(quorvel VERSION \([0-9][0-9.]*\)[ )].*/\1/p' "$root/CMakeLists.txt")
[ -n "$version" ] || { echo "$0: no project(quorvel VERSION ...) in CMakeLists.txt" >&2; exit 1; }
: "${SOURCE_DATE_EPOCH:=$(git -C "$root" log -1 --format=%ct)}"
export SOURCE_DATE_EPOCH
# The modes of what dpkg-source packs come from here, not from the caller's umask.
umask 022
export TZ=UTC LC_ALL=C.UTF-8

tree=$(git -C "$root" stash create)
tree=${tree:-HEAD}

orig=quorvel_${version}.orig.tar.xz
work=$out/source
src=$work/quorvel-$version
rm -rf "$work"
mkdir -p "$work"
git -C "$root" -c tar.umask=022 archive --format=tar --prefix="quorvel-$version/" "$tree" | tar -xf - -C "$work"
find "$src" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
# The upstream tarball as reproducible-builds.org says: names sorted, owned by root, dated
# at the commit, no times but that; one xz thread gives the same stream on every machine.
tar -C "$work" --sort=name --mtime="@$SOURCE_DATE_EPOCH" --owner=0 --group=0 --numeric-owner \
  --format=gnu --exclude="quorvel-$version/debian" -cf - "quorvel-$version" |
  xz -6 -T1 >"$work/$orig"

# The release's items in NEWS.md as changelog lines: "## VERSION", then items that start
# with "- " and go on in lines indented by two spaces; each becomes a "  * " item wrapped
# at 78 columns, as the AppStream release notes take the same items.
news_entry() {
  awk -v heading="## $1" '
    function flush(  n, i, words, line) {
      if (item == "") return
      n = split(item, words, " ")
      line = "  *"
      for (i = 1; i <= n; i++) {
        if (length(line) + 1 + length(words[i]) > 78 && line !~ /^ +\*?$/) {
          print line
          line = "   "
        }
        line = line " " words[i]
      }
      print line
      item = ""
    }
    $0 == heading { inside = 1; next }
    inside && /^## / { inside = 0 }
    inside && /^- / { flush(); item = substr($0, 3); next }
    inside && /^  +[^ ]/ && item != "" { sub(/^ +/, ""); item = item " " $0; next }
    END { flush() }' "$src/NEWS.md"
}
news=$(news_entry "$version")
[ -n "$news" ] || { echo "$0: NEWS.md has no items for $version" >&2; exit 1; }

maintainer=$(sed -n 's/^Maintainer: //p' "$src/debian/control")
entry() {
  printf 'quorvel (%s-%s) unstable; urgency=medium\n\n%s\n\n -- %s  %s\n\n' \
    "$version" "$1" "$2" "$maintainer" "$(date -u -R -d "@$3")"
}
{
  r=$revision
  while [ "$r" -gt 1 ]; do
    entry "$r" "  * Rebuild of the same source." $((SOURCE_DATE_EPOCH + r - 1))
    r=$((r - 1))
  done
  entry 1 "$news" "$SOURCE_DATE_EPOCH"
} >"$src/debian/changelog"
touch -d "@$SOURCE_DATE_EPOCH" "$src/debian/changelog"

(cd "$work" && dpkg-source --compression=xz -b "quorvel-$version" >/dev/null)

dsc=quorvel_${version}-${revision}.dsc
for f in "$orig" "quorvel_${version}-${revision}.debian.tar.xz" "$dsc"; do
  cp "$work/$f" "$out/$f"
done
rm -rf "$work"
echo "$out/$dsc"
