#!/usr/bin/env python3
"""Starts or stops a local distribution server for the Windows tests, which cannot start a Linux process.

  stats_server_fixture.py start DIR [SERVER OPTIONS...]   writes DIR/port, DIR/pid; records to DIR/record.jsonl;
                                                          with --https-port also DIR/https_port
  stats_server_fixture.py stop DIR                        ends the server started for DIR
"""
import os
import pathlib
import signal
import subprocess
import sys
import time

SERVER = pathlib.Path(__file__).resolve().parents[2] / "tools" / "distribution_server" / "server.py"


def start(directory, options):
    directory.mkdir(parents=True, exist_ok=True)
    for name in ("port", "https_port", "pid", "record.jsonl"):
        (directory / name).unlink(missing_ok=True)
    process = subprocess.Popen(
        [sys.executable, str(SERVER), "--port", "0", "--record", str(directory / "record.jsonl"),
         "--time-limit", "300", *options],
        stdout=subprocess.PIPE, stderr=open(directory / "server.log", "w"), text=True, start_new_session=True)
    ports = {}
    for scheme in ("http", "https") if "--https-port" in options else ("http",):
        line = process.stdout.readline().strip()
        prefix = f"serving on {scheme}://127.0.0.1:"
        if not line.startswith(prefix):
            process.kill()
            sys.exit(f"server did not start: {line!r}")
        ports[scheme] = line[len(prefix):]
    (directory / "pid").write_text(str(process.pid))
    (directory / "port").write_text(ports["http"])
    if "https" in ports:
        (directory / "https_port").write_text(ports["https"])


def stop(directory):
    pid_file = directory / "pid"
    if not pid_file.exists():
        return
    pid = int(pid_file.read_text())
    pid_file.unlink()
    try:
        os.kill(pid, signal.SIGTERM)
    except ProcessLookupError:
        return
    for _ in range(50):
        try:
            os.kill(pid, 0)
        except ProcessLookupError:
            return
        time.sleep(0.1)


def main():
    if len(sys.argv) < 3 or sys.argv[1] not in ("start", "stop"):
        sys.exit(__doc__)
    directory = pathlib.Path(sys.argv[2])
    if sys.argv[1] == "start":
        start(directory, sys.argv[3:])
    else:
        stop(directory)


if __name__ == "__main__":
    main()
