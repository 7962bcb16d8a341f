#include "lite_installer/unbuilt_steps_win.h"

#include <windows.h>

#include "lite_installer/exit_codes.h"

namespace lite_installer {
namespace unbuilt {

int EnsureSecureEnvironment(int* relaunch_exit_code) {
  *relaunch_exit_code = 0;
  return kSecureEnvironmentNotChecked;
}

void CrashReporter::SetAnnotation(const std::string&, const std::string&) {}

int ExecuteAsAdmin() { return kExitElevatedFailure; }

DistributionParameters LoadDistributionParameters() { return {}; }

std::string DistributionLanguage(const DistributionParameters&) { return std::string(); }

void SetRunAnnotations(CrashReporter*, const DistributionParameters&, const BrandPackageInfo&) {}

int RunSilentInstallation(const BrandPackageInfo&, const DistributionParameters&, const InstallOptions&) {
  return kExitNothingRan;
}

int RunMainWindow(const BrandPackageInfo&, const DistributionParameters&, int* installer_result) {
  *installer_result = kExitNothingRan;
  return 1;
}

void ShowDiskSpaceNotice(const BrandPackageInfo&) {}

}  // namespace unbuilt
}  // namespace lite_installer
