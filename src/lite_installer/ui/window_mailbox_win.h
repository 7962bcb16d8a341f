// The one way the installer's threads reach the window: messages posted to it. The installer may
// report before the window exists (a thread that cannot start reports at once) or after it is gone;
// messages sent before are kept and delivered when the window opens, messages sent after it closed
// are dropped. The window's handle is only read and written under the mailbox's lock.
#ifndef LITE_INSTALLER_UI_WINDOW_MAILBOX_WIN_H_
#define LITE_INSTALLER_UI_WINDOW_MAILBOX_WIN_H_

#include <windows.h>

#include <utility>
#include <vector>

#include "base/critical_section_win.h"

namespace lite_installer {

class WindowMailbox {
 public:
  WindowMailbox() = default;
  WindowMailbox(const WindowMailbox&) = delete;
  WindowMailbox& operator=(const WindowMailbox&) = delete;

  // The window's thread: from now on messages go to |window|; those kept so far are posted now.
  void Open(HWND window);
  // The window's thread: later messages are dropped.
  void Close();
  // Any thread.
  void Post(UINT message, WPARAM wparam);
  // The window while it is open, else null.
  HWND window();

 private:
  base::CriticalSection lock_;
  HWND window_ = nullptr;
  bool closed_ = false;
  std::vector<std::pair<UINT, WPARAM>> kept_;
};

}  // namespace lite_installer

#endif  // LITE_INSTALLER_UI_WINDOW_MAILBOX_WIN_H_
