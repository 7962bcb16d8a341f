#!/usr/bin/env bash
# The main job, end to end: builds the installer, the stand-in setup and its signing tools, starts
# the local distribution server with the signed stand-in as the browser's setup archive, runs
# `lite_installer.exe --silent` under Wine against it, and prints what a distributor would look at:
# the exit code, the statistics events in order, the summary request, the command line setup
# received, the files and registry values handed over, and where the log is.
#
# `scripts/demo.sh --window` installs with the window instead, on a virtual display (Xvfb): the UI
# driver presses Install, the stand-in setup goes through its stages, the browser's import and the
# close request; it prints the same report, what the driver saw, and the paths of screenshots of the
# first screen, the progress screen at three stages, and the end.
#
# `scripts/demo.sh --crash` instead makes the installer crash on purpose (a switch of the test build)
# and shows the crash report the local distribution server received: the form fields, the
# annotations read back from the minidump, and what became of the dump file.
set -euo pipefail
mode=silent
case "${1:-}" in
  --crash) mode=crash ;;
  --window) mode=window ;;
  "") ;;
  *) echo "usage: scripts/demo.sh [--window | --crash]" >&2; exit 2 ;;
esac
cd "$(dirname "$0")/.."

scripts/bootstrap.sh
echo "[demo] building the distributor tools (host) and the i686 installer (the file users download) with the stand-in setup"
cmake --preset host >/dev/null
cmake --build --preset host --target sign_trusted_list stamp_tag
cmake --preset win32 >/dev/null
cmake --build --preset win32 --target lite_installer exit_code_runner ui_driver add_root_cert standin_fixtures

prefix="$PWD/build/demo/wineprefix"
[ "$mode" = window ] && prefix="$PWD/build/demo/wineprefix-x11"
export KORVEL_ADD_ROOT_CERT="$PWD/build/win32/bin/add_root_cert.exe" KORVEL_TEST_ROOT_CA="$PWD/build/win32/test_pki/root_ca.der"
[ "$mode" = window ] || scripts/prepare_wine_prefix.sh "$prefix" win10
export WINEPREFIX="$prefix"

if [ "$mode" = window ]; then
  echo "[demo] running: lite_installer.exe with its window on a virtual display, the UI driver pressing Install"
  echo
  xvfb-run -a -s "-screen 0 1280x800x24" python3 tests/e2e/window_screens.py --build build/win32 \
    --work-dir "$PWD/build/demo/window"
elif [ "$mode" = crash ]; then
  echo "[demo] running: lite_installer.exe --silent --test-crash-after-annotations, against the local distribution server"
  echo
  python3 tests/e2e/crash_report.py --build build/win32 --work-dir build/demo/crash
else
  echo "[demo] running: lite_installer.exe --silent, against the local distribution server"
  echo
  python3 tests/e2e/silent_install.py --build build/win32 --work-dir build/demo/run
fi
# Let the server end by itself: it saves the prefix's registry on the way out.
wineserver -w
