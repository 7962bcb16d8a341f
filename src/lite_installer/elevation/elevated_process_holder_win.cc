#include "lite_installer/elevation/elevated_process_holder_win.h"

#include <utility>

#include "base/log_statement.h"
#include "base/user_object_security_win.h"

namespace lite_installer {

// static
base::ScopedHandle Installer::ElevatedProcessHolder::CreateNamedEvent(const char* name) {
  // Only this user's processes may open the event (the elevated copy has the same user), and only at
  // this process's integrity level or above: a sandboxed process of the user cannot release the copy.
  base::UserObjectSecurity security(EVENT_ALL_ACCESS, base::UserObjectSecurity::Integrity::kCreatorsOrHigher);
  base::ScopedHandle event(::CreateEventA(security.attributes(), FALSE, FALSE, name));
  // An event of that name made by someone else carries their security, and whoever made it could
  // set it: the copy must never wait on it.
  if (event.IsValid() && ::GetLastError() == ERROR_ALREADY_EXISTS) {
    LOG_ERROR_WITH_CODE(ERROR_ALREADY_EXISTS) << "The event " << name << " already exists.";
    return base::ScopedHandle();
  }
  return event;
}

// static
std::unique_ptr<Installer::ElevatedProcessHolder> Installer::ElevatedProcessHolder::Create() {
  return std::make_unique<ElevatedProcessHolder>(CreateNamedEvent(kGoEventName), CreateNamedEvent(kCancelEventName));
}

Installer::ElevatedProcessHolder::ElevatedProcessHolder(base::ScopedHandle go_event, base::ScopedHandle cancel_event,
                                                        DWORD finish_timeout_ms)
    : go_event_(std::move(go_event)), cancel_event_(std::move(cancel_event)), finish_timeout_ms_(finish_timeout_ms) {}

void Installer::ElevatedProcessHolder::SetProcess(HANDLE process, HWND prompt_window) {
  process_.Reset(process);
  if (prompt_window_ != prompt_window) DestroyPromptWindow();
  prompt_window_ = prompt_window;
}

Installer::ElevatedProcessHolder::~ElevatedProcessHolder() {
  if (!process_.IsValid()) {
    Close();
    return;
  }
  // A copy still waiting for go gives up on cancel; one that was released finishes setup.
  if (!go_signalled_) ::SetEvent(cancel_event_.Get());
  EnsureProcessFinished();
}

bool Installer::ElevatedProcessHolder::RunModule(HANDLE stop_event) {
  // A stopped installation never releases the copy: it is cancelled when the holder goes.
  if (::WaitForSingleObject(stop_event, 0) == WAIT_OBJECT_0) {
    LOG_ERROR_WITH_CODE(::GetLastError()) << "The elevated installer was not released due to stop event.";
    return false;
  }
  go_signalled_ = true;
  ::SetEvent(go_event_.Get());

  // The process comes first: when both are signalled, the copy's own result is the better answer.
  const HANDLE handles[] = {process_.Get(), stop_event};
  switch (::WaitForMultipleObjects(2, handles, FALSE, INFINITE)) {
    case WAIT_OBJECT_0:
      ReadExitCode();
      return exit_code_ == 0;
    case WAIT_OBJECT_0 + 1:
      LOG_ERROR_WITH_CODE(::GetLastError()) << "The elevated installer was terminated due to stop event.";
      return false;
    default:
      return false;
  }
}

bool Installer::ElevatedProcessHolder::FinishReleasedCopy() {
  if (!go_signalled_ || !process_.IsValid()) return false;
  EnsureProcessFinished();
  return !forcibly_terminated_ && exit_code_ == 0;
}

void Installer::ElevatedProcessHolder::ReadExitCode() {
  DWORD exit_code = 0;
  if (::GetExitCodeProcess(process_.Get(), &exit_code)) {
    exit_code_ = exit_code;
  } else {
    LOG_ERROR_WITH_CODE(::GetLastError()) << "Failed to get exit code of the elevated installer.";
  }
}

void Installer::ElevatedProcessHolder::EnsureProcessFinished() {
  const DWORD waited = ::WaitForSingleObject(process_.Get(), finish_timeout_ms_);
  if (waited == WAIT_OBJECT_0) ReadExitCode();
  if (waited == WAIT_TIMEOUT) {
    forcibly_terminated_ = true;
    LOG_ERROR_WITH_CODE(::GetLastError()) << "The elevated installer hangs and must be forcibly terminated.";
    // Termination finishes asynchronously; one that was refused leaves the copy running.
    if (!::TerminateProcess(process_.Get(), kTerminatedExitCode) ||
        ::WaitForSingleObject(process_.Get(), kTerminationWaitMs) != WAIT_OBJECT_0) {
      LOG_ERROR_WITH_CODE(::GetLastError()) << "The elevated installer could not be terminated.";
    }
  }
  Close();
}

void Installer::ElevatedProcessHolder::Close() {
  process_.Reset(nullptr);
  go_event_.Reset(nullptr);
  cancel_event_.Reset(nullptr);
  DestroyPromptWindow();
}

void Installer::ElevatedProcessHolder::DestroyPromptWindow() {
  if (!prompt_window_) return;
  // A window can only be destroyed by its own thread. The holder often dies on the install thread
  // while the prompt window belongs to the window thread: that thread is asked to close it.
  if (::GetWindowThreadProcessId(prompt_window_, nullptr) == ::GetCurrentThreadId()) {
    ::DestroyWindow(prompt_window_);
  } else {
    ::PostMessageW(prompt_window_, WM_CLOSE, 0, 0);
  }
  prompt_window_ = nullptr;
}

}  // namespace lite_installer
