#!/usr/bin/env bash
# Builds, signs and checks the lite_installer.exe to ship. See usage below.
set -euo pipefail

usage() {
  cat <<'EOF'
Usage: scripts/release.sh --key-table FILE --pkcs12 FILE [--password-file FILE] [--ca FILE]
                          [--timestamp URL] [--build-dir DIR] [--out FILE]

Builds the shipping installer: the i686 release flavour (CMake preset win32-release) with the
distributor's list-signing key table, signs it and checks it. A distributor runs, in order:

  1. tools/test_pki/make_key_table.sh KEYS_DIR     (once: ten list-signing keys; keep the private
                                                    halves, sign trusted lists with them)
  2. scripts/release.sh --key-table KEYS_DIR/key_table.txt --pkcs12 CODESIGN.p12 ...
         builds build/release/bin/lite_installer.exe, signs a copy (SHA-256 Authenticode) and
         checks it; prints its size breakdown and its SHA-256
  3. build/host/bin/stamp_tag --in SIGNED.exe --out CAMPAIGN/lite_installer.exe --tag TAG
         once per campaign: a copy carrying that campaign's distribution parameters (TAG, e.g.
         "lang=ru&testids=1/2") in a tag certificate added to the signature, which stays valid.
         stamp_tag is a host program, built by the host tree (cmake --preset host &&
         cmake --build --preset host --target stamp_tag); --print shows a file's tags, --help the rest.

Options:
  --key-table FILE      the ten list-signing public keys ("INDEX BASE64" lines); the repository's
                        test table, or any table reusing one of its keys, is refused
  --pkcs12 FILE         the code-signing certificate and its key
  --password-file FILE  the PKCS#12 password, the content of FILE without its final newline
                        (default: an empty password)
  --ca FILE             CA certificates (PEM) the signature must verify against (default: the
                        system's store)
  --timestamp URL       an Authenticode time-stamping server to counter-sign with
  --build-dir DIR       the build tree (default: build/release)
  --out FILE            the signed installer (default: BUILD_DIR/signed/lite_installer.exe)

Checks, each fatal: the key table holds no test key; the signature verifies; the signed file holds
no test list-signing key (Base64 or DER), no loopback address or host name, no local port 18451
and no switch of the test builds. SOURCE_DATE_EPOCH defaults to the time of the checked-out
commit, so that the same commit gives the same unsigned exe (scripts/reproducible_build_check.sh).
EOF
}

fail() { echo "release.sh: $*" >&2; exit 1; }
usage_error() { printf 'release.sh: %s\nUsage: scripts/release.sh --key-table FILE --pkcs12 FILE [OPTIONS]; see --help\n' "$1" >&2; exit 2; }
step() { printf '\n== %s\n' "$*"; }

root="$(cd "$(dirname "$0")/.." && pwd)"
key_table="" pkcs12="" password_file="" ca="" timestamp="" build_dir="$root/build/release" out=""
while [ $# -gt 0 ]; do
  case "$1" in
    --help|-h) usage; exit 0 ;;
    --key-table|--pkcs12|--password-file|--ca|--timestamp|--build-dir|--out)
      [ $# -ge 2 ] || usage_error "$1 needs a value"
      case "$1" in
        --key-table) key_table="$2" ;;
        --pkcs12) pkcs12="$2" ;;
        --password-file) password_file="$2" ;;
        --ca) ca="$2" ;;
        --timestamp) timestamp="$2" ;;
        --build-dir) build_dir="$2" ;;
        --out) out="$2" ;;
      esac
      shift 2 ;;
    *) usage_error "unknown argument: $1" ;;
  esac
done
[ -n "$key_table" ] || usage_error "--key-table is required"
[ -n "$pkcs12" ] || usage_error "--pkcs12 is required"

absolute() { (cd "$(dirname "$1")" && printf '%s/%s\n' "$(pwd)" "$(basename "$1")"); }
for f in "$key_table" "$pkcs12" ${password_file:+"$password_file"} ${ca:+"$ca"}; do
  [ -f "$f" ] || fail "no such file: $f"
