#!/usr/bin/env python3
"""Times whole silent installations under Wine against the local distribution server, with the
stand-in setup exiting at once: the installer process's life as Windows sees it (from its creation to
its end, which leaves out the start of Wine itself), split into start-up (process creation until the
server reads the "installer_started" event), download (the installer's own log: from "Try to
download module:" to "Module downloaded: ") and the rest. Prints each round and the medians.

Usage: silent_install_benchmark.py --build BUILD_DIR [--rounds N]   (WINEPREFIX names the prefix)
"""
import argparse
import datetime
import pathlib
import statistics
import sys
import tempfile

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1] / "tests" / "e2e"))
from silent_install import LOG_LINE, run_silent_install  # noqa: E402


def log_time(line):
    """Seconds since the epoch of a log line (local time, millisecond resolution)."""
    return datetime.datetime.strptime(line[:23], "%Y-%m-%d %H:%M:%S.%f").timestamp()


def measure(build, work_dir):
    run = run_silent_install(build, build / "bin" / "standin" / "standin_setup.exe", work_dir,
                             installer_args=["--do-not-launch-browser"])
    if run.exit_code != 0:
        raise SystemExit(f"the installation failed with {run.exit_code}")
    started = next(r for r in run.requests if (r.get("vars") or {}).get("action") == "installer_started")
    startup = datetime.datetime.strptime(started["time"], "%Y-%m-%dT%H:%M:%S.%fZ").replace(
        tzinfo=datetime.timezone.utc).timestamp() - run.started_at
    times = {}
    for line in run.log_lines:
        match = LOG_LINE.match(line)
        if not match:
            continue
        for key, prefix in (("from", "Try to download module:"), ("to", "Module downloaded: ")):
            if match.group(2).startswith(prefix) and key not in times:
                times[key] = log_time(line)
    download = times["to"] - times["from"]
    total = run.run_time
    return total, startup, download, total - startup - download


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", required=True)
    parser.add_argument("--rounds", type=int, default=5)
    options = parser.parse_args()
    build = pathlib.Path(options.build)
    rows = []
    with tempfile.TemporaryDirectory(prefix="korvel_bench_") as work:
        measure(build, pathlib.Path(work) / "warm-up")
        for n in range(options.rounds):
            rows.append(measure(build, pathlib.Path(work) / f"round{n}"))
            total, startup, download, rest = rows[-1]
            print(f"round {n + 1}: total {total:.2f} s, start-up {startup:.2f} s, download {download:.2f} s, "
                  f"rest {rest:.2f} s")
    medians = [statistics.median(column) for column in zip(*rows)]
    print(f"silent installation, median of {options.rounds}: total {medians[0]:.2f} s, start-up {medians[1]:.2f} s, "
          f"download {medians[2]:.2f} s, everything but the download {medians[0] - medians[2]:.2f} s "
          f"(goal: under 1 s)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
