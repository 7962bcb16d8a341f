#include "lite_installer/install/install_thread_win.h"

#include <objbase.h>
#include <process.h>

#include "base/log_statement.h"

namespace lite_installer {

InstallThread::InstallThread()
    : stop_event_(::CreateEventW(nullptr, TRUE, FALSE, nullptr)),
      continue_event_(::CreateEventW(nullptr, TRUE, FALSE, nullptr)),
      thread_start_(&::_beginthreadex) {}

void InstallThread::End(UINT exit_code_if_hung) {
  if (!thread_.IsValid()) return;
  if (!Stop()) {
    LOG_ERROR_WITH_CODE(::GetLastError()) << "Failed to wait for install async exit. Terminate install_thread_";
    LOG(ERROR) << "The process ends with code " << exit_code_if_hung << " while the install thread still runs.";
    hung_thread_handler_(thread_.Get(), exit_code_if_hung);
    // Only a test's handler comes back, once the thread is gone.
    ::WaitForSingleObject(thread_.Get(), INFINITE);
  }
  thread_.Reset(nullptr);
}

// static
void InstallThread::EndProcessNow(HANDLE /*thread*/, UINT exit_code) {
  // No exit handlers, no library detach: nothing that could wait on a lock the thread holds.
  ::TerminateProcess(::GetCurrentProcess(), exit_code);
}

bool InstallThread::Start(Body body, void* argument) {
  if (thread_.IsValid()) return false;
  ::ResetEvent(stop_event_.Get());
  ::ResetEvent(continue_event_.Get());
  launch_ = {body, argument};
  thread_.Reset(reinterpret_cast<HANDLE>(thread_start_(nullptr, 0, &ThreadMain, &launch_, 0, nullptr)));
  if (thread_.IsValid()) return true;
  LOG_ERROR_WITH_CODE(::GetLastError()) << "Cannot start the install thread.";
  return false;
}

// static
unsigned __stdcall InstallThread::ThreadMain(void* launch) {
  // The window's notices run on this thread and open addresses through the shell, which needs COM.
  const HRESULT com = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  const Launch* what = static_cast<const Launch*>(launch);
  what->body(what->argument);
  if (SUCCEEDED(com)) ::CoUninitialize();
  return 0;
}

void InstallThread::PrepareToRunHere() {
  ::ResetEvent(stop_event_.Get());
  ::SetEvent(continue_event_.Get());
}

bool InstallThread::WaitForContinue() const {
  const HANDLE events[] = {stop_event_.Get(), continue_event_.Get()};
  // The stop event comes first, so a set stop wins over a set continue.
  return ::WaitForMultipleObjects(2, events, FALSE, INFINITE) == WAIT_OBJECT_0 + 1;
}

bool InstallThread::Stop(DWORD timeout_ms) {
  if (!thread_.IsValid()) return true;
  ::SetEvent(stop_event_.Get());
  return ::WaitForSingleObject(thread_.Get(), timeout_ms) != WAIT_TIMEOUT;
}

bool InstallThread::Stop() {
  const bool stopped = Stop(timed_out_ ? 0 : exit_timeout_ms_);
  if (!stopped) timed_out_ = true;
  return stopped;
}

}  // namespace lite_installer
