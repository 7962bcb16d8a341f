// Small helpers the start-up and the window use: the single-instance lock, the processor check, the
// plain error box, foreground activation and the message filter.
#ifndef LITE_INSTALLER_SYSTEM_HELPERS_WIN_H_
#define LITE_INSTALLER_SYSTEM_HELPERS_WIN_H_

#include <windows.h>

#include <cstdint>
#include <string>

#include "base/scoped_handle_win.h"

namespace lite_installer {

// The name of the session-local mutex that makes installer instances exclusive.
extern const wchar_t kInstanceMutexName[];

// Only one installer of the normal roles runs per logon session.
class InstanceLock {
 public:
  // Creates or opens the named mutex, not owned. |name| is replaceable for tests.
  explicit InstanceLock(const wchar_t* name = kInstanceMutexName);
  // Releases the mutex if it was obtained, then closes it.
  ~InstanceLock();
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;

  // True only when the mutex is obtained at once and was not abandoned. A mutex that could not be
  // created, a held one and an abandoned one all count as another instance running.
  bool Acquire();

 private:
  base::ScopedHandle mutex_;
  bool acquired_ = false;
};

// Asks the system whether a processor feature (PF_*) is present.
using ProcessorFeatureQuery = bool (*)(DWORD feature);

// SSE2 and SSE3 are required. On failure |text_id| (if given) is 486 or 487. |query| replaces the
// system's answer in tests.
bool IsCpuSupported(int* text_id, ProcessorFeatureQuery query = nullptr);

// A string of |module|'s string tables (null: this program's) in exactly |language|; empty when the
// table of that language lacks it.
std::wstring LoadLocalizedString(HMODULE module, WORD language, UINT id);

// The modal "couldn't install" box: caption 484, text 485, a line feed and |text_id|.
void ShowInstallErrorBox(WORD language, UINT text_id);

// Brings the first visible top-level window of |process_id| to the foreground.
void BringProcessWindowToTop(uint32_t process_id);

// Lets |message| reach |window| from processes of lower integrity. True on success, and on systems
// without message filtering.
bool AllowWindowMessage(HWND window, UINT message);

// "--silent" anywhere in the raw process command line; also true when it cannot be read.
bool IsSilentCommandLine();

}  // namespace lite_installer

#endif  // LITE_INSTALLER_SYSTEM_HELPERS_WIN_H_
