#!/usr/bin/env bash
# Creates a throw-away code-signing PKI for the tests in the directory given as the only argument:
#   root_ca.{key,pem,der}                 "Korvel TEST Root CA"
#   codesign_sha256.{key,pem,der,p12}     "Korvel TEST Code Signing SHA-256", certificate signed with SHA-256
#   codesign_sha1.{key,pem,der,p12}       "Korvel TEST Code Signing SHA-1", certificate signed with SHA-1
#   codesign_untrusted.{key,pem,der,p12}  "Korvel TEST Code Signing Untrusted", SHA-256, same root, kept
#                                         off every trusted list the tests make
#   codesign_revoked.{key,pem,der}        "Korvel TEST Code Signing Revoked", SHA-256, serial 5, revoked by
#                                         root_ca.crl, which its CRL distribution point names
#   codesign_expired.{key,pem,der}        "Korvel TEST Code Signing Expired", SHA-256, serial 6, valid in
#                                         January 2020 only
#   codesign_unused_bit.{key,pem,der}     "Korvel TEST Code Signing Unused Bit", SHA-256, serial 7, its
#                                         public key's bit string declares one unused bit
#   root_ca.crl                           the root's CRL (DER), revoking serial 5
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
         codesign_untrusted.key codesign_untrusted.pem codesign_untrusted.der codesign_untrusted.p12
         codesign_revoked.key codesign_revoked.pem codesign_revoked.der
         codesign_expired.key codesign_expired.pem codesign_expired.der
         codesign_unused_bit.key codesign_unused_bit.pem codesign_unused_bit.der root_ca.crl)

complete=1
for f in "${outputs[@]}"; do
  [ -s "$out/$f" ] || complete=0
done
if [ "$complete" -eq 1 ]; then
  exit 0
fi

OPENSSL="${OPENSSL:-$(command -v openssl || true)}"
[ -n "$OPENSSL" ] && command -v "$OPENSSL" >/dev/null 2>&1 || { echo "$0: openssl is not installed" >&2; exit 1; }
openssl() { "$OPENSSL" "$@"; }
mkdir -p "$out"
out="$(cd "$out" && pwd)"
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

# Signers the system must refuse, issued with the root through "openssl ca", which sets any validity
# period and keeps the revocation list. The CRL distribution point is a file URL of the CRL's final
# place (as Wine sees the Linux file system: drive Z:).
mkdir "$work/ca"
touch "$work/ca/index.txt"
echo 01 >"$work/ca/crlnumber"
cat >"$work/ca/ca.cnf" <<CONF
[ca]
default_ca = test_ca
[test_ca]
database = $work/ca/index.txt
serial = $work/ca/serial
crlnumber = $work/ca/crlnumber
new_certs_dir = $work/ca
certificate = $work/root_ca.pem
private_key = $work/root_ca.key
default_md = sha256
default_crl_days = 3650
policy = any_name
unique_subject = no
[any_name]
commonName = supplied
organizationName = optional
organizationalUnitName = optional
[refused_signer]
basicConstraints = critical, CA:FALSE
keyUsage = critical, digitalSignature
extendedKeyUsage = codeSigning
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid
crlDistributionPoints = URI:file:///Z:$out/root_ca.crl
CONF

# file stem, serial number (hex), name label, validity options of "openssl ca"
make_refused_signer() {
  local name="$1" serial="$2" label="$3"
  shift 3
  openssl genpkey -quiet -algorithm RSA -pkeyopt rsa_keygen_bits:2048 -out "$work/$name.key"
  openssl req -new -key "$work/$name.key" -subj "/CN=Korvel TEST Code Signing ${label}${subject_tail}" \
    -out "$work/$name.csr"
  echo "$serial" >"$work/ca/serial"
  openssl ca -batch -notext -config "$work/ca/ca.cnf" -extensions refused_signer "$@" \
    -in "$work/$name.csr" -out "$work/$name.pem" 2>/dev/null
  openssl x509 -in "$work/$name.pem" -outform DER -out "$work/$name.der"
}
make_refused_signer codesign_revoked 05 Revoked -days 3650
make_refused_signer codesign_expired 06 Expired -startdate 20200101000000Z -enddate 20200201000000Z
openssl ca -config "$work/ca/ca.cnf" -revoke "$work/codesign_revoked.pem" 2>/dev/null
openssl ca -config "$work/ca/ca.cnf" -gencrl -out "$work/root_ca.crl.pem" 2>/dev/null
openssl crl -in "$work/root_ca.crl.pem" -outform DER -out "$work/root_ca.crl"

# A key bit string with an unused bit: made as usual, then rewritten and signed again.
make_codesign codesign_unused_bit sha256 7 "Unused Bit"
python3 "$(dirname "$0")/unused_bit_cert.py" "$OPENSSL" "$work/codesign_unused_bit.der" "$work/root_ca.key" \
  "$work/codesign_unused_bit.rewritten.der"
mv -f "$work/codesign_unused_bit.rewritten.der" "$work/codesign_unused_bit.der"
openssl x509 -inform DER -in "$work/codesign_unused_bit.der" -out "$work/codesign_unused_bit.pem"

for f in "${outputs[@]}"; do
  mv -f "$work/$f" "$out/$f"
done
