#!/usr/bin/env python3
"""The window as a person sees it, at 100 %, 125 % and 150 %: a whole installation on a virtual
display (run this under xvfb-run), photographed on the first screen and on the progress screen,
and each picture compared with the committed reference within a tolerance. A picture that differs
is kept beside the reference's name in the work directory, with a difference image.

Usage: window_screenshots_test.py --build BUILD_DIR --work-dir DIR [--update]
  --update   writes the pictures taken as the new references
"""
import argparse
import os
import pathlib
import shutil
import subprocess
import sys

from window_screens import photographed_install, start_display_helpers

REFERENCES = pathlib.Path(__file__).resolve().parent / "references"
SCALES = (("100", "1"), ("125", "1.25"), ("150", "1.5"))
COMPARED = ("first_screen", "progress_stage_7")
# Root mean square difference, 0..1. Anti-aliasing and the compositor's shadow differ by far less
# than a moved control, a missing picture or text in another face.
TOLERANCE = 0.02


def difference(picture, reference, diff_path):
    """The normalised RMSE between two pictures, or None when their sizes differ."""
    sizes = [subprocess.run(["identify", "-format", "%wx%h", str(p)], check=True, capture_output=True,
                            text=True).stdout for p in (picture, reference)]
    if sizes[0] != sizes[1]:
        return None
    result = subprocess.run(["compare", "-metric", "RMSE", str(picture), str(reference), str(diff_path)],
                            capture_output=True, text=True)
    return float(result.stderr.split("(")[1].split(")")[0])


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("--work-dir", required=True)
    parser.add_argument("--update", action="store_true")
    options = parser.parse_args()
    build, work = pathlib.Path(options.build), pathlib.Path(options.work_dir)
    failures = []
    compositor = start_display_helpers(os.environ["WINEPREFIX"])
    try:
        for percent, scale in SCALES:
            run, shots = photographed_install(build, work / percent, scale)
            if run.exit_code != 0:
                failures.append(f"{percent} %: exit code {run.exit_code}\n{run.driver_output}")
            for name in COMPARED:
                reference = REFERENCES / f"window_{name}_{percent}.png"
                if name not in shots:
                    failures.append(f"{percent} %: no picture of {name}")
                    continue
                if options.update:
                    REFERENCES.mkdir(exist_ok=True)
                    subprocess.run(["convert", str(shots[name]), "-strip", str(reference)], check=True)
                    print(f"updated {reference}")
                    continue
                if not reference.exists():
                    failures.append(f"no reference {reference}")
                    continue
                rmse = difference(shots[name], reference, work / f"diff_{name}_{percent}.png")
                print(f"{percent} % {name}: difference {rmse}")
                if rmse is None or rmse > TOLERANCE:
                    kept = work / f"window_{name}_{percent}.png"
                    shutil.copy(shots[name], kept)
                    failures.append(f"{percent} % {name}: differs from {reference} "
                                    f"({'other size' if rmse is None else rmse}); taken: {kept}")
    finally:
        compositor.terminate()
    for failure in failures:
        print("FAIL", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
