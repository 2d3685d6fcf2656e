#!/bin/sh
# Builds the Debian package quorvel_<version>-<revision>_amd64.deb into OUTDIR, the
# Debian way (dpkg-buildpackage, debhelper with CMake), from a copy of the tracked files
# (and the untracked ones not ignored) in OUTDIR/src: dpkg-buildpackage writes beside the tree it builds, and this keeps
# everything it makes under OUTDIR and the source tree clean.
#   packaging/linux/build-deb.sh REVISION OUTDIR
# The version is the one in CMakeLists.txt's project(); debian/changelog is written here
# from it and its entry in NEWS.md, dated SOURCE_DATE_EPOCH (by default the last commit's
# time), so the same commit gives the same package. A revision above 1 adds one rebuild entry per step.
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

work=$out/src
src=$work/quorvel-$version
rm -rf "$work"
mkdir -p "$src"
(cd "$root" && git ls-files -z --cached --others --exclude-standard | tar --null -T - --ignore-failed-read -cf -) | tar -xf - -C "$src"

# Checkouts differ in their files' times; from the commit's time on, dpkg-deb clamps
# what the build makes to SOURCE_DATE_EPOCH.
find "$src" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +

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
    "$version" "$1" "$2" "$maintainer" "$(LC_ALL=C date -u -R -d "@$3")"
}
{
  r=$revision
  while [ "$r" -gt 1 ]; do
    entry "$r" "  * Rebuild of the same source." $((SOURCE_DATE_EPOCH + r - 1))
    r=$((r - 1))
  done
  entry 1 "$news" "$SOURCE_DATE_EPOCH"
} >"$src/debian/changelog"

# Two jobs at most: the build machines have two cores. No debug-symbols package: the
# release is the program's package alone.
DEB_BUILD_OPTIONS="${DEB_BUILD_OPTIONS:-parallel=2} noddebs"
export DEB_BUILD_OPTIONS
(cd "$src" && dpkg-buildpackage -us -uc -b)

deb=quorvel_${version}-${revision}_amd64.deb
cp "$work/$deb" "$out/$deb"
echo "$out/$deb"
