// The elevated copy of the installer, seen from the installer that started it: the copy waits on
// the go event until the download is done and the user has clicked Install, then reads the delayed
// parameters and runs setup. The holder releases it (or tells it to cancel), waits for it, and
// terminates it if it hangs.
#ifndef LITE_INSTALLER_ELEVATION_ELEVATED_PROCESS_HOLDER_WIN_H_
#define LITE_INSTALLER_ELEVATION_ELEVATED_PROCESS_HOLDER_WIN_H_

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>

#include "base/scoped_handle_win.h"
#include "lite_installer/elevation/delayed_params.h"
#include "lite_installer/install/installer.h"

namespace lite_installer {

class Installer::ElevatedProcessHolder {
 public:
  // Named auto-reset events in the logon session's namespace, opened by the elevated copy.
  static constexpr char kGoEventName[] = "1e7e1b7a-5700-9aaa-b2a3-44d8fc1c12a0";
  static constexpr char kCancelEventName[] = "bfe71f7a-24f2-5123-f968-0f14707eb8f9";
  // How long the destruction waits for the copy before it terminates it.
  static constexpr DWORD kFinishTimeoutMs = 30000;
  static constexpr uint32_t kNoExitCode = 0xFFFFFFFF;
  // The exit code a forcibly ended copy gets (not 0, which would read as success), and how long
  // the end may take.
  static constexpr UINT kTerminatedExitCode = 0xFFFFFFFF;
  static constexpr DWORD kTerminationWaitMs = 5000;

  // Creates one of the named events: auto-reset, not signalled, usable only by this user's processes.
  // None when that fails or when an event of that name exists already.
  static base::ScopedHandle CreateNamedEvent(const char* name);
  // A holder with both named events freshly created.
  static std::unique_ptr<ElevatedProcessHolder> Create();

  // Takes both events. |finish_timeout_ms| bounds the wait of EnsureProcessFinished.
  ElevatedProcessHolder(base::ScopedHandle go_event, base::ScopedHandle cancel_event,
                        DWORD finish_timeout_ms = kFinishTimeoutMs);
  ElevatedProcessHolder(const ElevatedProcessHolder&) = delete;
  ElevatedProcessHolder& operator=(const ElevatedProcessHolder&) = delete;

  // Takes the started copy and the owner window of its elevation prompt (either may be none).
  virtual void SetProcess(HANDLE process, HWND prompt_window);
  // A copy that was never released is told to cancel; then it gets the bounded wait.
  virtual ~ElevatedProcessHolder();
  // Releases the copy and waits for it or for |stop_event|. True when the copy ended with 0.
  virtual bool RunModule(HANDLE stop_event);
  // Waits a bounded time for the copy, terminates it if it is still running, then closes everything.
  // A copy that ended by itself leaves its exit code in exit_code().
  virtual void EnsureProcessFinished();
  // After RunModule gave up on the stop event: a released copy goes on running setup, and its exit
  // code is setup's result. Waits for it as the destruction would (EnsureProcessFinished); true when
  // it ended by itself with 0. False at once for a copy that was never released.
  bool FinishReleasedCopy();

  // Closes the process and both events and destroys the prompt window.
  void Close();

  // Stores the values the copy needs into the shared block. False, with the values logged and
  // nothing written, when a path is longer than 260 characters or a time text longer than 32.
  static bool WriteDelayedParams(const DelayedParamsValues& values);

  // Both events were created: a copy may be started to wait on them.
  bool HasEvents() const { return go_event_.IsValid() && cancel_event_.IsValid(); }
  bool go_signalled() const { return go_signalled_; }
  bool forcibly_terminated() const { return forcibly_terminated_; }
  // The copy's exit code once RunModule or EnsureProcessFinished saw it end; kNoExitCode before.
  uint32_t exit_code() const { return exit_code_; }

 private:
  // Reads the ended copy's exit code into exit_code_; logs a failure.
  void ReadExitCode();
  void DestroyPromptWindow();

  base::ScopedHandle process_;
  HWND prompt_window_ = nullptr;
  base::ScopedHandle go_event_;
  base::ScopedHandle cancel_event_;
  bool go_signalled_ = false;
  bool forcibly_terminated_ = false;
  uint32_t exit_code_ = kNoExitCode;
  const DWORD finish_timeout_ms_;
};

}  // namespace lite_installer

#endif  // LITE_INSTALLER_ELEVATION_ELEVATED_PROCESS_HOLDER_WIN_H_
