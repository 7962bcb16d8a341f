#include "lite_installer/elevation/elevated_installer_ui_win.h"

namespace lite_installer {

void ElevatedInstallerUi::OnRemainingTime(int32_t seconds, int32_t kind) {
  Post(kRemainingTimeMessage, static_cast<WPARAM>(seconds), static_cast<LPARAM>(kind));
}

void ElevatedInstallerUi::SetProgress(int32_t percent) { Post(kProgressMessage, static_cast<WPARAM>(percent), 0); }

void ElevatedInstallerUi::HideCancelButton() {
  if (!parent_window_) return;
  if (HWND cancel = ::GetDlgItem(parent_window_, kCancelButtonId)) ::ShowWindow(cancel, SW_HIDE);
}

void ElevatedInstallerUi::Post(UINT message, WPARAM wparam, LPARAM lparam) {
  // Without a window the message would land in this thread's own queue, where nobody reads it.
  if (parent_window_) ::PostMessageW(parent_window_, message, wparam, lparam);
}

}  // namespace lite_installer
