#!/usr/bin/env bash
# Runs a Windows program under wine64 in the prefix named by WINEPREFIX (CTest's emulator for the
# Windows tests). Quiet, and without Mono or Gecko prompts.
#
# wine_run.sh --again-if-silent PROGRAM ARGS...: for a test program that prints before anything
# else (the gtest runner). Once, in a CI run, such a run failed after 0.01 s with no output at all,
# too soon for Wine to have started the program (a program that does nothing takes 50 ms). A run
# that fails having printed nothing never ran a test, so it is started again (at most twice), and
# the wrapper says so with the status Wine gave.
set -euo pipefail
: "${WINEPREFIX:?WINEPREFIX must name the prefix (scripts/prepare_wine_prefix.sh makes one)}"
export WINEPREFIX
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
WINE64=$(command -v wine64 || echo /usr/lib/wine/wine64)
[ "${1:-}" = --again-if-silent ] || exec "$WINE64" "$@"
shift

printed=$(mktemp)
trap 'rm -f "$printed"' EXIT
for attempt in 1 2 3; do
  started=$(date +%s%N)
  status=0
  "$WINE64" "$@" 2>&1 | tee "$printed" || status=${PIPESTATUS[0]}
  if [ "$status" -eq 0 ] || [ -s "$printed" ] || [ "$attempt" -eq 3 ]; then
    exit "$status"
  fi
  echo "[wine_run] $1 ended with status $status after $((($(date +%s%N) - started) / 1000000)) ms" \
    "without printing anything; starting it again" >&2
  sleep 2
done
