#!/usr/bin/env bash
# Prints the performance figures of the Windows code under Wine: log lines per second, download
# throughput against the local distribution server with the peak working set, and the time of a
# whole silent installation. Each runs its candidates over interleaved rounds and reports medians.
# Then the window's start-up time against a bare window, and its responsiveness during a download.
# Last, the size of the shipping i686 exe (stripped) split into sections and resource groups.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/bootstrap.sh >/dev/null
cmake --preset win64 >/dev/null
cmake --build --preset win64 --target log_benchmark download_benchmark lite_installer exit_code_runner ui_driver paint_floor \
  add_root_cert standin_fixtures >/dev/null
prefix="$PWD/build/win64/wineprefix"
[ -f "$prefix/system.reg" ] || scripts/prepare_wine_prefix.sh "$prefix" win10
echo "== log file"
WINEPREFIX="$prefix" scripts/wine_run.sh build/win64/bin/log_benchmark.exe
echo
echo "== downloads from the local distribution server (${KORVEL_BENCH_MIB:-256} MiB body)"
WINEPREFIX="$prefix" python3 scripts/download_benchmark.py scripts/wine_run.sh build/win64/bin/download_benchmark.exe \
  build/benchmark "${KORVEL_BENCH_MIB:-256}" "${KORVEL_BENCH_ROUNDS:-5}"
echo
echo "== silent installation against the local distribution server (stand-in setup exiting at once)"
WINEPREFIX="$prefix" python3 scripts/silent_install_benchmark.py --build build/win64 --rounds "${KORVEL_BENCH_ROUNDS:-5}"
echo
echo "== the window: start-up against a bare window, and responsiveness during the download (Xvfb)"
x11_prefix="$PWD/build/win64/wineprefix-x11"
xvfb-run -a -s "-screen 0 1280x800x24" bash -c \
  "scripts/prepare_wine_prefix.sh '$x11_prefix' win10 >/dev/null && WINEPREFIX='$x11_prefix' python3 scripts/window_benchmark.py build/win64 ${KORVEL_BENCH_ROUNDS:-5}"
echo
echo "== the i686 exe, stripped (the local flavour; the release build differs by a few hundred bytes): where its bytes go"
cmake --preset win32 >/dev/null
cmake --build --preset win32 --target lite_installer >/dev/null
python3 tools/exe_size_split.py build/win32/bin/lite_installer.exe
echo "-- the code and data by origin (from the linker's map; what is compiled at the link, by each function's source)"
python3 tools/link_map_split.py build/win32/bin/lite_installer.map --source-root src \
  --debug build/win32/bin/lite_installer.exe.debug --nm i686-w64-mingw32-nm
