#!/usr/bin/env bash
# Creates or updates a Wine prefix at DIR the way the tests and the demo need it:
#   scripts/prepare_wine_prefix.sh DIR [WINDOWS_VERSION]
# WINDOWS_VERSION is one of Wine's names (winxp, win7, win81, win10, ...); win10 by default.
# Without a DISPLAY the prefix gets Wine's null display driver: windows, focus and foreground work
# (the tests of window activation need them), nothing is drawn. With a DISPLAY (Xvfb for
# screenshots) it uses the X11 driver.
set -euo pipefail
dir="${1:?usage: prepare_wine_prefix.sh DIR [WINDOWS_VERSION]}"
version="${2:-win10}"
here="$(cd "$(dirname "$0")" && pwd)"
mkdir -p "$dir"
dir="$(cd "$dir" && pwd)"
export WINEPREFIX="$dir"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
if [ ! -f "$dir/system.reg" ]; then
  echo "[wine] creating prefix $dir"
  "$here/wine_run.sh" wineboot -i >/dev/null 2>&1
fi
echo "[wine] Windows version $version"
"$here/wine_run.sh" reg add 'HKCU\Software\Wine' /v Version /d "$version" /f >/dev/null 2>&1
if [ -z "${DISPLAY:-}" ]; then
  "$here/wine_run.sh" reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null 2>&1
else
  "$here/wine_run.sh" reg delete 'HKCU\Software\Wine\Drivers' /v Graphics /f >/dev/null 2>&1 || true
fi
# A crashing program ends with its exception code: Wine's debugger prints its report without
# showing a crash dialog (which, on the null display driver, would wait for a click forever).
"$here/wine_run.sh" reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1
# Registry writes reach system.reg/user.reg once the server has flushed them.
wineserver -w
