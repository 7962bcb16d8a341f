// An exception no handler takes ends the process through the top-level filter, with the program's
// own code: the crash reporter sees it as it sees any crash.
#include "base/terminate_handler_win.h"

#include <windows.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "test_support_win.h"

namespace {

LONG WINAPI EndWithTheExceptionCode(EXCEPTION_POINTERS*) { return EXCEPTION_EXECUTE_HANDLER; }

[[noreturn]] void ThrowPastEveryHandler() { throw std::runtime_error("nobody catches this"); }

TEST(TerminateHandlerTest, AnUncaughtExceptionReachesTheTopLevelFilter) {
  base::ScopedHandle child = test::StartChild(L"uncaught-exception");
  ASSERT_TRUE(child.IsValid());
  test::ScopedProcessEnd end(child.Get());
  EXPECT_EQ(test::WaitForExitCode(child.Get()), base::kTerminateExceptionCode);
}

}  // namespace

// Child role: the filter ends the process with the exception's code; returning would mean that
// terminate came back.
int UncaughtExceptionChild(const std::vector<std::wstring>&) {
  ::SetUnhandledExceptionFilter(&EndWithTheExceptionCode);
  ThrowPastEveryHandler();
}
