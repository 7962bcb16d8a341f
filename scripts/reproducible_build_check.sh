#!/usr/bin/env bash
# Builds the release lite_installer.exe twice from one commit, in two clones at different paths,
# and compares the two byte for byte. Usage: scripts/reproducible_build_check.sh [COMMIT [KEY_TABLE]]
# COMMIT defaults to HEAD (committed changes only: the clones see no local edits); KEY_TABLE to a
# throw-away table made for the run. SOURCE_DATE_EPOCH is the commit's time unless set. Exits 0
# when the two exes are identical; prints the differing offsets (cmp -l, first 40) otherwise.
# Two builds of the installer alone, two to three and a half minutes on two cores; scripts/test.sh runs it. KORVEL_KEEP=1 keeps the scratch folder.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
commit="$(git -C "$root" rev-parse --verify "${1:-HEAD}^{commit}")"
scratch="$(mktemp -d "${TMPDIR:-/tmp}/korvel-repro.XXXXXX")"
[ "${KORVEL_KEEP:-0}" = 1 ] || trap 'rm -rf "$scratch"' EXIT

if [ -n "${2:-}" ]; then
  key_table="$(cd "$(dirname "$2")" && pwd)/$(basename "$2")"
else
  "$root/tools/test_pki/make_key_table.sh" "$scratch/keys"
  key_table="$scratch/keys/key_table.txt"
fi
export SOURCE_DATE_EPOCH="${SOURCE_DATE_EPOCH:-$(git -C "$root" log -1 --format=%ct "$commit")}"
echo "commit $commit, SOURCE_DATE_EPOCH=$SOURCE_DATE_EPOCH, scratch $scratch"

# Different lengths on purpose: a path that leaks into the exe shows as a difference.
dirs=("$scratch/a" "$scratch/second_copy")
for dir in "${dirs[@]}"; do
  git clone -q --no-checkout "$root" "$dir"
  git -C "$dir" checkout -q --detach "$commit"
  echo "== building in $dir"
  start=$(date +%s)
  (cd "$dir" && cmake --preset win32-release -B build/release -DKORVEL_LIST_KEY_TABLE="$key_table" >/dev/null &&
     cmake --build build/release -j "${KORVEL_JOBS:-2}" --target lite_installer >"$dir/build.log" 2>&1) ||
    { tail -30 "$dir/build.log" >&2; echo "build in $dir failed" >&2; exit 1; }
  echo "   $(( $(date +%s) - start )) s"
done

a="${dirs[0]}/build/release/bin/lite_installer.exe"
b="${dirs[1]}/build/release/bin/lite_installer.exe"
sha256sum "$a" "$b"
if cmp -s "$a" "$b"; then
  echo "identical: $(stat -c %s "$a") bytes"
  exit 0
fi
echo "DIFFERENT: $(cmp -l "$a" "$b" | wc -l) bytes differ ($(stat -c %s "$a") and $(stat -c %s "$b") bytes long)"
echo "offset (decimal, from 1) and the differing bytes (octal):"
cmp -l "$a" "$b" | head -40 || true
exit 1
