#!/usr/bin/env bash
# Prints the performance figures of the Windows code under Wine: log lines per second, download
# throughput against the local distribution server with the peak working set, and the time of a
# whole silent installation. Each runs its candidates over interleaved rounds and reports medians.
# Last, the size of the shipping i686 exe (stripped) split into sections and resource groups, with
# the window's pictures and faces that are not linked into it yet.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/bootstrap.sh >/dev/null
cmake --preset win64 >/dev/null
cmake --build --preset win64 --target log_benchmark download_benchmark lite_installer exit_code_runner standin_fixtures >/dev/null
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
echo "== the i686 exe, stripped (the local flavour; the release build differs by a few hundred bytes): where its bytes go"
cmake --preset win32 >/dev/null
cmake --build --preset win32 --target lite_installer >/dev/null
python3 tools/exe_size_split.py build/win32/bin/lite_installer.exe --planned resources/images/images.rc
echo "-- the code and data by origin (from the linker's map)"
python3 tools/link_map_split.py build/win32/bin/lite_installer.map --source-root src
