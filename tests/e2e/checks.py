"""What the end-to-end scripts share: soft checks that collect failures, and running a command."""
import argparse
import pathlib
import subprocess

failures = []


def check(condition, message):
    """Records a failed check and goes on, so one run reports every difference."""
    if not condition:
        failures.append(message)
        print("FAIL:", message)


def run(args, timeout=60):
    return subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, errors="replace",
                          timeout=timeout)


def run_cases(title, cases):
    """Runs each case(build, work) with the --build and --work-dir of the command line; 1 on any failure."""
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("--work-dir", required=True)
    options = parser.parse_args()
    build, work = pathlib.Path(options.build), pathlib.Path(options.work_dir)
    for case in cases:
        print(f"-- {case.__name__}")
        case(build, work)
    print(f"{title}:", "FAILED" if failures else "ok")
    return 1 if failures else 0
