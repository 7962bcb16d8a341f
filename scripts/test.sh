#!/usr/bin/env bash
# Every test: installs what is missing, builds the trees, checks that two builds of the release exe
# in two folders are identical, runs the host tests (ASan + UBSan), a short run of every fuzz
# target, and the Windows tests under Wine: first the i686 build (the architecture users download)
# under 32-bit Wine, then the release flavour, then the x86_64 build; it ends with CTest's summaries.
# Exit status is non-zero when anything fails.
set -uo pipefail
cd "$(dirname "$0")/.."

step() { printf '\n== %s\n' "$*"; }

step "bootstrap"
scripts/bootstrap.sh || exit 1

for preset in host win64 win32 win32-release; do
  step "build $preset"
  options=()
  if [ "$preset" = win32-release ]; then
    # The release flavour refuses the test list-signing keys: build it with a throw-away table
    # made for this run; a test then checks that the binary holds no test key.
    rm -rf build/release_keys
    tools/test_pki/make_key_table.sh build/release_keys || exit 1
    options=(-DKORVEL_LIST_KEY_TABLE="$PWD/build/release_keys/key_table.txt")
  fi
  cmake --preset "$preset" "${options[@]}" >/dev/null || exit 1
  cmake --build --preset "$preset" || exit 1
done

failed=()
step "the release exe, built twice in two folders, byte for byte"
scripts/reproducible_build_check.sh HEAD build/release_keys/key_table.txt || failed+=("reproducible")

step "fuzz targets (short runs)"
scripts/fuzz.sh "${KORVEL_FUZZ_SECONDS:-15}" || failed+=("fuzz")

step "Wine prefixes"
# A new prefix for every tree and run, so that no state of an earlier run leaks into this one. Each
# holds 32-bit and 64-bit Wine (syswow64) and trusts its tree's test root.
prefixes=()
for preset in win32 win32-release win64; do
  prefix="$PWD/build/$preset/wineprefix"
  WINEPREFIX="$prefix" wineserver -k 2>/dev/null || true
  rm -rf "$prefix"
  scripts/prepare_wine_prefix.sh "$prefix" win10 || exit 1
  prefixes+=("$prefix")
done

# Every Windows test that needs one of the servers CTest starts fails without it, rather than skip.
export KORVEL_REQUIRE_SERVERS=1
run_tree() {
  local started status
  started=$(date +%s)
  ctest --preset "$1"
  status=$?
  echo "[test] $1: $(( $(date +%s) - started )) s"
  return $status
}
step "tests: win32"
run_tree win32 || failed+=("win32")
# The release exe spends most of its test waiting out its download pauses: the host tests run
# meanwhile, and its report follows theirs.
step "tests: host (the win32-release tests run beside them)"
run_tree win32-release >build/win32-release/ctest_output.txt 2>&1 &
release_tests=$!
run_tree host || failed+=("host")
wait "$release_tests" || failed+=("win32-release")
step "tests: win32-release"
cat build/win32-release/ctest_output.txt
step "tests: win64"
run_tree win64 || failed+=("win64")
for prefix in "${prefixes[@]}"; do WINEPREFIX="$prefix" wineserver -w 2>/dev/null || true; done

if [ ${#failed[@]} -ne 0 ]; then
  # The names of the failed cases, last, where a reader of a long log looks first.
  for preset in "${failed[@]}"; do
    grep -h -E '^\[  FAILED  \] [A-Za-z0-9_/]+\.[A-Za-z0-9_/]+' "build/$preset/Testing/Temporary/LastTest.log" \
      2>/dev/null | sort -u | sed "s|^|$preset: |" || true
  done
  printf '\nFAILED test trees: %s\n' "${failed[*]}"
  exit 1
fi
printf '\nAll test trees passed: win32, win32-release, host, win64, fuzz, reproducible release build.\n'
