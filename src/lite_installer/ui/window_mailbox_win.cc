#include "lite_installer/ui/window_mailbox_win.h"

namespace lite_installer {

void WindowMailbox::Open(HWND window) {
  base::ScopedCriticalSection hold(&lock_);
  window_ = window;
  closed_ = false;
  for (const auto& [message, wparam] : kept_) ::PostMessageW(window_, message, wparam, 0);
  kept_.clear();
}

void WindowMailbox::Close() {
  base::ScopedCriticalSection hold(&lock_);
  window_ = nullptr;
  closed_ = true;
  kept_.clear();
}

void WindowMailbox::Post(UINT message, WPARAM wparam) {
  base::ScopedCriticalSection hold(&lock_);
  if (window_) {
    ::PostMessageW(window_, message, wparam, 0);
  } else if (!closed_) {
    kept_.emplace_back(message, wparam);
  }
}

HWND WindowMailbox::window() {
  base::ScopedCriticalSection hold(&lock_);
  return window_;
}

}  // namespace lite_installer
