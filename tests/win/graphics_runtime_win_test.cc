#include "lite_installer/graphics_runtime_win.h"

#include <windows.h>

#include <gtest/gtest.h>

namespace lite_installer {
namespace {

DWORD WINAPI StartTwice(void*) {
  DWORD failures = 0;
  for (int round = 0; round < 2; ++round) {
    GraphicsRuntime runtime;
    if (!runtime.com_initialized()) failures |= 1;
    if (!runtime.gdiplus_started()) failures |= 2;
  }
  return failures;
}

// Started on a thread of its own, as on the entry thread: everything comes up, and a second round
// after the shutdown works as well (the runtime leaves nothing behind that blocks a restart).
TEST(GraphicsRuntime, StartsAndStopsTwiceOnAFreshThread) {
  const HANDLE thread = ::CreateThread(nullptr, 0, &StartTwice, nullptr, 0, nullptr);
  ASSERT_NE(thread, nullptr);
  ASSERT_EQ(::WaitForSingleObject(thread, 30000), WAIT_OBJECT_0);
  DWORD failures = 99;
  ::GetExitCodeThread(thread, &failures);
  ::CloseHandle(thread);
  EXPECT_EQ(failures, 0u);
}

}  // namespace
}  // namespace lite_installer
