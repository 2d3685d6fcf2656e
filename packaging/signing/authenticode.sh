#!/bin/sh
# Signs a Windows program or installer with Authenticode (Debian's osslsigncode):
#   authenticode.sh IN OUT
# The certificate and key come from QUORVEL_CODESIGN_PKCS12, its password from the file
# QUORVEL_CODESIGN_PASSWORD_FILE (read by osslsigncode itself, never on a command line).
# SHA-256, and the signing time SOURCE_DATE_EPOCH: the same certificate and file give the
# same bytes with an RSA key (an ECDSA signature holds a random number).
# An RFC 3161 time stamp needs a network service: only when
# QUORVEL_CODESIGN_TIMESTAMP_URL names one (that path is not tested here).
set -eu
[ $# -eq 2 ] || { echo "usage: $0 IN OUT" >&2; exit 2; }
: "${QUORVEL_CODESIGN_PKCS12:?authenticode.sh: QUORVEL_CODESIGN_PKCS12 must be set}"
: "${QUORVEL_CODESIGN_PASSWORD_FILE:?authenticode.sh: QUORVEL_CODESIGN_PASSWORD_FILE must be set}"
: "${SOURCE_DATE_EPOCH:?authenticode.sh: SOURCE_DATE_EPOCH must be set}"
# What Windows shows beside the publisher: the program's name. No web address until the
# project has a web site: a placeholder there would be a link that leads nowhere.
name="Quorvel"

in=$1 signed=$2
set --
if [ -n "${QUORVEL_CODESIGN_TIMESTAMP_URL:-}" ]; then
  set -- -ts "$QUORVEL_CODESIGN_TIMESTAMP_URL"
fi
rm -f "$signed"
out=$(osslsigncode sign -pkcs12 "$QUORVEL_CODESIGN_PKCS12" \
  -readpass "$QUORVEL_CODESIGN_PASSWORD_FILE" -h sha256 -n "$name" \
  -time "$SOURCE_DATE_EPOCH" "$@" -in "$in" -out "$signed" 2>&1) || {
  printf '%s\n' "$out" >&2
  rm -f "$signed"
  echo "authenticode.sh: osslsigncode could not sign $in" >&2
  exit 1
}
