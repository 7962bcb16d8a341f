#!/usr/bin/env python3
"""End-to-end: the release flavour, the file a distributor ships, under 32-bit Wine, in what it can
do without its servers (its endpoints are HTTPS hosts under a domain that never resolves here, and
it has none of the test builds' switches):

- a signed copy stamped with a campaign's tag, in a downloads folder among DLLs planted under system
  DLLs' names, started silently: it reads the tag, takes none of the DLLs, tries every address of
  the setup archive with the release pauses between attempts, and ends with 401, naming the error
  its downloads met (12007, the name not resolved);
- the default-browser helper role, which Wine answers with 701;
- the elevated copy's refusals when started without a parent installer that released it.

The processor check cannot refuse on this machine (it has SSE3) and the free-space check needs a
full disk; both are tested through their seams in the local flavour.

Usage: release_flavour_test.py --build RELEASE_BUILD_DIR --tools TEST_TREE_BIN --stamp-tag STAMP_TAG
                               --planted-dll PLANTED.dll --work-dir DIR   (WINEPREFIX names the prefix)
"""
import argparse
import os
import pathlib
import shutil
import subprocess
import sys

from checks import check, failures
from planted_dll_test import LOADED_BY_SYSTEM_DLLS, NEVER_SEARCHED, markers, named_in_program
from silent_install import LOG_LINE, WINE_RUN, log_lines_since, prefix_temp_dir

ERROR_INTERNET_NAME_NOT_RESOLVED = 12007
TAG = "lang=uk&banerid=release-e2e&testids=100/2"


class Run:
    def __init__(self, exit_code, log_lines):
        self.exit_code = exit_code
        self.messages = [m.group(2) for m in map(LOG_LINE.match, log_lines) if m]

    def logged(self, text):
        return any(m == text or m.startswith(text + " - ") for m in self.messages)

    def detail_of(self, text):
        """The error detail a line starting with |text| was logged with ("12007, ..."), or None."""
        for m in self.messages:
            if m.startswith(text) and " - " in m:
                return m.split(" - ", 1)[1]
        return None


def run_program(tools, program, args, env=None, timeout=600):
    """Runs |program| through the exit-code runner (which prints the whole 32-bit code) and returns
    the Run with the log lines it added."""
    log = prefix_temp_dir(os.environ["WINEPREFIX"]) / "lite_installer.log"
    start = log.stat().st_size if log.exists() else 0
    result = subprocess.run([str(WINE_RUN), str(tools / "exit_code_runner.exe"), str(program), *args],
                            capture_output=True, text=True, errors="replace", timeout=timeout,
                            env=dict(os.environ, **(env or {})))
    code = None
    for line in result.stdout.splitlines():
        if line.startswith("exit code: "):
            code = int(line.split(": ", 1)[1].split()[0])
    return Run(code, log_lines_since(log, start))


def signed_and_stamped(build, work, stamp_tag):
    """A copy of the release exe signed with a throw-away certificate, then stamped with TAG."""
    key, cert = work / "sign.key", work / "sign.pem"
    subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj",
                    "/CN=Korvel release e2e (TEST)", "-keyout", str(key), "-out", str(cert)],
                   check=True, capture_output=True)
    signed = work / "signed.exe"
    subprocess.run(["osslsigncode", "sign", "-h", "sha256", "-certs", str(cert), "-key", str(key),
                    "-in", str(build / "bin" / "lite_installer.exe"), "-out", str(signed)],
                   check=True, capture_output=True)
    stamped = work / "downloads" / "lite_installer.exe"
    stamped.parent.mkdir(parents=True)
    subprocess.run([str(stamp_tag), "--in", str(signed), "--out", str(stamped), "--tag", TAG],
                   check=True, capture_output=True)
    return stamped


def offline_stamped_copy_among_planted_dlls(options):
    work = options.work / "offline"
    shutil.rmtree(work, ignore_errors=True)
    work.mkdir(parents=True)
    program = signed_and_stamped(options.build, work, options.stamp_tag)
    names = (named_in_program(program) | set(LOADED_BY_SYSTEM_DLLS)) - NEVER_SEARCHED
    for name in sorted(names):
        shutil.copy2(options.planted_dll, program.parent / name)
    # Wine takes its own DLLs unless told to prefer a file of the same name.
    overrides = "mscoree,mshtml=;" + ",".join(name[:-4] for name in sorted(names)) + "=n,b"
    run = run_program(options.tools, program, ["--silent"], env={"WINEDLLOVERRIDES": overrides})

    check(run.exit_code == 401, f"offline: exit code {run.exit_code}, expected 401")
    check(run.logged("Runned in secure environment."), "offline: the secure start was not logged")
    check(run.logged("Default language: uk"), "offline: the stamped tag's language was not taken")
    for line in ("Max download attempts failed", "Module was not downloaded: "):
        detail = run.detail_of(line)
        check(detail is not None and detail.startswith(f"{ERROR_INTERNET_NAME_NOT_RESOLVED}, "),
              f"offline: {line!r} names the error {detail!r}, expected {ERROR_INTERNET_NAME_NOT_RESOLVED}")
    check(run.logged("Installer exit with code: 401"), "offline: no exit line")
    check(markers(program.parent) == [], f"offline: planted DLLs loaded: {markers(program.parent)}")


def helper_role(options):
    run = run_program(options.tools, options.build / "bin" / "lite_installer.exe", ["--check-the-interface"])
    check(run.exit_code == 701, f"helper: exit code {run.exit_code}, expected 701 (no such interface in Wine)")


def elevated_copy_refusals(options):
    program = options.build / "bin" / "lite_installer.exe"
    cases = (
        # (the parent id handed over, the line the copy ends with)
        ("12ab", "Suspicious process id=12ab"),
        # No such process, and no go or cancel event: the copy has nothing to wait on.
        ("4000000", "Installer started as admin has been unexpectedly synced, wr=4294967295"),
    )
    for parent, line in cases:
        run = run_program(options.tools, program, ["--run-as-admin", f"--parent-installer-process-id={parent}",
                                                   "--setup-cmd-line=--install"])
        check(run.exit_code == -1, f"elevated copy ({parent}): exit code {run.exit_code}, expected -1")
        check(run.logged(line), f"elevated copy ({parent}): no line {line!r} in {run.messages[-5:]}")
        check(not run.logged("Start installer as admin") or parent != "12ab",
              f"elevated copy ({parent}): went on after a bad parent id")


def main():
    parser = argparse.ArgumentParser()
    for name in ("--build", "--tools", "--stamp-tag", "--planted-dll", "--work-dir"):
        parser.add_argument(name, required=True)
    a = parser.parse_args()
    options = argparse.Namespace(build=pathlib.Path(a.build), tools=pathlib.Path(a.tools),
                                 stamp_tag=pathlib.Path(a.stamp_tag), planted_dll=pathlib.Path(a.planted_dll),
                                 work=pathlib.Path(a.work_dir))
    for needed in (options.tools / "exit_code_runner.exe", options.stamp_tag, options.planted_dll):
        if not needed.exists():
            sys.exit(f"{needed} is missing: build the win32 and host trees first")
    for case in (helper_role, elevated_copy_refusals, offline_stamped_copy_among_planted_dlls):
        print(f"-- {case.__name__}")
        case(options)
    print("release flavour end to end:", "FAILED" if failures else "ok")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