done
key_table="$(absolute "$key_table")"
pkcs12="$(absolute "$pkcs12")"
[ -z "$password_file" ] || password_file="$(absolute "$password_file")"
[ -z "$ca" ] || ca="$(absolute "$ca")"
mkdir -p "$build_dir"
build_dir="$(cd "$build_dir" && pwd)"
[ -n "$out" ] || out="$build_dir/signed/lite_installer.exe"
mkdir -p "$(dirname "$out")"
out="$(absolute "$out")"
for tool in cmake osslsigncode python3 sha256sum git; do
  command -v "$tool" >/dev/null 2>&1 || fail "$tool is not installed (scripts/bootstrap.sh installs it)"
done
cd "$root"
test_table="$root/tools/test_pki/list_keys/key_table.txt"

# The build refuses the test keys as well; checked here first so that the refusal comes before any
# build and says which key.
step "key table"
table_keys() { grep -v -E '^[[:space:]]*(#|$)' "$1" | awk '{print $2}'; }
reused=$(table_keys "$test_table" | grep -n -x -F -f <(table_keys "$key_table") | cut -d: -f1 || true)
if [ -n "$reused" ]; then
  fail "$key_table holds the repository's TEST list-signing keys (test key index $(echo "$reused" |
    awk '{printf "%s%d", (NR > 1 ? ", " : ""), $1 - 1}')), whose private halves are public: refusing to build a release with it"
fi
echo "$key_table: $(table_keys "$key_table" | wc -l) keys, none of them a test key"

if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  SOURCE_DATE_EPOCH="$(git log -1 --format=%ct)"
fi
export SOURCE_DATE_EPOCH
commit="$(git rev-parse HEAD)"
if [ -n "$(git status --porcelain --untracked-files=no)" ]; then
  commit="$commit (with local changes: not rebuildable from the commit alone)"
fi
echo "commit: $commit"
echo "SOURCE_DATE_EPOCH: $SOURCE_DATE_EPOCH"

step "build ($build_dir)"
cmake --preset win32-release -B "$build_dir" -DKORVEL_LIST_KEY_TABLE="$key_table" >"$build_dir/configure.log" 2>&1 ||
  { cat "$build_dir/configure.log" >&2; fail "configuring $build_dir failed"; }
exe="$build_dir/bin/lite_installer.exe"
# The linker takes the header's time stamp from SOURCE_DATE_EPOCH, which the build does not track:
# a tree linked under another value links again.
if [ "$(cat "$build_dir/source_date_epoch" 2>/dev/null)" != "$SOURCE_DATE_EPOCH" ]; then
  rm -f "$exe"
fi
cmake --build "$build_dir" -j "${KORVEL_JOBS:-2}" --target lite_installer
echo "$SOURCE_DATE_EPOCH" >"$build_dir/source_date_epoch"
[ -f "$exe" ] || fail "the build made no $exe"

step "sign ($out)"
password=(-pass "")
[ -z "$password_file" ] || password=(-readpass "$password_file")
rm -f "$out" "$out.partial"
osslsigncode sign -pkcs12 "$pkcs12" "${password[@]}" -h sha256 -n "Korvel Browser" \
  ${timestamp:+-t "$timestamp"} -in "$exe" -out "$out.partial" >"$build_dir/sign.log" 2>&1 ||
  { cat "$build_dir/sign.log" >&2; rm -f "$out.partial"; fail "signing failed"; }

step "verify"
verify_log="$build_dir/verify.log"
if ! osslsigncode verify ${ca:+-CAfile "$ca"} -in "$out.partial" >"$verify_log" 2>&1 ||
   ! grep -q '^Signature verification: ok' "$verify_log" || grep -q 'MISMATCH' "$verify_log"; then
  cat "$verify_log" >&2
  rm -f "$out.partial"
  fail "the signature of the signed installer does not verify${ca:+ against $ca}"
fi
grep -E '^(Message digest algorithm|Signature verification)' "$verify_log"

step "test-only data"
python3 tests/check_release_binary.py "$out.partial" "$test_table" ||
  { rm -f "$out.partial"; fail "the signed installer holds test-only data (above); nothing written to $out"; }
mv -f "$out.partial" "$out"

step "size"
python3 tools/exe_size_split.py "$out"

step "result"
echo "signed installer: $out"
echo "SHA-256: $(sha256sum "$out" | cut -d' ' -f1)"
