#!/usr/bin/env bash
# Makes ten new RSA 1024 list-signing keys in OUTPUT_DIR: key0.pem ... key9.pem (private, PKCS#8) and
# key_table.txt, the table a build reads (KORVEL_LIST_KEY_TABLE). A distributor keeps the private
# halves and signs trusted lists with them; the tests use a throw-away set to build the release flavour.
# Does nothing when the directory already holds a complete set.
set -euo pipefail

if [ $# -ne 1 ]; then
  echo "usage: $0 OUTPUT_DIR" >&2
  exit 2
fi
out="$1"
[ -s "$out/key_table.txt" ] && exit 0
OPENSSL="${OPENSSL:-openssl}"
command -v "$OPENSSL" >/dev/null 2>&1 || { echo "$0: $OPENSSL is not installed" >&2; exit 1; }
mkdir -p "$out"
work=$(mktemp -d "$out/.keys.XXXXXX")
trap 'rm -rf "$work"' EXIT
{
  echo "# List-signing public keys: index, then the DER SubjectPublicKeyInfo (RSA 1024) in standard Base64."
  for i in 0 1 2 3 4 5 6 7 8 9; do
    "$OPENSSL" genpkey -quiet -algorithm RSA -pkeyopt rsa_keygen_bits:1024 -out "$work/key$i.pem"
    printf '%d %s\n' "$i" "$("$OPENSSL" pkey -in "$work/key$i.pem" -pubout -outform DER | base64 -w0)"
  done
} >"$work/key_table.txt"
for i in 0 1 2 3 4 5 6 7 8 9; do mv -f "$work/key$i.pem" "$out/"; done
# The table last: its presence marks a complete set.
mv -f "$work/key_table.txt" "$out/key_table.txt"
