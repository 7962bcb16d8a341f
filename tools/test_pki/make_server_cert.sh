#!/usr/bin/env bash
# Issues a TLS server certificate for the local distribution server's HTTPS listener from the test
# root CA that make_test_pki.sh left in the directory given as the only argument:
#   server_localhost.{key,pem}   "Korvel TEST Local Server", serial 8, valid for the names
#                                127.0.0.1 (IP address) and localhost (DNS name), server authentication
# A prefix that trusts root_ca.der (scripts/prepare_wine_prefix.sh) trusts the listener too. The key
# is RSA 2048, unencrypted PEM (PKCS#8). Does nothing when the directory already holds a certificate
# that the root there verifies for both names; issues a new one otherwise (a new root, say).
set -euo pipefail

if [ $# -ne 1 ]; then
  echo "usage: $0 PKI_DIR" >&2
  exit 2
fi
dir="$1"
OPENSSL="${OPENSSL:-$(command -v openssl || true)}"
[ -n "$OPENSSL" ] && command -v "$OPENSSL" >/dev/null 2>&1 || { echo "$0: openssl is not installed" >&2; exit 1; }
openssl() { "$OPENSSL" "$@"; }
for f in root_ca.pem root_ca.key; do
  [ -s "$dir/$f" ] || { echo "$0: $dir/$f is missing (run make_test_pki.sh first)" >&2; exit 1; }
done

verifies() {
  [ -s "$dir/server_localhost.key" ] && [ -s "$dir/server_localhost.pem" ] &&
    openssl verify -CAfile "$dir/root_ca.pem" -purpose sslserver -verify_ip 127.0.0.1 \
      "$dir/server_localhost.pem" >/dev/null 2>&1 &&
    openssl verify -CAfile "$dir/root_ca.pem" -purpose sslserver -verify_hostname localhost \
      "$dir/server_localhost.pem" >/dev/null 2>&1
}
if verifies; then
  exit 0
fi

# Made in a scratch directory and moved into place at the end, so an interrupted run never leaves a
# key beside a certificate of another.
work=$(mktemp -d "$dir/.server_cert.XXXXXX")
trap 'rm -rf "$work"' EXIT
cat >"$work/server.ext" <<'CONF'
basicConstraints = critical, CA:FALSE
keyUsage = critical, digitalSignature, keyEncipherment
extendedKeyUsage = serverAuth
subjectAltName = IP:127.0.0.1, DNS:localhost
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid
CONF
openssl genpkey -quiet -algorithm RSA -pkeyopt rsa_keygen_bits:2048 -out "$work/server_localhost.key"
openssl req -new -key "$work/server_localhost.key" \
  -subj "/CN=Korvel TEST Local Server/O=Korvel TEST/OU=Test only - not for distribution" -out "$work/server.csr"
openssl x509 -req -in "$work/server.csr" -sha256 -days 3650 -set_serial 8 \
  -CA "$dir/root_ca.pem" -CAkey "$dir/root_ca.key" -extfile "$work/server.ext" \
  -out "$work/server_localhost.pem" 2>/dev/null
mv -f "$work/server_localhost.key" "$work/server_localhost.pem" "$dir/"
verifies || { echo "$0: the new certificate does not verify" >&2; exit 1; }
