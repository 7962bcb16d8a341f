"""What the end-to-end scripts share: soft checks that collect failures, and running a command."""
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
