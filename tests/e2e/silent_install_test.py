#!/usr/bin/env python3
"""End-to-end: the real lite_installer.exe installs silently under Wine against the local
distribution server, with the signed stand-in setup (or one of its faulty variants) as the
browser's setup archive. Checks the exit code, the statistics events and the summary, the command
line setup received, the registry values and the log.

Usage: silent_install_test.py --build BUILD_DIR --work-dir DIR   (WINEPREFIX names the prefix)
"""
import sys

from checks import check, run_cases
from silent_install import run_silent_install

KEPT_ON_SUCCESS = ("AbtConfigResourceFile", "VariationsResourceFile")
REMOVED_ON_SUCCESS = ("InstallerData", "ClidsFile", "KorvelWebsiteIconFile", "DistribInfoParams")
CLEAN_EVENTS = ["installer_started", "download/started", "download_attempt", "download/finished",
                "setup/setup_exe_launched", "setup/setup_exe_exited"]


def clean_installation(build, work):
    run = run_silent_install(build, build / "bin" / "standin" / "standin_setup.exe", work / "clean",
                             installer_args=["--do-not-launch-browser"])
    check(run.exit_code == 0, f"clean: exit code {run.exit_code}, expected the stand-in's 0")
    names = run.event_names()
    check(names[:len(CLEAN_EVENTS)] == CLEAN_EVENTS, f"clean: events {names}")
    summary = run.summary()
    check(summary is not None and summary.get("result") == "success", f"clean: summary {summary}")
    check(run.received is not None and "--source=lite" in run.received, f"clean: setup received {run.received!r}")
    for switch in ("--brand-name=", "--installerdata=", "--clids-file=", "--variations-update-path=",
                   "--abt-update-path=", "--verbose-logging", "--do-not-launch-browser"):
        check(run.received is not None and switch in run.received, f"clean: {switch} missing from setup's command line")
    check(len(run.markers) == 1, f"clean: the stand-in ran {len(run.markers)} times")
    checked = [r for r in run.requests if "collector_problems" in r]
    check(len(checked) >= len(CLEAN_EVENTS) + 1, f"clean: only {len(checked)} statistics and summary requests checked")
    for r in checked:
        check(r["collector_problems"] == [], f"clean: a collector rejects {r['path']}: {r['collector_problems']}")
    check(run.logged("Verification succeeded: "), "clean: no \"Verification succeeded: \" line")
    # Written before setup ran; a success removes all but the two seed paths, which the browser reads later.
    for name in KEPT_ON_SUCCESS:
        check(bool(run.registry.get(name)), f"clean: registry value {name} missing after the run: {run.registry}")
    for name in REMOVED_ON_SUCCESS:
        check(name not in run.registry, f"clean: registry value {name} left after a success")
    return run


def download_failure(build, work):
    run = run_silent_install(build, build / "bin" / "standin" / "standin_setup.exe", work / "download_failure",
                             installer_args=["--test-retry-delay-ms=10"],
                             server_options=["--fault", "status:/browser:503"])
    check(run.exit_code == 401, f"download failure: exit code {run.exit_code}")
    check(run.logged("Max download attempts failed"), "download failure: no \"Max download attempts failed\"")
    attempts = [e for e in run.events() if e["action"] == "download_attempt"]
    check([e.get("attempt_number") for e in attempts] == [str(n) for n in range(1, 7)],
          f"download failure: attempts {[e.get('attempt_number') for e in attempts]}")
    summary = run.summary()
    check(summary is not None and summary.get("result") == "failed", f"download failure: summary {summary}")
    check(not run.markers, "download failure: setup ran")
    # A failure cleans nothing up.
    for name in KEPT_ON_SUCCESS + ("InstallerData", "ClidsFile", "KorvelWebsiteIconFile"):
        check(name in run.registry, f"download failure: registry value {name} missing: {run.registry}")


def tampered_archive(build, work):
    run = run_silent_install(build, build / "bin" / "standin" / "standin_setup_tampered.exe", work / "tampered")
    check(run.exit_code == 402, f"tampered: exit code {run.exit_code}")
    check(run.logged("Module verification failed: "), "tampered: no \"Module verification failed: \" line")
    check(not run.markers, "tampered: the stand-in ran")
    check(run.received is None, "tampered: setup received a command line")


def main():
    return run_cases("silent installation end to end", (clean_installation, download_failure, tampered_archive))


if __name__ == "__main__":
    sys.exit(main())
