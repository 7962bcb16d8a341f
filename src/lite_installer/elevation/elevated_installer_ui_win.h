// The elevated copy's stand-in for the installer window: it forwards setup's progress to the window
// of the installer that started it, which draws it.
#ifndef LITE_INSTALLER_ELEVATION_ELEVATED_INSTALLER_UI_WIN_H_
#define LITE_INSTALLER_ELEVATION_ELEVATED_INSTALLER_UI_WIN_H_

#include <windows.h>

#include <cstdint>

#include "lite_installer/install/installer_ui.h"

namespace lite_installer {

// Posted to the installer window: wParam = percent done, lParam 0.
inline constexpr UINT kProgressMessage = WM_APP + 100;
// Posted to the installer window: wParam = seconds left, lParam = the time-left kind.
inline constexpr UINT kRemainingTimeMessage = WM_APP + 101;
// The installer window's Cancel button.
inline constexpr int kCancelButtonId = 212;

class ElevatedInstallerUi : public InstallerUi {
 public:
  // |parent_window| belongs to the installer that started this copy; none when it named no window.
  explicit ElevatedInstallerUi(HWND parent_window) : parent_window_(parent_window) {}
  ElevatedInstallerUi(const ElevatedInstallerUi&) = delete;
  ElevatedInstallerUi& operator=(const ElevatedInstallerUi&) = delete;
  ~ElevatedInstallerUi() override = default;

  void OnDownloadProgress(float) override {}
  void OnSlowDownload() override {}
  void OnRemainingTime(int32_t seconds, int32_t kind) override;
  void OnInstallFinished(int32_t) override {}
  void OnInstallError(int32_t) override {}
  uintptr_t GetWindowHandle() override { return reinterpret_cast<uintptr_t>(parent_window_); }
  void SetProgress(int32_t percent) override;
  void HideCancelButton() override;

 private:
  void Post(UINT message, WPARAM wparam, LPARAM lparam);

  const HWND parent_window_;
};

}  // namespace lite_installer

#endif  // LITE_INSTALLER_ELEVATION_ELEVATED_INSTALLER_UI_WIN_H_
