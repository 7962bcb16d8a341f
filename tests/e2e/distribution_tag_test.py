#!/usr/bin/env python3
"""End-to-end: a signed installer stamped with a distribution tag reads it at start-up. The run
writes the parameters for setup ("distrib_info" in the temporary directory and the registry value
"DistribInfoParams"), and the tag's "lang" replaces the interface language; a `distr-info-params`
switch wins over the stamped tag.

Usage: distribution_tag_test.py --wine-run WINE_RUN --stamp-tag STAMP_TAG --signed SIGNED.exe
                                --work-dir DIR        (WINEPREFIX names the prepared prefix)
"""
import argparse
import json
import os
import re
import shutil
import subprocess
import sys

from checks import check, failures
from silent_install import log_lines_since

LINE = re.compile(r"^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} \d+:\d+ (INFO|ERROR|WARNING): (.*) \(([^()]+):\d+\)$")


def temp_dir(prefix):
    users = os.path.join(prefix, "drive_c", "users")
    for user in sorted(os.listdir(users)):
        candidate = os.path.join(users, user, "Temp")
        if os.path.isdir(candidate):
            return candidate
    sys.exit(f"no Temp directory under {users}")


def run_installer(wine_run, exe, temp, *switches):
    """Runs the installer silently and returns (exit code, [(function, message)] of its log)."""
    log = os.path.join(temp, "lite_installer.log")
    start = os.path.getsize(log) if os.path.exists(log) else 0
    result = subprocess.run([wine_run, exe, "--silent", "--test-retry-delay-ms=0", *switches], stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL, timeout=120)
    lines = log_lines_since(log, start)
    return result.returncode, [(m.group(3), m.group(2)) for m in map(LINE.match, lines) if m]


def registry_value(wine_run, name):
    result = subprocess.run([wine_run, "reg", "query", r"HKCU\Software\Korvel\KorvelBrowser", "/v", name],
                            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True, errors="replace")
    for line in result.stdout.splitlines():
        parts = line.strip().split(None, 2)
        if len(parts) >= 2 and parts[0] == name and parts[1] == "REG_SZ":
            return parts[2] if len(parts) == 3 else ""
    return None


def last_language(log):
    languages = [text for function, text in log
                 if function.endswith("LogBrandInfo") and text.startswith("Default language: ")]
    return languages[-1] if languages else None


def main():
    parser = argparse.ArgumentParser()
    for name in ("--wine-run", "--stamp-tag", "--signed", "--work-dir"):
        parser.add_argument(name, required=True)
    a = parser.parse_args()
    if not os.access(a.stamp_tag, os.X_OK):
        sys.exit(f"{a.stamp_tag} is missing: build the host tree first (cmake --build --preset host)")
    shutil.rmtree(a.work_dir, ignore_errors=True)
    os.makedirs(a.work_dir)
    tagged = os.path.join(a.work_dir, "lite_installer.exe")
    tag = "lang=uk&testids=100/2,200&banerid=777"
    stamped = subprocess.run([a.stamp_tag, "--in", a.signed, "--out", tagged, "--tag", tag],
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    if stamped.returncode != 0:
        sys.exit(f"stamp_tag failed: {stamped.stderr}")

    temp = temp_dir(os.environ["WINEPREFIX"])
    info_file = os.path.join(temp, "distrib_info")

    # The stamped tag.
    code, log = run_installer(a.wine_run, tagged, temp)
    check(code == 401 % 256, f"exit code {code}")
    check(("installer::StoreValueInRegistry",
           r"Stored HKEY_CURRENT_USER\Software\Korvel\KorvelBrowser\DistribInfoParams = " + tag) in log,
          "no 'Stored ... DistribInfoParams' line")
    check(registry_value(a.wine_run, "DistribInfoParams") == tag,
          f"registry value DistribInfoParams is {registry_value(a.wine_run, 'DistribInfoParams')!r}")
    with open(info_file, encoding="utf-8") as f:
        written = json.load(f)
    check(written == {"banerid": "777", "lang": "uk", "testids": "100/2,200"}, f"distrib_info holds {written}")
    check(last_language(log) == "Default language: uk", f"last language line: {last_language(log)}")
    check(not any(text.startswith("Failed to find certificate table") or text.startswith("Invalid ASN1")
                  for _, text in log), "the stamped file's certificate table was not read cleanly")

    # The switch wins: the file's tag is not read at all.
    code, log = run_installer(a.wine_run, tagged, temp, "--distr-info-params=lang=tr&first=1")
    with open(info_file, encoding="utf-8") as f:
        written = json.load(f)
    check(written == {"first": "1", "lang": "tr"}, f"with the switch, distrib_info holds {written}")
    check(last_language(log) == "Default language: tr", f"with the switch, last language line: {last_language(log)}")
    check(registry_value(a.wine_run, "DistribInfoParams") == "lang=tr&first=1", "registry value after the switch")

    print("distribution tag end to end:", "FAILED" if failures else "ok")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
