#!/usr/bin/env python3
"""One silent installation under Wine against the local distribution server, and what it left
behind: the exit code, the statistics events in the order the server read them, the summary
request, the command line the stand-in setup received, the files and registry values handed over,
and the log. The demo prints it as a report; the end-to-end tests check it.

As a program (the demo):
  silent_install.py --build DIR [--archive FILE] [--installer-args ...]   (WINEPREFIX names the prefix)
"""
import argparse
import json
import os
import pathlib
import re
import shutil
import subprocess
import sys
import tempfile
import time
import urllib.parse

ROOT = pathlib.Path(__file__).resolve().parents[2]
SERVER = ROOT / "tools" / "distribution_server" / "server.py"
WINE_RUN = ROOT / "scripts" / "wine_run.sh"
# The local flavour's port unless the installer was built for another (KORVEL_LOCAL_PORT).
LOCAL_PORT = 18451
BROWSER_KEY = r"HKCU\Software\Korvel\KorvelBrowser"
# A log line: time, process:thread, severity, message, and the function and line where one is named
# (lines that carry a system error end with its text instead).
LOG_LINE = re.compile(r"^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} \d+:\d+ (INFO|ERROR|WARNING): (.*?)(?: \(([^()]+):\d+\))?$")


def wine_path(path):
    """The Windows form of a Linux path (Wine's Z: drive)."""
    return "Z:" + str(path).replace("/", "\\")


def prefix_temp_dir(prefix):
    users = pathlib.Path(prefix) / "drive_c" / "users"
    for user in sorted(users.iterdir()):
        if (user / "Temp").is_dir():
            return user / "Temp"
    raise SystemExit(f"no Temp directory under {users}")


def log_lines_since(log, start):
    """The lines added to the log |log| after it held |start| bytes. The installer renames a log past
    its size limit to lite_installer_old.log and starts a new one: a log now shorter than |start|
    was rotated during the run, and the lines since are the old file's tail and the new file."""
    log = pathlib.Path(log)
    data = log.read_bytes() if log.exists() else b""
    if len(data) < start:
        old = log.with_name("lite_installer_old.log")
        data = (old.read_bytes()[start:] if old.exists() else b"") + data
    else:
        data = data[start:]
    return data.decode("utf-8", "replace").splitlines()


def local_port(build_dir):
    """The port every endpoint of the installer in build_dir/bin is on, as it was built
    (KORVEL_LOCAL_PORT): read from its built-in addresses, so that a copy of the program elsewhere
    serves as well as the build tree."""
    installer = pathlib.Path(build_dir) / "bin" / "lite_installer.exe"
    match = re.search(rb"http://127\.0\.0\.1:(\d{1,5})", installer.read_bytes()) if installer.exists() else None
    return int(match.group(1)) if match else LOCAL_PORT


