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

BrandInfo LoadBrandInfo(const std::wstring&, const std::wstring&, const DistributionParameters&) { return {}; }

void SetRunAnnotations(CrashReporter*, const DistributionParameters&, const BrandInfo&) {}

int RunSilentInstallation(const BrandInfo&, const DistributionParameters&, const InstallOptions&) {
  return kExitNothingRan;
}

int RunMainWindow(const BrandInfo&, const DistributionParameters&, int* installer_result) {
  *installer_result = kExitNothingRan;
  return 1;
}

void ShowDiskSpaceNotice(const BrandInfo&) {}

}  // namespace unbuilt
}  // namespace lite_installer
