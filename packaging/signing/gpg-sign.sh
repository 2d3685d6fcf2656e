#!/bin/sh
# Signs a file with the release's OpenPGP key (QUORVEL_GPG_KEY, in GNUPGHOME):
#   gpg-sign.sh detach FILE OUT   an armored detached signature (SHA256SUMS.asc, Release.gpg)
#   gpg-sign.sh clear FILE OUT    the file with its signature inline (InRelease)
# The signature is dated SOURCE_DATE_EPOCH, so the same key and commit give the same
# bytes: RSA and Ed25519 signatures hold nothing random once their time is fixed.
set -eu
[ $# -eq 3 ] || { echo "usage: $0 detach|clear FILE OUT" >&2; exit 2; }
: "${QUORVEL_GPG_KEY:?gpg-sign.sh: QUORVEL_GPG_KEY must be set}"
: "${SOURCE_DATE_EPOCH:?gpg-sign.sh: SOURCE_DATE_EPOCH must be set}"
case $1 in
  detach) how=--detach-sign ;;
  clear) how=--clearsign ;;
  *) echo "usage: $0 detach|clear FILE OUT" >&2; exit 2 ;;
esac
rm -f "$3"
# SHA-512: apt and gpgv warn of the weak digests (SHA-1) that older keys' preferences pick.
# gpg says at each run that its clock is faked; that line is only noise here.
if ! said=$(gpg --batch --no-tty --quiet --local-user "$QUORVEL_GPG_KEY" --digest-algo SHA512 \
  --faked-system-time "$SOURCE_DATE_EPOCH!" --armor "$how" --output "$3" "$2" 2>&1); then
  printf '%s\n' "$said" | grep -v 'running with faked system time' >&2
  rm -f "$3"
  echo "gpg-sign.sh: gpg could not sign $2" >&2
  exit 1
fi
printf '%s\n' "$said" | grep -v -e 'running with faked system time' -e '^$' >&2 || true
