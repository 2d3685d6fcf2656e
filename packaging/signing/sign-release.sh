#!/bin/sh
# The release's last step, once its files and SHA256SUMS are made in OUTDIR:
#   packaging/signing/sign-release.sh OUTDIR
# With QUORVEL_GPG_KEY, signs SHA256SUMS (SHA256SUMS.asc). Then publishes every .deb of
# the release (each architecture it was built for) into the apt repository OUTDIR/apt,
# signed with the same key when there is one (packaging/linux/apt-repo.sh).
# scripts/release.sh has checked the keys (check-keys.sh) before building anything.
set -eu
[ $# -eq 1 ] || { echo "usage: $0 OUTDIR" >&2; exit 2; }
out=$1
here=$(cd "$(dirname "$0")" && pwd)
[ -f "$out/SHA256SUMS" ] || { echo "sign-release.sh: no $out/SHA256SUMS" >&2; exit 1; }
if [ -n "${QUORVEL_GPG_KEY:-}" ]; then
  "$here/gpg-sign.sh" detach "$out/SHA256SUMS" "$out/SHA256SUMS.asc"
fi
set --
for deb in "$out"/*.deb; do
  [ -f "$deb" ] && set -- "$@" "$deb"
done
[ $# -gt 0 ] || { echo "sign-release.sh: no .deb in $out" >&2; exit 1; }
rm -rf "$out/apt"
"$here/../linux/apt-repo.sh" "$out/apt" "$@"