class Server:
    """The local distribution server on the local flavour's port, recording every request."""

    def __init__(self, work_dir, archive, options=(), port=LOCAL_PORT):
        self.record = pathlib.Path(work_dir) / "record.jsonl"
        self.record.unlink(missing_ok=True)
        self.process = subprocess.Popen(
            [sys.executable, str(SERVER), "--port", str(port), "--time-limit", "600", "--archive", str(archive),
             "--record", str(self.record), *options],
            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        line = self.process.stdout.readline().strip()
        if not line.startswith("serving on "):
            self.process.kill()
            raise SystemExit(f"the distribution server did not start: {line!r} {self.process.stderr.read()}")

    def requests(self):
        if not self.record.exists():
            return []
        with open(self.record, encoding="utf-8") as source:
            return [json.loads(line) for line in source if line.strip()]

    def close(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.process.kill()


class Run:
    """What one installation left behind."""

    def __init__(self, exit_code, requests, log_lines, received, markers, registry, temp_files, seconds):
        self.exit_code = exit_code
        self.requests = requests
        self.log_lines = log_lines
        self.received = received
        self.markers = markers
        self.registry = registry
        self.temp_files = temp_files
        self.seconds = seconds

    def events(self):
        """The decoded variables of each statistics event, in the order the server read them."""
        return [r["vars"] for r in self.requests if r.get("vars") is not None and "action" in r["vars"]]

    def event_names(self):
        return [e["action"] + ("/" + e["stage"] if "stage" in e else "") for e in self.events()]

    def summary(self):
        """The query pairs of the summary request, or None."""
        for r in self.requests:
            if r["path"] == "/get/browser/install":
                return dict(urllib.parse.parse_qsl(r.get("query", ""), keep_blank_values=True))
        return None

    def messages(self):
        return [m.group(2) for m in (LOG_LINE.match(line) for line in self.log_lines) if m]

    def logged(self, text):
        return any(message == text or message.startswith(text) for message in self.messages())


def registry_values(env):
    result = subprocess.run([str(WINE_RUN), "reg", "query", BROWSER_KEY, "/reg:32"], env=env, capture_output=True,
                            text=True, errors="replace", timeout=60)
    values = {}
    for line in result.stdout.splitlines():
        parts = line.strip().split(None, 2)
        if len(parts) >= 2 and parts[1].startswith("REG_"):
            values[parts[0]] = parts[2] if len(parts) > 2 else ""
    return values


def clear_registry_values(env):
    """Removes what an earlier run left under the browser's key, so that what is there afterwards is this run's."""
    subprocess.run([str(WINE_RUN), "reg", "delete", BROWSER_KEY, "/f", "/reg:32"], env=env, capture_output=True,
                   timeout=60)


def wait_for_quiet_record(server, quiet_seconds=1.0, limit_seconds=20.0):
    """Statistics requests leave from a worker thread and are not awaited: once the installer has ended,
    waits until the server's record has stopped growing."""
    deadline = time.monotonic() + limit_seconds
    count, since = -1, time.monotonic()
    while time.monotonic() < deadline:
        now_count = len(server.requests())
        if now_count != count:
            count, since = now_count, time.monotonic()
        elif time.monotonic() - since >= quiet_seconds:
            return
        time.sleep(0.1)


def run_silent_install(build_dir, archive, work_dir, installer_args=(), behaviour="exit_code=0\n",
                       server_options=(), env_extra=None, window_steps=None):
    """Runs `lite_installer.exe --silent` once and collects what it left behind. With |window_steps|
    the installer starts with its window instead, under the UI driver taking those steps (the run's
    driver_output holds what the driver printed)."""
    build_dir = pathlib.Path(build_dir)
    work_dir = pathlib.Path(work_dir)
    shutil.rmtree(work_dir, ignore_errors=True)
    work_dir.mkdir(parents=True)
    prefix = os.environ["WINEPREFIX"]
    temp_dir = prefix_temp_dir(prefix)
    log = temp_dir / "lite_installer.log"
    log_start = log.stat().st_size if log.exists() else 0
    before = set(p.name for p in temp_dir.iterdir())

    received = work_dir / "received_command_line.txt"
    answers = work_dir / "answers.txt"
    (work_dir / "behaviour.txt").write_text(
        behaviour + f"record={wine_path(received)}\nanswers={wine_path(answers)}\n", encoding="utf-8")
    env = dict(os.environ, KORVEL_STANDIN_BEHAVIOUR=wine_path(work_dir / "behaviour.txt"), **(env_extra or {}))

    clear_registry_values(env)
    server = Server(work_dir, archive, server_options, local_port(build_dir))
    try:
        started = time.monotonic()
        installer = str(build_dir / "bin" / "lite_installer.exe")
        if window_steps is None:
            command = [str(build_dir / "bin" / "exit_code_runner.exe"), installer, "--silent", *installer_args]
        else:
            command = [str(build_dir / "bin" / "ui_driver.exe"), "--timeout-ms=60000", *window_steps, "exit", "--",
                       installer, *installer_args]
        result = subprocess.run([str(WINE_RUN), *command], env=env, capture_output=True, text=True, errors="replace",
                                timeout=600)
        seconds = time.monotonic() - started
        wait_for_quiet_record(server)
    finally:
        server.close()
    match = re.search(r"exit code: (-?\d+)" if window_steps is None else r"^exit (\d+)$", result.stdout, re.M)
    exit_code = int(match.group(1)) if match else None
    # The installer process's own start and run time, as Windows saw them.
    started_at = re.search(r"started at: (\d+)", result.stdout)
    run_time = re.search(r"run time: ([\d.]+)", result.stdout)
    log_lines = log_lines_since(log, log_start)
    markers = (work_dir / "korvel_standin_ran.txt").read_text().splitlines() if (
        work_dir / "korvel_standin_ran.txt").exists() else []
    temp_files = sorted(set(p.name for p in temp_dir.iterdir()) - before)
    run = Run(exit_code, server.requests(), log_lines,
              received.read_text(encoding="utf-8") if received.exists() else None, markers,
              registry_values(env), temp_files, seconds)
    run.driver_output = result.stdout if window_steps is not None else None
    run.answers = answers.read_text(encoding="utf-8").splitlines() if answers.exists() else []
    run.started_at = int(started_at.group(1)) / 1000 if started_at else None
    run.run_time = float(run_time.group(1)) if run_time else None
    return run


def handed_over_files(run):
    """(switch, size or "gone") for every switch of setup's command line that names a file on C:."""
    files = []
    drive_c = pathlib.Path(os.environ["WINEPREFIX"]) / "drive_c"
    for name, value in re.findall(r'--([a-z0-9-]+)="?(C:\\[^"]*)"?', run.received or ""):
        path = drive_c.joinpath(*value[3:].split("\\"))
        files.append((name, f"{path.stat().st_size} bytes" if path.exists() else "gone"))
    return files


def report(run, log_path):
    out = [f"exit code: {run.exit_code}", "", "statistics events, in the order the server received them:"]
    keys = ("status", "attempt_number", "downloaded_size", "total_size", "new_ver", "download_time", "error", "result",
            "exit_code")
    for event in run.events():
        name = event["action"] + ("/" + event["stage"] if "stage" in event else "")
        details = ", ".join(f"{k}={event[k]}" for k in keys if k in event)
        out.append(f"  {name}" + (f"  ({details})" if details else ""))
    summary = run.summary()
    out += ["", "summary request: " + (", ".join(f"{k}={v}" for k, v in summary.items()) if summary else "none")]
    out += ["", "command line setup received:", "  " + (run.received.strip() if run.received else "(setup did not run)")]
    out += ["", "files named on setup's command line (as they are now; the installer removes some once setup ends):"]
    out += [f"  --{name}: {state}" for name, state in handed_over_files(run)]
    out += ["", f"registry values under {BROWSER_KEY} (32-bit view) after the run:"]
    out += [f"  {k} = {v}" for k, v in sorted(run.registry.items())] or ["  (none)"]
    out += ["", f"log: {log_path}"]
    return "\n".join(out)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", required=True, help="a Windows build tree (win32 or win64)")
    parser.add_argument("--archive", help="served as browser-setup.arc (default: the signed stand-in setup)")
    parser.add_argument("--work-dir", help="where the record and the stand-in's files go")
    parser.add_argument("installer_args", nargs="*")
    options = parser.parse_args()
    build = pathlib.Path(options.build)
    archive = options.archive or build / "bin" / "standin" / "standin_setup.exe"
    work_dir = options.work_dir or tempfile.mkdtemp(prefix="korvel_demo_")
    run = run_silent_install(build, archive, work_dir, options.installer_args)
    print(report(run, prefix_temp_dir(os.environ["WINEPREFIX"]) / "lite_installer.log"))
    return 0


if __name__ == "__main__":
    sys.exit(main())
