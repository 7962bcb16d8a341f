// The thread a window-mode installation runs on, and the two events that steer it: stop (the window
// closes or the user cancels) and continue (the user clicked Install, the one hand-off of the user's
// choices from the window thread). A silent installation runs on the calling thread and uses the
// events the same way.
#ifndef LITE_INSTALLER_INSTALL_INSTALL_THREAD_WIN_H_
#define LITE_INSTALLER_INSTALL_INSTALL_THREAD_WIN_H_

#include <windows.h>

#include <cstdint>

#include "base/scoped_handle_win.h"

namespace lite_installer {

class InstallThread {
 public:
  // Starts a thread as _beginthreadex does; tests replace it to see a thread that cannot start.
  using ThreadStartFunction = uintptr_t (*)(void* security, unsigned stack_size, unsigned(__stdcall* start)(void*),
                                            void* argument, unsigned flags, unsigned* thread_id);
  using Body = void (*)(void* argument);

  // How long Stop waits for the thread by default, and how long End waits before it ends the process.
  static constexpr DWORD kExitTimeoutMs = 60000;
  // What End does with a thread that did not stop: the process's end. Tests replace it.
  using HungThreadHandler = void (*)(HANDLE thread, UINT exit_code);

  // Creates both events, manual-reset and not set.
  InstallThread();
  InstallThread(const InstallThread&) = delete;
  InstallThread& operator=(const InstallThread&) = delete;
  // The owner has ended the thread (End) before; without it the process ends like a hung thread.
  ~InstallThread() { End(kExitCodeWithoutOwnerEnd); }

  // Stops the thread and waits for it a bounded time. A thread still running then may hold any lock
  // of the process (the heap's, the loader's, the log's): ending it alone could leave one held for
  // ever, and tearing down what it uses would pull the ground from under it. So the process ends
  // there, at once and with |exit_code_if_hung|, running no further code of its own. The owner calls
  // it before it tears down anything the thread uses.
  void End(UINT exit_code_if_hung);

  // Clears both events and runs |body|(|argument|) on a new thread with COM started. False when a
  // thread runs already or none could be started.
  bool Start(Body body, void* argument);
  bool IsRunning() const { return thread_.IsValid(); }
  // For a run on the calling thread: stop cleared, continue set.
  void PrepareToRunHere();

  // Lets the installation go on after the download.
  void Continue() { ::SetEvent(continue_event_.Get()); }
  // Waits for continue or stop; true when continue ended the wait. A set stop wins.
  bool WaitForContinue() const;
  bool IsStopped() const { return ::WaitForSingleObject(stop_event_.Get(), 0) == WAIT_OBJECT_0; }
  HANDLE stop_event() const { return stop_event_.Get(); }
  HANDLE continue_event() const { return continue_event_.Get(); }

  // Sets stop and waits up to |timeout_ms| for the thread. False on time-out; true also without a thread.
  bool Stop(DWORD timeout_ms);
  // The same for the exit time-out (a minute unless a test shortened it). A thread that already
  // failed to stop within it is not waited for again, here or in End: closing the window after a
  // hang takes one time-out, not two.
  bool Stop();

  void set_exit_timeout_for_testing(DWORD ms) { exit_timeout_ms_ = ms; }
  void set_hung_thread_handler_for_testing(HungThreadHandler handler) { hung_thread_handler_ = handler; }
  void set_thread_start_for_testing(ThreadStartFunction thread_start) { thread_start_ = thread_start; }

 private:
  struct Launch {
    Body body;
    void* argument;
  };
  static unsigned __stdcall ThreadMain(void* launch);
  static void EndProcessNow(HANDLE thread, UINT exit_code);
  static constexpr UINT kExitCodeWithoutOwnerEnd = 400;

  base::ScopedHandle stop_event_;
  base::ScopedHandle continue_event_;
  base::ScopedHandle thread_;
  Launch launch_ = {};
  DWORD exit_timeout_ms_ = kExitTimeoutMs;
  bool timed_out_ = false;
  ThreadStartFunction thread_start_;
  HungThreadHandler hung_thread_handler_ = &EndProcessNow;
};

}  // namespace lite_installer

#endif  // LITE_INSTALLER_INSTALL_INSTALL_THREAD_WIN_H_
