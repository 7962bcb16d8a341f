#!/usr/bin/env python3
"""End-to-end: `--brand-name=auto` picks the brand package from the user's region and interface
language. Wine takes both from LC_ALL when a Windows program is started from Linux (children started
inside a running program share its locale), so each case starts lite_installer.exe from here.

Usage: brand_autodetect_test.py WINE_RUN INSTALLER_EXE   (WINEPREFIX names the prepared prefix)
"""
import os
import re
import subprocess
import sys
import tempfile

from silent_install import log_lines_since

CASES = [
    ("uk_UA.UTF-8", ["User region: UA", "User locale: uk", "Detected brand-name: ua_uk",
                     "Fetching autodetected UA_UK package"], "ua_uk"),
    ("tr_TR.UTF-8", ["User region: TR", "User locale: tr", "Detected brand-name: tb",
                     "Fetching autodetected TB package"], "tb"),
    ("en_DE.UTF-8", ["User region: DE", "User locale: en", "Didn't found brand-name. Use default: korvel",
                     "Fetching autodetected KORVEL package"], "korvel"),
]

LINE = re.compile(r"^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} \d+:\d+ (INFO|ERROR|WARNING): (.*) \(([^()]+):\d+\)$")


def log_path(prefix):
    users = os.path.join(prefix, "drive_c", "users")
    for user in os.listdir(users):
        candidate = os.path.join(users, user, "Temp")
        if os.path.isdir(candidate):
            return os.path.join(candidate, "lite_installer.log")
    raise SystemExit(f"no Temp directory under {users}")


def run_case(wine_run, installer, log, locale):
    start = os.path.getsize(log) if os.path.exists(log) else 0
    env = dict(os.environ, LC_ALL=locale)
    result = subprocess.run([wine_run, installer, "--silent", "--test-retry-delay-ms=0", "--brand-name=auto"], env=env,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=120)
    lines = []
    for raw in log_lines_since(log, start):
        m = LINE.match(raw)
        if m and (m.group(3).endswith("AutodetectBrandName") or
                  (m.group(3).endswith("GetInfoFromResources") and m.group(2).startswith("Fetching"))):
            lines.append(m.group(2))
        if m and m.group(3).endswith("LogBrandInfo") and m.group(2).startswith("Brand name: "):
            lines.append(m.group(2))
    return result.returncode, lines


def main():
    wine_run, installer = sys.argv[1], sys.argv[2]
    log = log_path(os.environ["WINEPREFIX"])
    failures = 0
    for locale, expected, brand_name in CASES:
        code, lines = run_case(wine_run, installer, log, locale)
        want = expected + [f"Brand name: {brand_name}"]
        # The brand name is logged after each package and after the defaults; the last one counts.
        got = [l for l in lines if not l.startswith("Brand name: ")] + [l for l in lines if l.startswith("Brand name: ")][-1:]
        status = "ok" if got == want and code == 401 % 256 else "FAIL"
        print(f"{status} LC_ALL={locale}: exit {code}, {got}")
        if status != "ok":
            print(f"     expected exit {401 % 256}, {want}")
            failures += 1
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
