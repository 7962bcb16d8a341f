#!/usr/bin/env python3
"""End-to-end: a DLL planted beside the installer is never loaded. A copy of lite_installer.exe sits in
a folder, as a user's downloads folder would hold it, beside a DLL under the name of every system DLL
that it or the system DLLs it uses may load (planted_dll_win.cc: loaded, it leaves a marker file and
refuses the load). From there the copy installs silently against the local distribution server, and
crashes on purpose in a second run; both must go as from a clean folder, and no marker may appear.

Usage: planted_dll_test.py --build BUILD_DIR --work-dir DIR --planted-dll PLANTED.dll
       (WINEPREFIX names the prefix)
"""
import argparse
import os
import pathlib
import re
import shutil
import subprocess
import sys

from checks import check, failures
from crash_report import ACCESS_VIOLATION, run_crash
from silent_install import WINE_RUN, run_silent_install

# Loaded by the system before the program's imports are searched, on every Windows from XP to 11:
# a planted copy is never taken there. (Wine would take some of them; that says nothing about Windows.)
NEVER_SEARCHED = {"ntdll.dll", "kernel32.dll", "kernelbase.dll", "advapi32.dll", "msvcrt.dll", "sechost.dll"}

# Besides the DLLs the installer names itself (read from the program), the system DLLs it uses load
# these on some Windows version from XP to 11, and none of them is a known DLL on every version.
LOADED_BY_SYSTEM_DLLS = [
    # user32, gdi32, comctl32 and GDI+: themes, composition, text, images, input.
    "uxtheme.dll", "dwmapi.dll", "usp10.dll", "lpk.dll", "msimg32.dll", "windowscodecs.dll", "imm32.dll",
    "msctf.dll", "oleacc.dll", "textshaping.dll", "winmm.dll",
    # advapi32, crypt32, wintrust: cryptography, security descriptors, profiles.
    "cryptbase.dll", "cryptsp.dll", "rsaenh.dll", "msasn1.dll", "ntmarta.dll", "profapi.dll", "userenv.dll",
    "sspicli.dll", "secur32.dll", "wldp.dll",
    # shell32, ole32: the shell and COM.
    "shlwapi.dll", "propsys.dll", "clbcatq.dll", "urlmon.dll", "iertutil.dll",
    # wininet, winhttp: name resolution and sockets.
    "webio.dll", "dnsapi.dll", "iphlpapi.dll", "mswsock.dll", "winnsi.dll", "ws2_32.dll", "netapi32.dll", "mpr.dll",
    # dbghelp, and version resources.
    "dbgcore.dll", "version.dll",
]

DLL_NAME = re.compile(rb"[A-Za-z0-9_\-]{2,}\.dll(?![A-Za-z0-9_])", re.IGNORECASE)
WIDE_DLL_NAME = re.compile(rb"(?:[A-Za-z0-9_\-]\x00){2,}\.\x00[dD]\x00[lL]\x00[lL]\x00")


def named_in_program(program):
    """Every DLL name the program holds: its imports, its delay-loaded DLLs and the names it loads."""
    data = program.read_bytes()
    names = {m.group(0).decode("ascii") for m in DLL_NAME.finditer(data)}
    names |= {m.group(0).decode("utf-16-le") for m in WIDE_DLL_NAME.finditer(data)}
    return {name.lower() for name in names}


def planted_folder(build, work, planted_dll):
    """A build-like tree whose bin/ holds a copy of the installer among the planted DLLs; the
    harness's runner and the stand-in setup come along unchanged."""
    root = work / "downloads"
    shutil.rmtree(root, ignore_errors=True)
    folder = root / "bin"
    folder.mkdir(parents=True)
    for program in ("lite_installer.exe", "exit_code_runner.exe"):
        shutil.copy2(build / "bin" / program, folder / program)
    (folder / "standin").symlink_to((build / "bin" / "standin").resolve(), target_is_directory=True)
    names = (named_in_program(build / "bin" / "lite_installer.exe") | set(LOADED_BY_SYSTEM_DLLS)) - NEVER_SEARCHED
    for name in sorted(names):
        shutil.copy2(planted_dll, folder / name)
    # Wine takes its own DLL instead of any file of the same name unless told to prefer the file
    # (its own DLLs in the system directory are placeholders that still stand for them).
    os.environ["WINEDLLOVERRIDES"] = "mscoree,mshtml=;" + ",".join(name[:-4] for name in sorted(names)) + "=n,b"
    return root, sorted(names)


