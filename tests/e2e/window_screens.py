#!/usr/bin/env python3
"""A window installation on a virtual display, photographed: the first screen, the progress screen
at setup's stages and the browser's import, and the installer's end. Runs inside an X server (the
caller starts Xvfb, e.g. with xvfb-run); starts a compositor for the drop shadow and prepares the
prefix for the X11 driver.

As a program (the window demo):
  window_screens.py --build DIR --work-dir DIR [--scale S]   (WINEPREFIX names the prefix)
"""
import argparse
import os
import pathlib
import subprocess
import sys

from silent_install import ROOT, prefix_temp_dir, report, run_silent_install, wine_path

STAGE_LABEL = 224
# (file name, the stage label to wait for before the picture; None: the first screen)
SHOTS = (("first_screen", None), ("progress_setup_started", "Downloading... 40%"),
         ("progress_stage_7", "Installing... 79%"), ("progress_import", "Almost done... 92%"))
# Setup as the real one behaves, slowed down so that each stage can be seen.
BEHAVIOUR = ("delay_ms=3000\n"
             "send_message=korvel.lite.set_install_progress 5\n"
             "delay_ms=1500\n"
             "send_message=korvel.lite.set_install_progress 7\n"
             "delay_ms=3000\n"
             "import=400\n"
             "delay_ms=3000\n"
             "send_message=korvel.lite.close_window\n"
             "exit_code=0\n")


def start_display_helpers(prefix):
    """A compositor (the window's shadow is a layered window) and the prefix on the X11 driver."""
    compositor = subprocess.Popen(["xcompmgr", "-n"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    subprocess.run([str(ROOT / "scripts" / "prepare_wine_prefix.sh"), prefix, "win10"], check=True,
                   stdout=subprocess.DEVNULL)
    return compositor


def photographed_install(build, work, scale=None, extra_args=()):
    """Runs the installation with its pictures taken; returns (run, {name: png path})."""
    work = pathlib.Path(work)
    pictures = work / "pictures"
    steps = ["dialog"]
    for name, label in SHOTS:
        if label is None:
            steps += [f"shot:{wine_path(pictures / (name + '.bmp'))}", "click:1"]
        else:
            steps += [f"wait-text:{STAGE_LABEL}={label}", f"shot:{wine_path(pictures / (name + '.bmp'))}"]
    steps += ["gone"]
    args = ["--pttw0", *extra_args] + ([f"--force-device-scale-factor={scale}"] if scale else [])
    # The run empties its own work directory first: the pictures go beside it.
    pictures.mkdir(parents=True, exist_ok=True)
    run = run_silent_install(build, build / "bin" / "standin" / "standin_setup.exe", work / "run",
                             installer_args=args, behaviour=BEHAVIOUR, window_steps=steps)
    shots = {}
    for name, _ in SHOTS:
        bmp = pictures / (name + ".bmp")
        if bmp.exists():
            png = bmp.with_suffix(".png")
            subprocess.run(["convert", str(bmp), str(png)], check=True)
            bmp.unlink()
            shots[name] = png
    return run, shots


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", required=True, help="a Windows build tree (win32 or win64)")
    parser.add_argument("--work-dir", required=True)
    parser.add_argument("--scale", help="the window's scale factor (the display's by default)")
    options = parser.parse_args()
    compositor = start_display_helpers(os.environ["WINEPREFIX"])
    try:
        run, shots = photographed_install(pathlib.Path(options.build), options.work_dir, options.scale)
    finally:
        compositor.terminate()
    print(report(run, prefix_temp_dir(os.environ["WINEPREFIX"]) / "lite_installer.log"))
    print("\nwhat the UI driver did and saw:")
    print("  " + run.driver_output.strip().replace("\n", "\n  "))
    print("\nscreenshots:")
    for name, _ in SHOTS:
        print(f"  {name}: {shots.get(name, '(not taken)')}")
    return 0 if run.exit_code == 0 and len(shots) == len(SHOTS) else 1


if __name__ == "__main__":
    sys.exit(main())
