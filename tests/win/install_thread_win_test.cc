// The install thread's end: a thread that does not stop in time ends the whole process with the code
// it is given, before anything it may hold a lock in is torn down.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/scoped_handle_win.h"
#include "lite_installer/install/install_thread_win.h"
#include "test_support_win.h"

// A thread that never ends; End() with a short bound, exit code 731. Returns 1 if End came back.
int HungInstallThreadChild(const std::vector<std::wstring>&) {
  lite_installer::InstallThread thread;
  thread.set_exit_timeout_for_testing(100);
  if (!thread.Start([](void*) { ::Sleep(INFINITE); }, nullptr)) return 2;
  thread.End(731);
  return 1;
}

namespace lite_installer {
namespace {

TEST(InstallThreadTest, AThreadThatDoesNotStopEndsTheProcessWithTheGivenCode) {
  const base::ScopedHandle child = test::StartChild(L"hung-install-thread");
  ASSERT_TRUE(child.IsValid());
  EXPECT_EQ(test::WaitForExitCode(child.Get()), 731u);
}

// The window's close waits for the thread once; when that wait ran out, the end does not wait again
// (were it to, the unbounded time-out set afterwards would never end the test).
TEST(InstallThreadTest, AStopThatRanOutIsNotWaitedForAgainAtTheEnd) {
  InstallThread thread;
  static HANDLE release;
  static UINT hung_code;
  base::ScopedHandle release_event(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
  release = release_event.Get();
  hung_code = 0;
  thread.set_hung_thread_handler_for_testing([](HANDLE, UINT code) {
    hung_code = code;
    ::SetEvent(release);
  });
  thread.set_exit_timeout_for_testing(100);
  ASSERT_TRUE(thread.Start([](void*) { ::WaitForSingleObject(release, INFINITE); }, nullptr));
  EXPECT_FALSE(thread.Stop());
  thread.set_exit_timeout_for_testing(INFINITE);
  thread.End(500);
  EXPECT_EQ(hung_code, 500u);
  EXPECT_FALSE(thread.IsRunning());
}

TEST(InstallThreadTest, AThreadThatStopsInTimeIsJoined) {
  InstallThread thread;
  thread.set_hung_thread_handler_for_testing([](HANDLE, UINT) { ADD_FAILURE() << "the thread stopped in time"; });
  static HANDLE stop;
  stop = thread.stop_event();
  ASSERT_TRUE(thread.Start([](void*) { ::WaitForSingleObject(stop, INFINITE); }, nullptr));
  EXPECT_TRUE(thread.IsRunning());
  thread.End(731);
  EXPECT_FALSE(thread.IsRunning());
}

}  // namespace
}  // namespace lite_installer
