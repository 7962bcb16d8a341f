// An InstallerUi that ignores every call; tests derive from it and record what they look at.
#ifndef TESTS_WIN_NULL_INSTALLER_UI_H_
#define TESTS_WIN_NULL_INSTALLER_UI_H_

#include "lite_installer/install/installer_ui.h"

namespace test {

class NullInstallerUi : public lite_installer::InstallerUi {
 public:
  void OnDownloadProgress(float) override {}
  void OnSlowDownload() override {}
  void OnRemainingTime(int32_t, int32_t) override {}
  void OnInstallFinished(int32_t) override {}
  void OnInstallError(int32_t) override {}
  uintptr_t GetWindowHandle() override { return 0; }
  void SetProgress(int32_t) override {}
  void HideCancelButton() override {}
};

}  // namespace test

#endif  // TESTS_WIN_NULL_INSTALLER_UI_H_