def markers(folder):
    return sorted(p.name[: -len(".loaded")] for p in folder.glob("*.loaded"))


def rundll32_for(dll):
    """The system's rundll32 of the DLL's architecture: the 32-bit one lives in syswow64."""
    data = pathlib.Path(dll).read_bytes()
    pe = int.from_bytes(data[0x3C:0x40], "little")
    machine = int.from_bytes(data[pe + 4:pe + 6], "little")
    return r"C:\windows\syswow64\rundll32.exe" if machine == 0x14C else "rundll32.exe"


def planted_dll_is_noticed(_build, work, planted_dll):
    """The marker works: a program that does load the planted DLL leaves one."""
    folder = work / "control"
    shutil.rmtree(folder, ignore_errors=True)
    folder.mkdir(parents=True)
    shutil.copy2(planted_dll, folder / "planted_probe.dll")
    subprocess.run([str(WINE_RUN), rundll32_for(planted_dll), str(folder / "planted_probe.dll") + ",Probe"],
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=120)
    check(markers(folder) == ["planted_probe.dll"], f"control: a loaded planted DLL left {markers(folder)}")


def started_and_logged(name, run):
    """The copy got past the secure start, the window system (GDI+ included) and its first steps."""
    for line in ("-------------------------------------- Start install.", "Runned in secure environment.",
                 "Lite installer mode."):
        check(run.logged(line), f"{name}: the log lacks {line!r}")
    check(not run.logged("GdiplusStartup failed"), f"{name}: GDI+ did not start")


def installs(build, work, planted_dll):
    root, names = planted_folder(build, work / "install", planted_dll)
    print(f"planted: {', '.join(names)}")
    run = run_silent_install(root, build / "bin" / "standin" / "standin_setup.exe", work / "install" / "run")
    check(run.exit_code == 0, f"install: exit code {run.exit_code}")
    started_and_logged("install", run)
    check(run.logged("Installer exit with code: 0"), "install: the log lacks the exit line")
    check("setup/setup_exe_exited" in run.event_names(), f"install: events {run.event_names()}")
    check(markers(root / "bin") == [], f"install: planted DLLs loaded: {markers(root / 'bin')}")


def crashes(build, work, planted_dll):
    root, _ = planted_folder(build, work / "crash", planted_dll)
    run = run_crash(root, work / "crash" / "run")
    check(run.exit_code is not None and run.exit_code & 0xFFFFFFFF == ACCESS_VIOLATION,
          f"crash: exit code {run.exit_code}, expected the access violation")
    started_and_logged("crash", run)
    check(len(run.uploads) == 1 and run.uploads[0]["valid"], f"crash: uploads {run.uploads}")
    check(not run.dumps, f"crash: dumps left behind: {run.dumps}")
    check(markers(root / "bin") == [], f"crash: planted DLLs loaded: {markers(root / 'bin')}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("--work-dir", required=True)
    parser.add_argument("--planted-dll", required=True)
    options = parser.parse_args()
    build, work, planted_dll = pathlib.Path(options.build), pathlib.Path(options.work_dir), options.planted_dll
    if "WINEPREFIX" not in os.environ:
        raise SystemExit("WINEPREFIX must name the prepared prefix")
    for case in (planted_dll_is_noticed, installs, crashes):
        print(f"-- {case.__name__}")
        case(build, work, planted_dll)
    print("planted DLLs end to end:", "FAILED" if failures else "ok")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
