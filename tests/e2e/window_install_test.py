#!/usr/bin/env python3
"""End-to-end: lite_installer.exe started without --silent shows its window under Wine, and the UI
driver steers it as a person would (Install, the close button, the cancel confirmation, Escape,
setup's notices) while the stand-in setup plays setup's half: stage messages, the browser's import,
the close request or a conflict notice. Each case checks the exit code, the statistics events, the
summary, what the window answered setup, and the window's own lines in the log.

Runs on the prefix's null display driver: windows, focus and messages work, nothing is drawn (the
screenshots have their own test under Xvfb).

Usage: window_install_test.py --build BUILD_DIR --work-dir DIR   (WINEPREFIX names the prefix)
"""
import sys

from checks import check, run_cases
from silent_install import run_silent_install

INSTALL, CLOSE, STAGE_LABEL, PROGRESS_BAR = 1, 213, 224, 215
PROCEED, STOP = 1, 212  # the cancel confirmation's buttons
# A start with one of setup's own non-install switches never restarts itself elevated: setup then
# runs directly under the installer and its exit code is the installer's.
DIRECT = ["--pttw0"]
SLOW_DOWNLOAD = ["--fault", "slow:/browser/korvel/:150000"]


def setup_ending_with_close(exit_code=0):
    """Setup reaching stages 5 and 7 (a stage 3 between, which the window ignores), the browser's
    import, then the close request; a pause before each, so that the driver sees every label."""
    return ("delay_ms=1500\n"
            "send_message=korvel.lite.set_install_progress 5\n"
            "delay_ms=1000\n"
            "send_message=korvel.lite.set_install_progress 3\n"
            "send_message=korvel.lite.set_install_progress 7\n"
            "delay_ms=1000\n"
            "import=400\n"
            "send_message=korvel.lite.close_window\n"
            f"exit_code={exit_code}\n")


def clicked_buttons(run):
    """The buttons the window reported, in order."""
    names = []
    for r in run.requests:
        path = r.get("path", "")
        if "clicked_button=" in path:
            names.append(path.split("clicked_button=")[1].split(",")[0].split("/")[0])
    return names


def expect_progress_labels(name, run):
    # Setup started (40), stages 5 and 7 (75, 79), the import at 50 % and 60 % (90, 92).
    for label in ("Downloading... 40%", "Installing... 75%", "Installing... 79%", "Installing... 90%",
                  "Almost done... 92%"):
        check(f"text {STAGE_LABEL} is {label}" in run.driver_output, f"{name}: label {label!r} not seen")
    check(run.logged("--> Installer > MainWindow::OnInstallProgress: 0"), f"{name}: stage 3 not mapped to 0")


def install_to_close_window_direct(build, work):
    steps = ["dialog", "text:107", f"click:{INSTALL}", f"click:{INSTALL}", "wait-visible:%d" % PROGRESS_BAR]
    steps += [f"wait-text:{STAGE_LABEL}={label}" for label in (
        "Downloading... 40%", "Installing... 75%", "Installing... 79%", "Installing... 90%", "Almost done... 92%")]
    run = run_silent_install(build, build / "bin" / "standin" / "standin_setup.exe", work / "direct",
                             installer_args=DIRECT, behaviour=setup_ending_with_close(exit_code=0),
                             window_steps=steps)
    check(run.exit_code == 0, f"direct: exit code {run.exit_code}, expected setup's 0\n{run.driver_output}")
    expect_progress_labels("direct", run)
    names = run.event_names()
    check(names.count("install_browser_button_clicked") == 1, f"direct: a double click counted twice: {names}")
    check(clicked_buttons(run) == ["install"], f"direct: buttons {clicked_buttons(run)}")
    check("setup/setup_exe_exited" in names, f"direct: events {names}")
    summary = run.summary()
    check(summary is not None and summary.get("result") == "success", f"direct: summary {summary}")
    check("korvel.lite.close_window 0" in run.answers, f"direct: answers {run.answers}")
    check(run.logged("--> Installer > MainWindow::OnCloseWindow"), "direct: no OnCloseWindow line")


def install_to_close_window_elevated(build, work):
    run = run_silent_install(build, build / "bin" / "standin" / "standin_setup.exe", work / "elevated",
                             behaviour=setup_ending_with_close(exit_code=0),
                             window_steps=["dialog", f"click:{INSTALL}", f"wait-text:{STAGE_LABEL}=Almost done... 92%"])
    # Setup's close request stops the window, not setup: the installer waits for the copy and ends
    # with what setup reported through it, however the close and the copy's end fall in time.
    check(run.exit_code == 0, f"elevated: exit code {run.exit_code}, expected setup's 0 through the copy\n{run.driver_output}")
    summary = run.summary()
    check(summary is not None and summary.get("result") == "success", f"elevated: summary {summary}")
    check(len(run.markers) == 1, f"elevated: setup ran {len(run.markers)} times")
    check("korvel.lite.close_window 0" in run.answers, f"elevated: answers {run.answers}")


