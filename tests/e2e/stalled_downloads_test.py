#!/usr/bin/env python3
"""End-to-end: silent installations whose background downloads meet a server that sends its
headers and then nothing, first the variations seed's, then the configuration bundle's. The run
still ends with setup's exit code and a successful summary, and its end waits for the stalled
download no longer than the downloader's stall limit (Downloader::kStallTimeoutMs, read from the
source); the download's failure is logged where the installer logs it.

Usage: stalled_downloads_test.py --build BUILD_DIR --work-dir DIR   (WINEPREFIX names the prefix)
"""
import re
import sys

from checks import check, run_cases
from silent_install import ROOT, run_silent_install

DOWNLOADER_HEADER = ROOT / "src" / "installer" / "util" / "downloader_win.h"
# A silent run's own time under Wine (start, download, setup, summary) with room for a busy machine.
RUN_ALLOWANCE_SECONDS = 45


def stall_limit_seconds():
    match = re.search(r"kStallTimeoutMs = (\d+);", DOWNLOADER_HEADER.read_text())
    return int(match.group(1)) / 1000


def faulted(run, path, fault):
    return [r for r in run.requests if r["path"] == path and r.get("fault") == fault]


def check_run_ends_in_bound(name, run, switch):
    check(run.exit_code == 0, f"{name}: exit code {run.exit_code}, expected the stand-in's 0")
    summary = run.summary()
    check(summary is not None and summary.get("result") == "success", f"{name}: summary {summary}")
    check(run.received is not None and switch in run.received, f"{name}: {switch} missing from setup's command line")
    bound = stall_limit_seconds() + RUN_ALLOWANCE_SECONDS
    check(run.seconds < bound, f"{name}: the run took {run.seconds:.1f} s, bound {bound:.0f} s")
    print(f"{name}: the run took {run.seconds:.1f} s (bound {bound:.0f} s)")


def stalled_seed(build, work):
    fault = "stall:/content/"
    run = run_silent_install(build, build / "bin" / "standin" / "standin_setup.exe", work / "seed",
                             installer_args=["--do-not-launch-browser"], server_options=["--fault", fault])
    check_run_ends_in_bound("stalled seed", run, "--variations-update-path=")
    check(len(faulted(run, "/content/get/experiments/browser.proto", fault)) == 1,
          "stalled seed: the seed was not asked for once under the fault")
    check(run.logged("Failed to download variations seed: internet_"),
          "stalled seed: no \"Failed to download variations seed: internet_...\" line")


def stalled_bundle(build, work):
    fault = "stall:/configs/"
    debug_log = build / "bin" / "debug.log"
    debug_start = debug_log.stat().st_size if debug_log.exists() else 0
    run = run_silent_install(build, build / "bin" / "standin" / "standin_setup.exe", work / "bundle",
                             installer_args=["--do-not-launch-browser", "--distr-info-params=scup=1"],
                             server_options=["--fault", fault])
    check_run_ends_in_bound("stalled bundle", run, "--server-config-bundle-path=")
    check(len(faulted(run, "/configs/all_zip", fault)) == 1,
          "stalled bundle: the bundle was not asked for once under the fault")
    # The seeds come first and are whole.
    for path in ("/content/get/experiments/browser.proto", "/ab/get"):
        check([r.get("status") for r in run.requests if r["path"] == path] == [200],
              f"stalled bundle: {path} not fetched once")
    # A bundle's failure goes to the diagnostic log beside the program, not to the installer's log.
    with open(debug_log, "rb") as source:
        source.seek(debug_start)
        added = source.read().decode("utf-8", "replace")
    check("Failed to download server config bundle: internet_" in added,
          f"stalled bundle: the diagnostic log gained {added!r}")


def main():
    return run_cases("stalled background downloads end to end", (stalled_seed, stalled_bundle))


if __name__ == "__main__":
    sys.exit(main())
