// What the installer tells the window (or the elevated copy's stand-in for it) while it works.
// Called from the installer's own thread.
#ifndef LITE_INSTALLER_INSTALL_INSTALLER_UI_H_
#define LITE_INSTALLER_INSTALL_INSTALLER_UI_H_

#include <cstdint>

namespace lite_installer {

class InstallerUi {
 public:
  virtual ~InstallerUi() = default;
  // |fraction| of the setup archive downloaded, 0 to 1.
  virtual void OnDownloadProgress(float fraction) = 0;
  // The download is expected to take more than two minutes.
  virtual void OnSlowDownload() = 0;
  // |seconds| left for the whole installation; |kind| is the downloader's time-left kind
  // (0 not known yet, 1 estimate, 2 finished).
  virtual void OnRemainingTime(int32_t seconds, int32_t kind) = 0;
  // The installation has ended well (the argument is not used).
  virtual void OnInstallFinished(int32_t unused) = 0;
  // The installation failed with |error_code| (the installation's result code).
  virtual void OnInstallError(int32_t error_code) = 0;
  // The window that setup and the browser send their progress messages to (its handle as a
  // number), 0 when there is none.
  virtual uintptr_t GetWindowHandle() = 0;
  // Setup has started: |percent| of the whole installation is done.
  virtual void SetProgress(int32_t percent) = 0;
  // Setup is running and can no longer be cancelled.
  virtual void HideCancelButton() = 0;
};

}  // namespace lite_installer

#endif  // LITE_INSTALLER_INSTALL_INSTALLER_UI_H_
