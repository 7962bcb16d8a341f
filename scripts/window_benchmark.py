#!/usr/bin/env python3
"""The window's two time figures under Wine on a virtual display (run under xvfb-run; WINEPREFIX
names a prefix prepared for it), each measured by the UI driver from outside:

- start-up: process start to the end of the first screen's first paint, for lite_installer.exe
  and for the floor, a bare window painting one bitmap (paint_floor.exe); interleaved rounds,
  medians and their ratio (goal: at most 1.5); and, for the installer, the time its dialog was
  created (still hidden): what the start-up sequence before the window takes;
- responsiveness: while the setup archive downloads (the local distribution server sends it slowly),
  the window answers the driver's probe messages; the median, 99th percentile and largest delay of
  each round (goal: 99th percentile at most 50 ms).

Usage: window_benchmark.py BUILD_DIR [ROUNDS]
"""
import pathlib
import re
import statistics
import subprocess
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1] / "tests" / "e2e"))
from silent_install import Server, WINE_RUN, local_port  # noqa: E402


def driver(build, steps, program, *args):
    result = subprocess.run([str(WINE_RUN), str(build / "bin" / "ui_driver.exe"), "--timeout-ms=60000", *steps, "--",
                             str(program), *args], capture_output=True, text=True, errors="replace", timeout=300)
    return result.stdout


def ms_after_start(output, what="painted"):
    match = re.search(what + r" ([\d.]+) ms after the start", output)
    if not match:
        raise SystemExit(f"no {what} time in:\n" + output)
    return float(match.group(1))


def main():
    build = pathlib.Path(sys.argv[1]).resolve()
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    work = build / "window_benchmark"
    work.mkdir(exist_ok=True)
    compositor = subprocess.Popen(["xcompmgr", "-n"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    installer = build / "bin" / "lite_installer.exe"
    try:
        # One start each first, not counted: the prefix's first process start loads what later ones share.
        driver(build, ["window:KorvelPaintFloor", "painted", "close", "exit"], build / "bin" / "paint_floor.exe")
        floor, window, created = [], [], []
        server = Server(work, build / "bin" / "standin" / "standin_setup.exe", port=local_port(build))
        try:
            driver(build, ["dialog", "painted", "click:213", "exit"], installer)
            for _ in range(rounds):
                floor.append(ms_after_start(driver(build, ["window:KorvelPaintFloor", "painted", "close", "exit"],
                                               build / "bin" / "paint_floor.exe")))
                output = driver(build, ["created:#32770", "dialog", "painted", "click:213", "exit"], installer)
                created.append(ms_after_start(output, "created"))
                window.append(ms_after_start(output))
        finally:
            server.close()
        print(f"start-up to the end of the first paint, medians of {rounds} interleaved rounds:")
        print(f"  floor (a bare window painting one bitmap)  {statistics.median(floor):8.1f} ms")
        print(f"  lite_installer.exe, first screen          {statistics.median(window):8.1f} ms")
        print(f"  ratio                                     {statistics.median(window) / statistics.median(floor):8.2f}"
              "  (goal: at most 1.5)")
        print(f"  of which before its dialog exists         {statistics.median(created):8.1f} ms"
              f"  ({statistics.median(created) / statistics.median(floor):.2f} x the floor)")

        print("responsiveness while the archive downloads (200 probes 20 ms apart per round):")
        server = Server(work, build / "bin" / "standin" / "standin_setup.exe",
                        ["--fault", "slow:/browser/korvel/:100000"], local_port(build))
        try:
            p99s = []
            for n in range(min(rounds, 3)):
                output = driver(build, ["dialog", "click:1", "wait-visible:215", "probe:200", "click:213", "dialog",
                                        "click:212", "exit"], installer)
                match = re.search(r"probe ms: median ([\d.]+), p99 ([\d.]+), max ([\d.]+)", output)
                if not match:
                    raise SystemExit("no probe figures in:\n" + output)
                p99s.append(float(match.group(2)))
                print(f"  round {n + 1}: median {match.group(1)} ms, p99 {match.group(2)} ms, max {match.group(3)} ms")
            print(f"  median of the rounds' p99: {statistics.median(p99s):.1f} ms  (goal: at most 50)")
        finally:
            server.close()
    finally:
        compositor.terminate()
    return 0


if __name__ == "__main__":
    sys.exit(main())
