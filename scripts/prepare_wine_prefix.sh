#!/usr/bin/env bash
# Creates or updates a Wine prefix at DIR the way the tests and the demo need it (it starts both
# 32-bit and 64-bit programs: scripts/bootstrap.sh installs wine32 beside wine64):
#   scripts/prepare_wine_prefix.sh DIR [WINDOWS_VERSION [ROOT_CA.der]]
# WINDOWS_VERSION is one of Wine's names (winxp, win7, win81, win10, ...); win10 by default.
# ROOT_CA.der (or the variable KORVEL_TEST_ROOT_CA) is added to the prefix's Root store, so that the
# trust provider builds whole chains for the test-signed files. Without either, a prefix inside a
# build tree (BUILD/wineprefix) gets that tree's BUILD/test_pki/root_ca.der when it exists. The
# certificate is added with BUILD/bin/add_root_cert.exe (or KORVEL_ADD_ROOT_CERT).
# Without a DISPLAY the prefix gets Wine's null display driver: windows, focus and foreground work
# (the tests of window activation need them), nothing is drawn. With a DISPLAY (Xvfb for
# screenshots) it uses the X11 driver.
set -euo pipefail
dir="${1:?usage: prepare_wine_prefix.sh DIR [WINDOWS_VERSION [ROOT_CA.der]]}"
version="${2:-win10}"
root_ca="${3:-${KORVEL_TEST_ROOT_CA:-}}"
here="$(cd "$(dirname "$0")" && pwd)"
mkdir -p "$dir"
dir="$(cd "$dir" && pwd)"
export WINEPREFIX="$dir"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
# A prefix made before 32-bit Wine was installed has no syswow64 and cannot start the i686 programs.
if [ -f "$dir/system.reg" ] && [ ! -d "$dir/drive_c/windows/syswow64" ]; then
  echo "[wine] $dir was made without 32-bit Wine; making it again"
  wineserver -k 2>/dev/null || true
  rm -rf "$dir"
  mkdir -p "$dir"
fi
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
# The window draws Chinese and Japanese with the system's CJK faces, which Wine lacks: the host's
# Noto Sans CJK (fonts-noto-cjk, found through fontconfig) stands in for each of them.
for replacement in "Microsoft YaHei=Noto Sans CJK SC" "SimSun=Noto Sans CJK SC" \
                   "Microsoft JhengHei=Noto Sans CJK TC" "PMingLiU=Noto Sans CJK TC" \
                   "Meiryo=Noto Sans CJK JP" "MS UI Gothic=Noto Sans CJK JP"; do
  "$here/wine_run.sh" reg add 'HKCU\Software\Wine\Fonts\Replacements' /v "${replacement%%=*}" \
    /d "${replacement#*=}" /f >/dev/null 2>&1
done
# A crashing program ends with its exception code: Wine's debugger prints its report without
# showing a crash dialog (which, on the null display driver, would wait for a click forever).
"$here/wine_run.sh" reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1
tree="$(dirname "$dir")"
adder="${KORVEL_ADD_ROOT_CERT:-$tree/bin/add_root_cert.exe}"
if [ -z "$root_ca" ] && [ -f "$tree/test_pki/root_ca.der" ]; then
  if [ -f "$adder" ]; then
    root_ca="$tree/test_pki/root_ca.der"
  else
    echo "[wine] not trusting $tree/test_pki/root_ca.der: $adder is not built" >&2
  fi
fi
if [ -n "$root_ca" ]; then
  [ -f "$root_ca" ] || { echo "[wine] $root_ca does not exist" >&2; exit 1; }
  [ -f "$adder" ] || { echo "[wine] $adder does not exist: build the win64 tree first" >&2; exit 1; }
  echo "[wine] trusting $root_ca"
  to_windows() { local p; p="$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"; printf 'Z:%s' "${p//\//\\}"; }
  "$here/wine_run.sh" "$adder" "$(to_windows "$root_ca")" || { echo "[wine] adding $root_ca failed" >&2; exit 1; }
fi
# Registry writes reach system.reg/user.reg once the server has flushed them.
wineserver -w
