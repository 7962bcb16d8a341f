#!/usr/bin/env python3
"""scripts/wine_run.sh against a stand-in wine64 that behaves as each case says.

The stand-in reads its behaviour for each call from a list (one word per call: "silent-fail",
"fail-loud", "pass") and records every call, so a case sees how often the program was started.
"""
import os
import pathlib
import subprocess
import tempfile
import unittest

ROOT = pathlib.Path(__file__).resolve().parent.parent
WINE_RUN = ROOT / "scripts" / "wine_run.sh"

FAKE_WINE = """#!/usr/bin/env bash
calls="$FAKE_DIR/calls"
echo "$*" >> "$calls"
n=$(wc -l < "$calls")
case "$(sed -n "${n}p" "$FAKE_DIR/plan")" in
  silent-fail) exit 5 ;;
  fail-loud) echo "[  FAILED  ] Something.Broke"; exit 1 ;;
  pass) echo "[  PASSED  ] 1 test."; exit 0 ;;
esac
echo "no plan for call $n" >&2
exit 99
"""


class WineRunTest(unittest.TestCase):
    def run_wrapper(self, plan, again_if_silent=True):
        with tempfile.TemporaryDirectory() as directory:
            directory = pathlib.Path(directory)
            fake = directory / "wine64"
            fake.write_text(FAKE_WINE)
            fake.chmod(0o755)
            (directory / "plan").write_text("\n".join(plan) + "\n")
            environment = dict(os.environ, PATH=f"{directory}:{os.environ['PATH']}",
                               FAKE_DIR=str(directory), WINEPREFIX=str(directory / "prefix"))
            arguments = ["--again-if-silent"] if again_if_silent else []
            result = subprocess.run([str(WINE_RUN), *arguments, "tests.exe", "--gtest_filter=A*"],
                                    env=environment, capture_output=True, text=True, timeout=60)
            calls = (directory / "calls").read_text().splitlines()
        return result, calls

    def test_outcomes(self):
        # plan, whether asked to start again, exit status, calls, restarts announced
        cases = [
            (["pass"], True, 0, 1, 0),
            (["silent-fail", "pass"], True, 0, 2, 1),
            (["silent-fail", "silent-fail", "silent-fail"], True, 5, 3, 2),
            # A failure that printed is a test's own result: never run again.
            (["fail-loud", "pass"], True, 1, 1, 0),
            (["silent-fail", "fail-loud", "pass"], True, 1, 2, 1),
            # Without the option, the program runs once, whatever happens.
            (["silent-fail", "pass"], False, 5, 1, 0),
        ]
        for plan, again, status, call_count, restarts in cases:
            with self.subTest(plan=plan, again_if_silent=again):
                result, calls = self.run_wrapper(plan, again)
                self.assertEqual(result.returncode, status, result.stderr)
                self.assertEqual(len(calls), call_count)
                self.assertTrue(all(call == "tests.exe --gtest_filter=A*" for call in calls), calls)
                self.assertEqual(result.stderr.count("without printing anything; starting it again"),
                                 restarts, result.stderr)
                if plan[call_count - 1] != "silent-fail":
                    self.assertIn("[  ", result.stdout)  # what the program printed reaches the caller


if __name__ == "__main__":
    unittest.main()
