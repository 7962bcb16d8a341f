#!/usr/bin/env python3
"""A start with a window on a full disk, under Wine on a virtual display (Xvfb, started here): the
installer shows the not-enough-disk-space notice alone, in the language of the distribution
parameters, with its texts from the installer's own string tables, and exits with 403 whichever way
the notice is closed. The free space is the test switch's; the check itself has its own tests.

Usage: disk_space_notice_test.py BUILD_DIR
"""
import os
import subprocess
import sys

from notice_screenshots_test import describe

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
EXIT_NOT_ENOUGH_DISK_SPACE = 403
TITLE_ID, FIRST_BUTTON_ID, CLOSE_ID = 107, 1, 213

# (language, the way the notice is closed, title expected): the title as the string tables have it.
CASES = (
    ("en", FIRST_BUTTON_ID, "Not enough disk space"),
    ("ru", CLOSE_ID, "Недостаточно места на диске"),
)

# Runs inside xvfb-run: a compositor for the shadow, the prefix with its X11 driver, then the driver
# once per case. Each case's driver output is framed so that the test can read it back.
SESSION = r'''
set -e
xcompmgr -n >/dev/null 2>&1 &
compositor=$!
trap "kill $compositor 2>/dev/null || true" EXIT
scripts/prepare_wine_prefix.sh "$PREFIX" win10 >/dev/null
shift
while [ $# -gt 0 ]; do
  echo "== case $1"
  WINEPREFIX="$PREFIX" scripts/wine_run.sh "$BUILD/bin/ui_driver.exe" dialog text:107 "shot:$2" "click:$3" exit \
    -- "$BUILD/bin/lite_installer.exe" --test-free-disk-bytes=1048576 "--distr-info-params=lang=$1" || true
  shift 3
done
WINEPREFIX="$PREFIX" wineserver -k 2>/dev/null || true
'''


def windows_path(path):
    return "Z:" + path.replace("/", "\\")


def main():
    build = os.path.abspath(sys.argv[1])
    out = os.path.join(build, "disk_space_notice")
    os.makedirs(out, exist_ok=True)
    arguments = []
    for language, button, _ in CASES:
        arguments += [language, windows_path(os.path.join(out, "notice_%s.bmp" % language)), str(button)]
    environment = dict(os.environ, PREFIX=os.path.join(build, "wineprefix-x11"), BUILD=build)
    run = subprocess.run(["xvfb-run", "-a", "-s", "-screen 0 1280x800x24", "bash", "-c", SESSION, "_", "_"] +
                         arguments, cwd=ROOT, env=environment, capture_output=True, text=True, timeout=600)
    print(run.stdout)
    outputs = {}
    for block in run.stdout.split("== case ")[1:]:
        language, _, rest = block.partition("\n")
        outputs[language.strip()] = rest
    failures = []
    for language, _, title in CASES:
        lines = outputs.get(language, "")
        for expected in ("text 107: " + title, "exit %d" % EXIT_NOT_ENOUGH_DISK_SPACE):
            if expected not in lines.splitlines():
                failures.append("%s: no line %r" % (language, expected))
        picture = os.path.join(out, "notice_%s.bmp" % language)
        if not os.path.exists(picture):
            failures.append("%s: no screenshot" % language)
            continue
        width, height, colours, dark = describe(picture)
        if not (250 <= width <= 1000 and 120 <= height <= 600) or colours < 16 or not 0.002 <= dark <= 0.5:
            failures.append("%s: the screenshot is no notice: %dx%d, %d colours, dark %.4f" %
                            (language, width, height, colours, dark))
    for failure in failures:
        print("FAIL", failure)
    if run.returncode != 0:
        print(run.stderr)
        failures.append("the session failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
