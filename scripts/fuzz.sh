#!/usr/bin/env bash
# Builds the fuzz targets (clang, libFuzzer, ASan + UBSan) and runs each for SECONDS (default 20).
#   scripts/fuzz.sh [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-20}"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz
corpus_root="$PWD/build/fuzz/corpus"
# One target per core at a time (each fuzzer runs on one thread); the reports follow in order.
run_one() {
  local fuzzer="$1" name
  name=$(basename "$fuzzer")
  mkdir -p "$corpus_root/$name"
  # New inputs go to the first (writable) directory; committed seeds, when present, are only read.
  local corpora=("$corpus_root/$name")
  if [ -d "tests/fuzz/corpus/$name" ]; then corpora+=("$PWD/tests/fuzz/corpus/$name"); fi
  if "$fuzzer" -max_total_time="$seconds" -print_final_stats=1 "${corpora[@]}" >"build/fuzz/$name.log" 2>&1; then
    grep -E 'stat::number_of_executed_units' "build/fuzz/$name.log" | sed "s/^/[fuzz] $name: /" >"build/fuzz/$name.result"
  else
    { echo "[fuzz] $name FAILED; see build/fuzz/$name.log"; tail -n 30 "build/fuzz/$name.log"; } >"build/fuzz/$name.result"
  fi
}
at_once=$(nproc)
fuzzers=(build/fuzz/bin/*_fuzzer)
for fuzzer in "${fuzzers[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$at_once" ]; do wait -n || true; done
  echo "[fuzz] $(basename "$fuzzer") for ${seconds}s"
  rm -f "build/fuzz/$(basename "$fuzzer").result"
  run_one "$fuzzer" &
done
wait
status=0
for fuzzer in "${fuzzers[@]}"; do
  result="build/fuzz/$(basename "$fuzzer").result"
  if [ -f "$result" ]; then cat "$result"; else echo "[fuzz] $(basename "$fuzzer") left no result"; status=1; fi
  if [ -f "$result" ] && grep -q ' FAILED; see ' "$result"; then status=1; fi
done
exit $status
