#!/bin/sh
# Checks the keys a release is signed with, before anything is built: a key that cannot
# sign would otherwise fail the release half way, or leave it half signed.
#   QUORVEL_GPG_KEY                  fingerprint of a secret key in the GnuPG home
#                                    (GNUPGHOME, as gpg has it)
#   QUORVEL_CODESIGN_PKCS12          PKCS#12 file with the Authenticode certificate and key
#   QUORVEL_CODESIGN_PASSWORD_FILE   file holding that file's password
# All three, or none: none makes an unsigned release, said in one line. Exits 1 with a
# message naming the variable and the reason when a key is named but unusable.
# SOURCE_DATE_EPOCH is the time the signatures carry; the keys must be valid then and now.
set -eu

fail() {
  echo "release.sh: $*" >&2
  exit 1
}

names="QUORVEL_GPG_KEY QUORVEL_CODESIGN_PKCS12 QUORVEL_CODESIGN_PASSWORD_FILE"
set_names="" unset_names=""
for name in $names; do
  if [ -n "$(eval "printf '%s' \"\${$name:-}\"")" ]; then
    set_names="$set_names $name"
  else
    unset_names="$unset_names $name"
  fi
done
if [ -z "$set_names" ]; then
  echo "release.sh: unsigned release: QUORVEL_GPG_KEY, QUORVEL_CODESIGN_PKCS12 and" \
    "QUORVEL_CODESIGN_PASSWORD_FILE are not set, so there is no SHA256SUMS.asc, no" \
    "Authenticode signature and no signature on the apt repository"
  exit 0
fi
if [ -n "$unset_names" ]; then
  fail "${unset_names# } not set, but${set_names} set: a release is signed with all three or none"
fi

: "${SOURCE_DATE_EPOCH:?release.sh: SOURCE_DATE_EPOCH must be set}"
now=$(date +%s)
when() { date -u -d "@$1" '+%Y-%m-%d %H:%M:%S UTC'; }

for tool in gpg:gnupg openssl:openssl osslsigncode:osslsigncode; do
  command -v "${tool%%:*}" >/dev/null 2>&1 ||
    fail "${tool%%:*} is missing (Debian package ${tool#*:}; scripts/deps.sh package installs it)"
done

# The OpenPGP key: a full fingerprint, so that no other key of a similar name signs.
key=$QUORVEL_GPG_KEY
case $key in
  *[!0-9A-Fa-f]*) fail "QUORVEL_GPG_KEY: '$key' is not a fingerprint (40 hexadecimal digits)" ;;
esac
[ ${#key} -eq 40 ] || [ ${#key} -eq 64 ] ||
  fail "QUORVEL_GPG_KEY: '$key' is not a fingerprint (40 hexadecimal digits)"
home=${GNUPGHOME:-$HOME/.gnupg}
listing=$(gpg --batch --no-tty --with-colons --fixed-list-mode --list-secret-keys "$key" \
  2>/dev/null) || fail "QUORVEL_GPG_KEY: no secret key $key in the GnuPG home $home"
# Field 2 is the validity, 6 the creation time, 7 the expiry, 12 the capabilities (a
# capital S on the primary key's line: the key as a whole can sign now).
primary=$(printf '%s\n' "$listing" | grep '^sec:' | head -n 1)
validity=$(printf '%s' "$primary" | cut -d: -f2)
expiry=$(printf '%s' "$primary" | cut -d: -f7)
case $validity in
  r) fail "QUORVEL_GPG_KEY: the key $key is revoked" ;;
  e) fail "QUORVEL_GPG_KEY: the key $key expired on $(when "$expiry")" ;;
esac
[ -z "$expiry" ] || [ "$expiry" -gt "$now" ] ||
  fail "QUORVEL_GPG_KEY: the key $key expired on $(when "$expiry")"
printf '%s' "$primary" | cut -d: -f12 | grep -q S ||
  fail "QUORVEL_GPG_KEY: the key $key has no part that can sign (no valid signing subkey)"
# A signature dated before its key was made is one that gpg refuses to make.
signers=$(printf '%s\n' "$listing" | awk -F: -v t="$SOURCE_DATE_EPOCH" \
  '($1 == "sec" || $1 == "ssb") && $12 ~ /s/ && $2 != "e" && $2 != "r" && $6 <= t &&
   ($7 == "" || $7 > t) { n++ } END { print n + 0 }')
[ "$signers" -gt 0 ] ||
  fail "QUORVEL_GPG_KEY: the key $key cannot sign at the commit's time $(when "$SOURCE_DATE_EPOCH")" \
    "(SOURCE_DATE_EPOCH), which the signatures carry: it was made later, or had expired"
# Last, a real signature, at the commit's time as the release makes them: this catches
# what a listing cannot show, such as a secret part that is only a stub or locked.
error=$(printf 'quorvel\n' | gpg --batch --no-tty --local-user "$key" \
  --faked-system-time "$SOURCE_DATE_EPOCH!" --detach-sign --output /dev/null 2>&1 \
  >/dev/null) ||
  fail "QUORVEL_GPG_KEY: gpg cannot sign with the key $key: $(printf '%s\n' "$error" |
    grep -v 'faked system time' | tail -n 1)"

