#!/usr/bin/env python3
"""Download throughput under Wine against the local distribution server, measured side by side:
installer::Downloader::DownloadToFile, a plain WinINet loop with the same 32 KiB buffer and per-block
status query (the floor this design allows), the same loop with 1 MiB, and curl on the host. The
kinds are interleaved (A B C D A B C D ...) over several rounds and reported as medians, with the
ratio of the downloader to the 32 KiB loop (median of the rounds' ratios) and the peak working set of
the downloading process.

Usage: download_benchmark.py WINE_RUN BENCHMARK_EXE WORK_DIR [SIZE_MIB] [ROUNDS]
"""
import os
import re
import statistics
import subprocess
import sys
import time


def main():
    wine_run, exe, work = sys.argv[1], sys.argv[2], os.path.abspath(sys.argv[3])
    size_mib = int(sys.argv[4]) if len(sys.argv) > 4 else 256
    rounds = int(sys.argv[5]) if len(sys.argv) > 5 else 5
    os.makedirs(work, exist_ok=True)
    archive = os.path.join(work, "archive.bin")
    if not os.path.exists(archive) or os.path.getsize(archive) != size_mib << 20:
        with open(archive, "wb") as f:
            for _ in range(size_mib):
                f.write(os.urandom(1 << 20))
    here = os.path.dirname(os.path.abspath(__file__))
    server = subprocess.Popen([sys.executable, os.path.join(here, "..", "tools", "distribution_server", "server.py"),
                               "--port", "0", "--archive", archive, "--time-limit", "1800"],
                              stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    try:
        line = server.stdout.readline()
        port = re.search(r":(\d+)", line).group(1)
        url = f"http://127.0.0.1:{port}/browser/korvel/browser-setup.arc"
        target = subprocess.run([wine_run, "winepath", "-w", os.path.join(work, "target.bin")],
                                stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True).stdout.strip()

        def wine_kind(*args):
            out = subprocess.run([wine_run, exe, *args], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                 text=True).stdout.split()
            seconds, size, peak = float(out[0]), int(out[1]), int(out[2])
            if size != size_mib << 20:
                raise SystemExit(f"{args[0]} downloaded {size} bytes, not {size_mib << 20}")
            return seconds, peak

        def curl():
            start = time.perf_counter()
            subprocess.run(["curl", "-s", "-o", "/dev/null", url], check=True)
            return time.perf_counter() - start, 0

        kinds = [("DownloadToFile (32 KiB)", lambda: wine_kind("downloader", url, target)),
                 ("WinINet loop, 32 KiB", lambda: wine_kind("loop", url, target, "32768")),
                 ("WinINet loop, 1 MiB", lambda: wine_kind("loop", url, target, "1048576")),
                 ("curl on the host", curl)]
        times = {name: [] for name, _ in kinds}
        peaks = {name: [] for name, _ in kinds}
        ratios = []
        for round_number in range(rounds):
            row = []
            for name, run in kinds:
                seconds, peak = run()
                times[name].append(seconds)
                peaks[name].append(peak)
                row.append(f"{size_mib / seconds:.0f}")
            ratios.append(times[kinds[1][0]][-1] / times[kinds[0][0]][-1])
            print(f"round {round_number + 1}: " + ", ".join(f"{n} {r} MB/s" for (n, _), r in zip(kinds, row)))
        print(f"\nmedians of {rounds} rounds, {size_mib} MiB each:")
        for name, _ in kinds:
            peak = f", peak working set {max(peaks[name]) / (1 << 20):.1f} MiB" if max(peaks[name]) else ""
            print(f"  {name:26s} {size_mib / statistics.median(times[name]):7.0f} MiB/s{peak}")
        print(f"  DownloadToFile / 32 KiB loop (median of the rounds' ratios): {statistics.median(ratios):.2f}")
    finally:
        server.terminate()
        server.wait()
    return 0


if __name__ == "__main__":
    sys.exit(main())
