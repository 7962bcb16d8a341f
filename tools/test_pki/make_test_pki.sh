#!/usr/bin/env bash
# Creates a throw-away code-signing PKI for the tests in the directory given as the only argument:
#   root_ca.{key,pem,der}                 "Korvel TEST Root CA"
#   codesign_sha256.{key,pem,der,p12}     "Korvel TEST Code Signing SHA-256", certificate signed with SHA-256
#   codesign_sha1.{key,pem,der,p12}       "Korvel TEST Code Signing SHA-1", certificate signed with SHA-1
#   codesign_untrusted.{key,pem,der,p12}  "Korvel TEST Code Signing Untrusted", SHA-256, same root, kept
#                                         off every trusted list the tests make
# Keys are RSA 2048, unencrypted PEM (PKCS#8); the .p12 files have an empty password. Every subject
# says it is for testing only. New keys each run; nothing here is ever shipped or committed.
# Does nothing when the directory already holds a complete set.
set -euo pipefail

if [ $# -ne 1 ]; then
  echo "usage: $0 OUTPUT_DIR" >&2
  exit 2
fi
out="$1"
outputs=(root_ca.key root_ca.pem root_ca.der
         codesign_sha256.key codesign_sha256.pem codesign_sha256.der codesign_sha256.p12
         codesign_sha1.key codesign_sha1.pem codesign_sha1.der codesign_sha1.p12
         codesign_untrusted.key codesign_untrusted.pem codesign_untrusted.der codesign_untrusted.p12)

complete=1
for f in "${outputs[@]}"; do
  [ -s "$out/$f" ] || complete=0
done
if [ "$complete" -eq 1 ]; then
  exit 0
fi

OPENSSL="${OPENSSL:-openssl}"
command -v "$OPENSSL" >/dev/null 2>&1 || { echo "$0: $OPENSSL is not installed" >&2; exit 1; }
openssl() { "$OPENSSL" "$@"; }
mkdir -p "$out"
# Built in a scratch directory and moved into place at the end, so an interrupted run never leaves a
# set that looks complete.
work=$(mktemp -d "$out/.pki.XXXXXX")
trap 'rm -rf "$work"' EXIT

subject_tail="/O=Korvel TEST/OU=Test only - not for distribution"

cat >"$work/ca.ext" <<'CONF'
basicConstraints = critical, CA:TRUE
keyUsage = critical, keyCertSign, cRLSign
subjectKeyIdentifier = hash
CONF
cat >"$work/codesign.ext" <<'CONF'
basicConstraints = critical, CA:FALSE
keyUsage = critical, digitalSignature
extendedKeyUsage = codeSigning
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid
CONF

openssl genpkey -quiet -algorithm RSA -pkeyopt rsa_keygen_bits:2048 -out "$work/root_ca.key"
openssl req -new -key "$work/root_ca.key" -subj "/CN=Korvel TEST Root CA${subject_tail}" -out "$work/root_ca.csr"
openssl x509 -req -in "$work/root_ca.csr" -sha256 -days 3650 -set_serial 1 -signkey "$work/root_ca.key" \
  -extfile "$work/ca.ext" -out "$work/root_ca.pem" 2>/dev/null

# file stem, certificate digest, serial number, name label
make_codesign() {
  local name="$1" digest="$2" serial="$3" label="$4"
  openssl genpkey -quiet -algorithm RSA -pkeyopt rsa_keygen_bits:2048 -out "$work/$name.key"
  openssl req -new -key "$work/$name.key" -subj "/CN=Korvel TEST Code Signing ${label}${subject_tail}" \
    -out "$work/$name.csr"
  openssl x509 -req -in "$work/$name.csr" -"$digest" -days 3650 -set_serial "$serial" \
    -CA "$work/root_ca.pem" -CAkey "$work/root_ca.key" -extfile "$work/codesign.ext" \
    -out "$work/$name.pem" 2>/dev/null
  openssl x509 -in "$work/$name.pem" -outform DER -out "$work/$name.der"
  openssl pkcs12 -export -passout pass: -inkey "$work/$name.key" -in "$work/$name.pem" \
    -certfile "$work/root_ca.pem" -name "Korvel TEST Code Signing ${label}" -out "$work/$name.p12"
}

openssl x509 -in "$work/root_ca.pem" -outform DER -out "$work/root_ca.der"
make_codesign codesign_sha256 sha256 2 SHA-256
make_codesign codesign_sha1 sha1 3 SHA-1
make_codesign codesign_untrusted sha256 4 Untrusted

for f in "${outputs[@]}"; do
  mv -f "$work/$f" "$out/$f"
done
