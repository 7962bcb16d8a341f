// The decisions of one installation run that need no system: which registry values carry the
// installer data files, how a failure becomes the code the window explains, how the run's times
// combine, and what the summary says. The Installer (installer_win.cc) acts on them.
#ifndef LITE_INSTALLER_INSTALL_RUN_DECISIONS_H_
#define LITE_INSTALLER_INSTALL_RUN_DECISIONS_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "installer/util/install_stat_params.h"
#include "lite_installer/elevation/delayed_params.h"

namespace lite_installer {

// What InstallBrowser returns; the window turns each into a notice. 4, 5 and 6 are the setup error
// kinds of the shared block.
inline constexpr int32_t kInstallSucceeded = 0;
inline constexpr int32_t kInstallFailed = 1;
inline constexpr int32_t kInstallDownloadFailed = 2;
inline constexpr int32_t kInstallCryptoProFailed = 3;
inline constexpr int32_t kInstallAnotherInstanceRunning = 7;

// The elevated copy's exit code when another installer instance held the single-instance lock.
inline constexpr uint32_t kElevatedCopyAnotherInstanceExitCode = 600;

// The distribution parameter whose non-empty value keeps the archive held from its creation on.
inline constexpr char kPermanentLockParam[] = "setup_arc_permanent_lock";
inline bool IsPermanentLockMode(std::string_view param_value) { return !param_value.empty(); }

// The installer data files, as the run hands them to setup.
struct InstallerDataFilePaths {
  std::wstring installer_data;  // master preferences
  std::wstring clids;
  std::wstring website_icon;
  std::wstring abt_config;
  std::wstring variations;
};

// The browser-key values written before setup runs, in writing order; empty paths are written too.
std::vector<std::pair<const wchar_t*, std::wstring>> InstallerDataRegistryValues(const InstallerDataFilePaths& paths);
// The browser-key values removed after a successful installation. The two seed paths stay: the
// browser reads them on its first run.
std::vector<const wchar_t*> RegistryValuesRemovedOnSuccess();

// The code the window is told after a failed InstallBrowser: a general failure becomes the setup
// error kind the shared block recorded, if any.
int32_t FailureCodeForUi(int32_t install_browser_code, SetupErrorKind kind);
// A failure is shown unless the window itself stopped the run; a setup error is always shown.
bool ShouldReportInstallError(bool stopped, SetupErrorKind kind);
// Why the elevated copy did not run setup well: its setup error kind, else whether it met another
// installer instance, else a general failure.
int32_t ElevatedLaunchFailureCode(SetupErrorKind kind, uint32_t elevated_exit_code);

// The setup-exited event's exit code: |result| when setup ran well; 7 or 8 when it ran and ended
// with one of them (directly or in the elevated copy, which passes on only the setup error kind);
// none when it could not be started.
std::optional<int32_t> SetupExitCodeForStatistics(bool launched, int32_t result, SetupErrorKind kind);
installer::SetupElevation SetupElevationFor(bool uac_notifications_enabled, bool elevated_holder);

// The whole run except the wait for the user: (download_end - start) + (end - continued), each
// difference and the sum clamped to the signed 64-bit range.
int64_t InstallDuration(int64_t start, int64_t download_end, int64_t continued, int64_t end);
// Whole seconds as decimal text for the elevated copy; an unbounded duration stays the largest value.
std::wstring DurationSecondsText(int64_t duration_us);

installer::InstallationResult SummaryResult(bool success, bool cancelled);

}  // namespace lite_installer

#endif  // LITE_INSTALLER_INSTALL_RUN_DECISIONS_H_
