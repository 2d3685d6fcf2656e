#!/bin/sh
# The pictures of docs/desktops.md's "At 200 % scale", docs/scaling-*.png: the Linux
# program on each desktop's compositor with its output at scale 2 (3840 x 2160, 1920 x
# 1080 logical), each cropped from the compositor's own picture of its output to the window
# and some desktop around it. Prints what it measured on each (the window's size on the
# output, whether its pixels are the program's one to one, doubled or blended, the frame,
# the screen Xwayland reports and the window's place on it). Not a test: run it when the
# window's look changes, and commit the pictures.
#   scaling-pictures.sh            every desktop; labwc runs in a clean Debian 13 chroot,
#                                  which needs root (without root it is left out)
#   scaling-pictures.sh CASE ...   only these (gnome-shell, gnome-shell-framebuffer, kwin5,
#                                  kwin5-xwayland-scale, weston, labwc)
set -eu
cd "$(dirname "$0")/.."
repo=$(pwd)

# Xvfb, xdotool, xwd, xrandr, xdpyinfo and ImageMagick; gnome-shell (with gdbus), KWin 5,
# weston, and mmdebstrap for the chroot.
./scripts/deps.sh test
./scripts/deps.sh desktops-all

cmake --preset linux -DQUORVEL_TESTS=ON >/dev/null
cmake --build --preset linux -j"$(nproc)" --target quorvel faketime_alone

cases="$*"
if [ -z "$cases" ]; then
  cases="gnome-shell gnome-shell-framebuffer kwin5 kwin5-xwayland-scale weston"
  if [ "$(id -u)" -eq 0 ]; then
    cases="$cases labwc"
  else
    echo "scaling-pictures.sh: not root, so labwc (in a Debian 13 chroot) is left out" >&2
  fi
fi
out="$repo/build/linux/scaling"
rm -rf "$out"
# shellcheck disable=SC2086
QUORVEL_PROGRAM="$repo/build/linux/quorvel" PYTHONDONTWRITEBYTECODE=1 \
  python3 scripts/scaling_pictures.py "$out" $cases

# Small files: no metadata, and a palette of at most 256 colours (the blended edges of a
# scaled window need fewer than that).
for raw in "$out"/scaling-*.raw.png; do
  [ -e "$raw" ] || continue
  name=$(basename "$raw" .raw.png)
  convert "$raw" -strip +dither -colors 256 "PNG8:docs/$name.png"
  size=$(identify -format '%wx%h' "docs/$name.png")
  echo "docs/$name.png: $size, $(stat -c %s "docs/$name.png") bytes"
done
# The close-ups side by side: one to one (GNOME), doubled (KWin 5), blended (GNOME with
# scale-monitor-framebuffer, labwc).
set -- "$out/edge-half-size-sharp-gnome.raw.png" "$out/edge-full-size-doubled-kwin5.raw.png" \
  "$out/edge-full-size-blurry-gnome.raw.png" "$out/edge-full-size-blurry-labwc.raw.png"
if [ -e "$1" ] && [ -e "$2" ] && [ -e "$3" ] && [ -e "$4" ]; then
  convert "$1" "$2" "$3" "$4" -bordercolor white -border 4 +append -strip +dither -colors 256 \
    PNG8:docs/scaling-close-up.png
  echo "docs/scaling-close-up.png: $(stat -c %s docs/scaling-close-up.png) bytes"
fi
