// An exception no handler takes ends the process through the top-level filter, with the program's
// own code: the crash reporter sees it as it sees any crash.
#include "base/terminate_handler_win.h"

#include <windows.h>

#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/seh_guard_win.h"
#include "gtest/gtest.h"
#include "test_support_win.h"

namespace {

LONG WINAPI EndWithTheExceptionCode(EXCEPTION_POINTERS*) { return EXCEPTION_EXECUTE_HANDLER; }

[[noreturn]] void ThrowPastEveryHandler() { throw std::runtime_error("nobody catches this"); }

// Thrown where nothing catches it, and thrown inside a guarded call: the guard stops structured
// exceptions of error severity, but not the terminate handler's, which must still reach the filter.
TEST(TerminateHandlerTest, AnUncaughtExceptionReachesTheTopLevelFilter) {
  for (const wchar_t* how : {L"thrown", L"in-guard"}) {
    SCOPED_TRACE(testing::Message() << how);
    base::ScopedHandle child = test::StartChild(std::wstring(L"uncaught-exception ") + how);
    ASSERT_TRUE(child.IsValid());
    test::ScopedProcessEnd end(child.Get());
    EXPECT_EQ(test::WaitForExitCode(child.Get()), base::kTerminateExceptionCode);
  }
}

}  // namespace

// Child role: the filter ends the process with the exception's code; returning would mean that
// terminate came back.
int UncaughtExceptionChild(const std::vector<std::wstring>& args) {
  ::SetUnhandledExceptionFilter(&EndWithTheExceptionCode);
  if (!args.empty() && args[0] == L"in-guard") {
    base::RunWithExceptionGuard([] { std::terminate(); }, nullptr);
    return 1;
  }
  ThrowPastEveryHandler();
}