# The Authenticode certificate and its key.
p12=$QUORVEL_CODESIGN_PKCS12
password=$QUORVEL_CODESIGN_PASSWORD_FILE
[ -f "$p12" ] || fail "QUORVEL_CODESIGN_PKCS12: no such file: $p12"
[ -r "$p12" ] || fail "QUORVEL_CODESIGN_PKCS12: cannot read $p12"
[ -f "$password" ] || fail "QUORVEL_CODESIGN_PASSWORD_FILE: no such file: $password"
[ -r "$password" ] || fail "QUORVEL_CODESIGN_PASSWORD_FILE: cannot read $password"
# openssl reads the password from the file itself (never from the command line) and
# gives the certificate that belongs to the key (-clcerts); the key goes through a pipe
# only, never into a file.
if ! cert=$(openssl pkcs12 -in "$p12" -passin "file:$password" -nokeys -clcerts 2>&1); then
  fail "QUORVEL_CODESIGN_PASSWORD_FILE: its password does not open $p12" \
    "(QUORVEL_CODESIGN_PKCS12), or that is not a PKCS#12 file: $(printf '%s\n' "$cert" |
      head -n 1)"
fi
printf '%s\n' "$cert" | grep -q 'BEGIN CERTIFICATE' ||
  fail "QUORVEL_CODESIGN_PKCS12: $p12 holds no certificate for its key"
key_public=$(openssl pkcs12 -in "$p12" -passin "file:$password" -nocerts -nodes 2>/dev/null |
  openssl pkey -pubout 2>/dev/null) || key_public=""
[ -n "$key_public" ] || fail "QUORVEL_CODESIGN_PKCS12: $p12 holds no private key"
cert_public=$(printf '%s\n' "$cert" | openssl x509 -noout -pubkey)
[ "$key_public" = "$cert_public" ] ||
  fail "QUORVEL_CODESIGN_PKCS12: the certificate in $p12 is not the one of its key"
subject=$(printf '%s\n' "$cert" | openssl x509 -noout -subject -nameopt oneline | sed 's/^subject=//')
usage=$(printf '%s\n' "$cert" | openssl x509 -noout -ext extendedKeyUsage 2>/dev/null || true)
printf '%s\n' "$usage" | grep -q 'Code Signing' ||
  fail "QUORVEL_CODESIGN_PKCS12: the certificate ($subject) is not for code signing:" \
    "its extended key usage has no Code Signing"
key_usage=$(printf '%s\n' "$cert" | openssl x509 -noout -ext keyUsage 2>/dev/null || true)
if printf '%s\n' "$key_usage" | grep -q 'Key Usage'; then
  printf '%s\n' "$key_usage" | grep -q 'Digital Signature' ||
    fail "QUORVEL_CODESIGN_PKCS12: the certificate ($subject) may not sign:" \
      "its key usage has no Digital Signature"
fi
# Without a time stamp, Windows checks the certificate at the time it verifies: it must
# be valid now, and it must have been valid at the commit's time that the signature names.
not_before=$(date -d "$(printf '%s\n' "$cert" | openssl x509 -noout -startdate | cut -d= -f2)" +%s)
not_after=$(date -d "$(printf '%s\n' "$cert" | openssl x509 -noout -enddate | cut -d= -f2)" +%s)
[ "$not_after" -gt "$now" ] ||
  fail "QUORVEL_CODESIGN_PKCS12: the certificate ($subject) expired on $(when "$not_after")"
[ "$not_before" -le "$now" ] ||
  fail "QUORVEL_CODESIGN_PKCS12: the certificate ($subject) is not valid before $(when "$not_before")"
if [ "$not_before" -gt "$SOURCE_DATE_EPOCH" ] || [ "$not_after" -le "$SOURCE_DATE_EPOCH" ]; then
  fail "QUORVEL_CODESIGN_PKCS12: the certificate ($subject) is not valid at the commit's" \
    "time $(when "$SOURCE_DATE_EPOCH") (SOURCE_DATE_EPOCH), which the signatures carry"
fi

echo "release.sh: signed release: OpenPGP key $key; Authenticode certificate $subject"
