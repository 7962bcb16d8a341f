/*
 * Turns the facts an installation run gathers into registry lists, user-facing codes, statistics
 * values, durations and the summary verdict, without touching the system, so each rule can be
 * tested alone. Installer::Install writes the first registry list before setup and removes the
 * second after success, InstallBrowser uses the failure, elevation and timing helpers around
 * setup's launch, and ReportInstallationFinished takes its verdict from SummaryResult.
 */
#include "lite_installer/install/run_decisions.h"

#include <cmath>
#include <cstdlib>
#include <limits>

#include "base/decimal_text.h"
#include "lite_installer/contract.h"
#include "lite_installer/install/time_units.h"

namespace lite_installer {

// All five pairs are returned even when a path is empty, so every value is rewritten on each run.
std::vector<std::pair<const wchar_t*, std::wstring>> InstallerDataRegistryValues(const InstallerDataFilePaths& paths) {
  return {
      {contract::kValueInstallerData, paths.installer_data},
      {contract::kValueClidsFile, paths.clids},
      {contract::kValueWebsiteIconFile, paths.website_icon},
      {contract::kValueAbtConfigResourceFile, paths.abt_config},
      {contract::kValueVariationsResourceFile, paths.variations},
  };
}

// The distribution-parameters value is removed here although the write list never contains it;
// abt_config and variations are never removed.
std::vector<const wchar_t*> RegistryValuesRemovedOnSuccess() {
  return {contract::kValueInstallerData, contract::kValueClidsFile, contract::kValueWebsiteIconFile,
          contract::kValueDistribInfoParams};
}

int32_t FailureCodeForUi(int32_t install_browser_code, SetupErrorKind kind) {
  // Only a general failure is replaced. For example, kInstallFailed with a recorded kind becomes
  // that kind's number, while kInstallDownloadFailed (2) passes through whatever the kind.
  if (install_browser_code == kInstallFailed && kind != SetupErrorKind::kNone) return static_cast<int32_t>(kind);
  return install_browser_code;
}

bool ShouldReportInstallError(bool stopped, SetupErrorKind kind) { return !stopped || kind != SetupErrorKind::kNone; }

int32_t ElevatedLaunchFailureCode(SetupErrorKind kind, uint32_t elevated_exit_code) {
  if (kind != SetupErrorKind::kNone) return static_cast<int32_t>(kind);
  // A recorded setup error kind wins over the exit code; exit code 600 becomes 7, and any other
  // code becomes 1.
  return elevated_exit_code == kElevatedCopyAnotherInstanceExitCode ? kInstallAnotherInstanceRunning : kInstallFailed;
}

std::optional<int32_t> SetupExitCodeForStatistics(bool launched, int32_t result, SetupErrorKind kind) {
  if (launched) return result;
  // Setup ran and ended with one of the two codes that count as a failed run.
  if (kind == SetupErrorKind::kSetupExitCode7) return 7;
  if (kind == SetupErrorKind::kSetupExitCode8) return 8;
  return std::nullopt;
}

installer::SetupElevation SetupElevationFor(bool uac_notifications_enabled, bool elevated_holder) {
  // Disabled UAC notifications win even when an elevated holder exists.
  if (!uac_notifications_enabled) return installer::SetupElevation::kUacDisabled;
  return elevated_holder ? installer::SetupElevation::kElevatedHolder : installer::SetupElevation::kNotElevated;
}

int64_t InstallDuration(int64_t start, int64_t download_end, int64_t continued, int64_t end) {
  // For example, start 0 s, download_end 10 s, continued 70 s and end 100 s give 10 + 30 = 40 s;
  // the 60 s wait between download_end and continued is left out.
  return SaturatingAdd(SaturatingSubtract(download_end, start), SaturatingSubtract(end, continued));
}

std::wstring DurationSecondsText(int64_t duration_us) {
  return base::DecimalWide(installer::DurationSeconds(duration_us));
}

installer::InstallationResult SummaryResult(bool success, bool cancelled) {
  // Cancellation wins over success, so a cancelled run is never reported as succeeded.
  if (cancelled) return installer::InstallationResult::kCancelled;
  return success ? installer::InstallationResult::kSuccess : installer::InstallationResult::kFailed;
}

}  // namespace lite_installer
