#!/usr/bin/env python3
"""Every notice kind in English, Russian and Japanese shown under Wine on a virtual display and
captured (scripts/notice_screenshots.sh): each picture exists, has a notice's size with its shadow,
and is no blank or single-colour rectangle.

Usage: notice_screenshots_test.py BUILD_DIR
"""
import os
import subprocess
import sys

KINDS = (0, 1, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14)
LANGUAGES = ("en", "ru", "ja")


def describe(path):
    """(width, height, distinct colours, fraction of dark pixels) of a picture, by ImageMagick."""
    size = subprocess.run(["identify", "-format", "%w %h %k", path], check=True, capture_output=True,
                          text=True).stdout.split()
    dark = subprocess.run(["convert", path, "-colorspace", "Gray", "-threshold", "50%", "-negate", "-format",
                           "%[fx:mean]", "info:"], check=True, capture_output=True, text=True).stdout
    return int(size[0]), int(size[1]), int(size[2]), float(dark)


def main():
    build = sys.argv[1]
    root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    subprocess.run([os.path.join(root, "scripts", "notice_screenshots.sh"), build], check=True, cwd=root)
    failures = []
    for language in LANGUAGES:
        for kind in KINDS:
            path = os.path.join(root, build, "notices", "notice_%d_%s.png" % (kind, language))
            if not os.path.exists(path):
                failures.append("missing: " + path)
                continue
            width, height, colours, dark = describe(path)
            # A notice is at least a title and a button wide and high, plus 8 pixels of shadow a side.
            if not (250 <= width <= 1000 and 120 <= height <= 600):
                failures.append("%s: size %dx%d" % (path, width, height))
            # Text, buttons and shadow give many colours; a blank or black capture has few.
            if colours < 16:
                failures.append("%s: only %d colours" % (path, colours))
            # Dark pixels: the text and the dark button, but far from all of it.
            if not 0.002 <= dark <= 0.5:
                failures.append("%s: dark fraction %.4f" % (path, dark))
    for failure in failures:
        print("FAIL", failure)
    print("%d notices checked" % (len(KINDS) * len(LANGUAGES)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