def first_screen_off(build, work):
    # Presets for both choices and the first screen off: the installation starts by itself, and its
    # end closes the window (the automatic start counts as the click).
    run = run_silent_install(build, build / "bin" / "standin" / "standin_setup.exe", work / "first_off",
                             installer_args=DIRECT + ["--do-not-launch-browser", "--distr-info-params=first=1&def=2&stat=1"],
                             behaviour="exit_code=0\n",
                             window_steps=["dialog"])
    check(run.exit_code == 0, f"first screen off: exit code {run.exit_code}\n{run.driver_output}")
    check(clicked_buttons(run) == [], f"first screen off: buttons {clicked_buttons(run)}")
    summary = run.summary()
    check(summary is not None and summary.get("result") == "success", f"first screen off: summary {summary}")
    check("--make-browser-default-after-import" not in (run.received or ""),
          f"first screen off: the preset def=2 (no) not followed: {run.received}")


def cancel_confirmed(build, work):
    run = run_silent_install(build, build / "bin" / "standin" / "standin_setup.exe", work / "cancel",
                             installer_args=DIRECT, server_options=SLOW_DOWNLOAD,
                             window_steps=["dialog", f"click:{INSTALL}", f"wait-visible:{PROGRESS_BAR}",
                                           f"click:{CLOSE}", "dialog", f"click:{STOP}"])
    check(run.exit_code == 500, f"cancel: exit code {run.exit_code}\n{run.driver_output}")
    check(run.logged("User cancelled installation."), "cancel: no \"User cancelled installation.\"")
    summary = run.summary()
    check(summary is not None and summary.get("result") == "cancelled", f"cancel: summary {summary}")
    check(clicked_buttons(run) == ["install", "cancel"], f"cancel: buttons {clicked_buttons(run)}")
    check(not run.markers, "cancel: setup ran")


def cancel_not_confirmed(build, work):
    run = run_silent_install(build, build / "bin" / "standin" / "standin_setup.exe", work / "proceed",
                             installer_args=DIRECT, server_options=SLOW_DOWNLOAD,
                             behaviour="send_message=korvel.lite.close_window\nexit_code=0\n",
                             window_steps=["dialog", f"click:{INSTALL}", f"wait-visible:{PROGRESS_BAR}",
                                           f"click:{CLOSE}", "dialog", f"click:{PROCEED}", "gone", "main"])
    check(run.exit_code == 0, f"proceed: exit code {run.exit_code}\n{run.driver_output}")
    summary = run.summary()
    check(summary is not None and summary.get("result") == "success", f"proceed: summary {summary}")
    check(len(run.markers) == 1, "proceed: setup did not run")


def escape_reports_cancel_only(build, work):
    run = run_silent_install(build, build / "bin" / "standin" / "standin_setup.exe", work / "escape",
                             installer_args=DIRECT, behaviour="send_message=korvel.lite.close_window\nexit_code=0\n",
                             window_steps=["dialog", "key:escape", "sleep:1000", "text:107", f"click:{INSTALL}"])
    check(run.exit_code == 0, f"escape: exit code {run.exit_code}\n{run.driver_output}")
    check(clicked_buttons(run) == ["cancel", "install"], f"escape: buttons {clicked_buttons(run)}")


def conflict_notices(build, work):
    # (message, the notice's button, the answer setup gets)
    for message, button, answer in (("korvel.higher_version_exist", 1, 0),
                                     ("korvel.corp.user_higher_version_exist", 1, 0),
                                     ("korvel.corp.user_browser_exists", 1, 1),
                                     ("korvel.corp.user_browser_exists", 212, 0),
                                     ("korvel.corp.user_browser_exists", 213, 0)):
        name = f"{message} ({button})"
        steps = ["dialog", f"click:{INSTALL}", "dialog", "text:107", f"click:{button}"]
        if message == "korvel.corp.user_browser_exists":
            steps += ["main"]  # the window stays; setup closes it afterwards
        run = run_silent_install(build, build / "bin" / "standin" / "standin_setup.exe",
                                 work / ("conflict_%s_%d" % (message.replace(".", "_"), button)),
                                 installer_args=DIRECT,
                                 behaviour=(f"send_message={message}\n" + (
                                     "send_message=korvel.lite.close_window\n"
                                     if message == "korvel.corp.user_browser_exists" else "") + "exit_code=0\n"),
                                 window_steps=steps)
        check(f"{message} {answer}" in run.answers, f"{name}: answers {run.answers}\n{run.driver_output}")
        check(run.exit_code == 0, f"{name}: exit code {run.exit_code}\n{run.driver_output}")
        check("text 107: " in run.driver_output and "text 107: \n" not in run.driver_output,
              f"{name}: the notice has no title\n{run.driver_output}")


def error_before_install_shown_after(build, work):
    # The download fails while the first screen shows: nothing appears until Install, then the error.
    run = run_silent_install(build, build / "bin" / "standin" / "standin_setup.exe", work / "error",
                             installer_args=DIRECT + ["--test-retry-delay-ms=10"],
                             server_options=["--fault", "status:/browser:503"],
                             window_steps=["dialog", "sleep:3000", "text:107", f"click:{INSTALL}", "dialog",
                                           "text:107", "click:1"])
    check(run.exit_code == 401, f"error: exit code {run.exit_code}\n{run.driver_output}")
    check(run.driver_output.count("window found") == 2, f"error: no notice after Install\n{run.driver_output}")
    summary = run.summary()
    check(summary is not None and summary.get("result") == "failed", f"error: summary {summary}")


def main():
    return run_cases("window installation end to end",
                     (first_screen_off, install_to_close_window_direct, install_to_close_window_elevated,
                      cancel_confirmed, cancel_not_confirmed, escape_reports_cancel_only, conflict_notices,
                      error_before_install_shown_after))


if __name__ == "__main__":
    sys.exit(main())
