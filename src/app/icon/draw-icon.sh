#!/bin/sh
# Draws the application icon: a white clock face with a thin purple rim and
# two dark hands showing eight o'clock, on a transparent background.
#
# Writes, beside src/app/:
#   quorvel.png  48x48, for the desktop (share/icons/hicolor/48x48/apps)
#   quorvel.ico  48x48 in 256 colours, MAINICON in the Windows resources
#   quorvel.xpm  the same picture as C++ source, for the window icon on X11
#   quorvel.svg  the same drawing as vectors, for HiDPI launchers and software
#                centres (share/icons/hicolor/scalable/apps)
#
# All three come from one master picture with on/off transparency, so they
# show the same pixels; the ICO's 1-bit mask could not carry soft edges anyway.
# Needs ImageMagick (convert or magick). Reruns give the same bytes.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
out=$(dirname "$here")

if command -v magick >/dev/null 2>&1; then
  im=magick
elif command -v convert >/dev/null 2>&1; then
  im=convert
else
  echo "draw-icon.sh: ImageMagick (convert or magick) is needed" >&2
  exit 1
fi

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# Drawn at 4x and scaled down, so the rim and hands come out smooth against
# the white face. Centre (95.5,95.5) at 4x is the middle of the 48x48 grid.
# The long hand points at 12; the short one at 8 o'clock, 240 degrees
# clockwise from 12: direction (-sin 60, cos 60) in screen coordinates.
"$im" -size 192x192 xc:none \
  -fill white -stroke '#400040' -strokewidth 8 \
  -draw 'circle 95.5,95.5 95.5,5.5' \
  -stroke '#202020' \
  -strokewidth 12 -draw 'stroke-linecap round line 95.5,95.5 54.0,119.5' \
  -strokewidth 8 -draw 'stroke-linecap round line 95.5,95.5 95.5,26.0' \
  -stroke none -fill '#202020' -draw 'circle 95.5,95.5 95.5,85.5' \
  -filter Box -resize 48x48 \
  -channel A -threshold 50% +channel \
  -background none -alpha on \
  -colors 255 +dither -depth 8 \
  "$tmp/master.png"

# The vector icon repeats the drawing above on the same 192-unit grid.
# ImageMagick puts pixel centres on whole numbers and SVG puts pixel edges
# there, so every coordinate is half a unit further right and down; the
# sizes are the same.
cat >"$out/quorvel.svg" <<'EOF'
<?xml version="1.0" encoding="UTF-8"?>
<svg xmlns="http://www.w3.org/2000/svg" width="48" height="48" viewBox="0 0 192 192">
  <circle cx="96" cy="96" r="90" fill="#ffffff" stroke="#400040" stroke-width="8"/>
  <g stroke="#202020" stroke-linecap="round">
    <line x1="96" y1="96" x2="54.5" y2="120" stroke-width="12"/>
    <line x1="96" y1="96" x2="96" y2="26.5" stroke-width="8"/>
  </g>
  <circle cx="96" cy="96" r="10" fill="#202020"/>
</svg>
EOF

# ImageMagick's XPM and ICO writers each fold a few near-equal colours
# together; taking every file from the XPM keeps their pixels the same.
"$im" "$tmp/master.png" -depth 8 "$tmp/quorvel.xpm"

"$im" "$tmp/quorvel.xpm" -strip -define png:exclude-chunks=date,time \
  -define png:color-type=6 -define png:bit-depth=8 "$out/quorvel.png"

# 8 bits per pixel whatever the number of colours in use: 256-colour icons
# are what Windows resource compilers and shells expect at this size.
"$im" "$tmp/quorvel.xpm" -type PaletteAlpha -define bmp:format=bmp3 \
  "$out/quorvel.ico"

# ImageMagick writes some colours by X11 name ("gray15"); spell them as
# #rrggbb so the icon does not depend on a colour database being at hand.
cp "$tmp/quorvel.xpm" "$tmp/hex.xpm"
for name in $(sed -n 's/^"[^"]* c \([A-Za-z][A-Za-z0-9]*\)",$/\1/p' "$tmp/quorvel.xpm"); do
  [ "$name" = None ] && continue
  hex=$("$im" "xc:$name" -depth 8 -format '%[hex:u.p]' info:)
  sed -e "s/^\(\"[^\"]* c \)$name\",\$/\1#$hex\",/" "$tmp/hex.xpm" >"$tmp/next.xpm"
  mv "$tmp/next.xpm" "$tmp/hex.xpm"
done

# ImageMagick names the array after the file and, in some versions, leaves
# the pointers writable; C++ wants string literals behind const pointers,
# and Fl_Pixmap takes them so.
sed -e 's/^static \(const \)\{0,1\}char \*[A-Za-z0-9_]*\[\] = {/static const char* const quorvel_xpm[] = {/' \
  "$tmp/hex.xpm" >"$out/quorvel.xpm"
grep -q '^static const char\* const quorvel_xpm\[\] = {' "$out/quorvel.xpm" || {
  echo "draw-icon.sh: unexpected XPM header from ImageMagick" >&2
  exit 1
}

for f in png ico xpm; do
  "$im" "$out/quorvel.$f" -background black -alpha remove -alpha off "rgb:$tmp/$f.rgb"
  "$im" "$out/quorvel.$f" -alpha extract "gray:$tmp/$f.alpha"
done
for f in ico xpm; do
  if ! cmp -s "$tmp/png.rgb" "$tmp/$f.rgb" || ! cmp -s "$tmp/png.alpha" "$tmp/$f.alpha"; then
    echo "draw-icon.sh: quorvel.$f does not show the same pixels as quorvel.png" >&2
    exit 1
  fi
done
