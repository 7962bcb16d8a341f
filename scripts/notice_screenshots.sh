#!/usr/bin/env bash
# Screenshots of every notice kind in English, Russian and Japanese, as they appear under Wine on a
# virtual display (Xvfb, with a compositor so that the shadows blend): build/notices/notice_<kind>_<language>.png.
# Usage: scripts/notice_screenshots.sh [BUILD_DIR]   (default build/win32; the win32 preset builds it)
set -euo pipefail
cd "$(dirname "$0")/.."
build="$(realpath -m "${1:-build/win32}")"
if [ "$build" = "$PWD/build/win32" ]; then
  scripts/bootstrap.sh >/dev/null
  cmake --preset win32 >/dev/null
  cmake --build --preset win32 --target notice_gallery >/dev/null
fi
out="$build/notices"
rm -rf "$out"
mkdir -p "$out"
prefix="$build/wineprefix-x11"
windows_out="Z:$(echo "$out" | tr / '\\')"
xvfb-run -a -s "-screen 0 1280x800x24" bash -c '
  set -e
  xcompmgr -n >/dev/null 2>&1 &
  compositor=$!
  trap "kill $compositor 2>/dev/null || true" EXIT
  scripts/prepare_wine_prefix.sh "$1" win10 >/dev/null
  WINEPREFIX="$1" scripts/wine_run.sh "$2/bin/notice_gallery.exe" "$3"
  WINEPREFIX="$1" wineserver -k 2>/dev/null || true
' _ "$prefix" "$build" "$windows_out"
for picture in "$out"/*.bmp; do
  convert "$picture" "${picture%.bmp}.png"
  rm "$picture"
done
ls "$out"/*.png | wc -l | xargs echo "notices saved in $out:"
