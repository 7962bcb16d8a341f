#include "base/seh_guard_win.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "test_support_win.h"

// Delay-imported from a library no system has, and from version.dll, which lacks it.
extern "C" void WINAPI KorvelAbsentFunction();
extern "C" void WINAPI KorvelNoSuchFunction();

namespace {

constexpr DWORD kTestCode = 0xE0C0FFEE;
constexpr DWORD kOutsideCode = 0xE0001234;

void WriteThroughNull() {
  volatile int* volatile nowhere = nullptr;
  *nowhere = 1;
}

TEST(SehGuardTest, ReturnsTrueWhenTheCallReturns) {
  int calls = 0;
  base::GuardedException caught;
  caught.code = 7;
  EXPECT_TRUE(base::RunWithExceptionGuard([&] { ++calls; }, &caught));
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(caught.code, 0u);
}

TEST(SehGuardTest, StopsRaisedExceptionsAndAccessViolationsAgainAndAgain) {
  struct Case {
    const char* name;
    void (*call)();
    DWORD code;
  };
  const Case cases[] = {
      {"raised", [] { ::RaiseException(kTestCode, 0, 0, nullptr); }, kTestCode},
      {"raised, non-continuable", [] { ::RaiseException(kTestCode, EXCEPTION_NONCONTINUABLE, 0, nullptr); }, kTestCode},
      {"access violation", &WriteThroughNull, EXCEPTION_ACCESS_VIOLATION},
  };
  for (int round = 0; round < 3; ++round) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      bool after_fault = false;
      base::GuardedException caught;
      EXPECT_FALSE(base::RunWithExceptionGuard(
          [&] {
            c.call();
            after_fault = true;
          },
          &caught));
      EXPECT_FALSE(after_fault);
      EXPECT_EQ(caught.code, c.code);
      EXPECT_EQ(caught.module_name, "");
      EXPECT_EQ(caught.function_name, "");
    }
  }
  // Nothing is left armed: a plain call afterwards still works, and the result may be ignored.
  int value = 0;
  EXPECT_TRUE(base::RunWithExceptionGuard([&] { value = 5; }, nullptr));
  EXPECT_EQ(value, 5);
}

TEST(SehGuardTest, TheInnermostGuardTakesTheException) {
  base::GuardedException outer_caught;
  base::GuardedException inner_caught;
  bool inner_result = true;
  bool outer_went_on = false;
  EXPECT_FALSE(base::RunWithExceptionGuard(
      [&] {
        inner_result = base::RunWithExceptionGuard(&WriteThroughNull, &inner_caught);
        outer_went_on = true;
        ::RaiseException(kTestCode, 0, 0, nullptr);
      },
      &outer_caught));
  EXPECT_FALSE(inner_result);
  EXPECT_EQ(inner_caught.code, static_cast<uint32_t>(EXCEPTION_ACCESS_VIOLATION));
  EXPECT_TRUE(outer_went_on);
  EXPECT_EQ(outer_caught.code, kTestCode);
}

TEST(SehGuardTest, CxxExceptionsPassThroughAndLeaveNoGuardBehind) {
  EXPECT_THROW(base::RunWithExceptionGuard([] { throw std::runtime_error("through"); }, nullptr), std::runtime_error);
  bool caught_inside = false;
  EXPECT_TRUE(base::RunWithExceptionGuard(
      [&] {
        try {
          throw std::runtime_error("inside");
        } catch (const std::runtime_error&) {
          caught_inside = true;
        }
      },
      nullptr));
  EXPECT_TRUE(caught_inside);
  base::GuardedException caught;
  EXPECT_FALSE(base::RunWithExceptionGuard(&WriteThroughNull, &caught));
  EXPECT_EQ(caught.code, static_cast<uint32_t>(EXCEPTION_ACCESS_VIOLATION));
}

// The program's delay-load hook raises the failure after its message logic; under "--silent" it
// shows no box, so the calls run in a silent child.
TEST(SehGuardTest, NamesTheLibraryAndFunctionOfAFailedDelayLoad) {
  test::ScopedTempDir dir;
  const std::wstring report = dir.path() + L"guard.txt";
  base::ScopedHandle child = test::StartChild(L"guard-delay-load \"" + report + L"\" --silent");
  ASSERT_TRUE(child.IsValid());
  ASSERT_EQ(test::WaitForExitCode(child.Get()), 0u);
  const std::vector<std::string> lines = test::SplitLines(test::ReadFileBytes(report));
  const std::vector<std::string> expected = {
      "3228369022 korvel_missing_library.dll KorvelAbsentFunction",
      "3228369022 korvel_missing_library.dll KorvelAbsentFunction",
      "3228369023 version.dll KorvelNoSuchFunction",
      "after",
  };
  EXPECT_EQ(lines, expected);
}

TEST(SehGuardTest, AnExceptionOutsideEveryGuardStillEndsTheProcess) {
  base::ScopedHandle child = test::StartChild(L"raise-outside-guard");
  ASSERT_TRUE(child.IsValid());
  EXPECT_EQ(test::WaitForExitCode(child.Get()), kOutsideCode);
}

LONG WINAPI ExitWithCode(EXCEPTION_POINTERS*) { return EXCEPTION_EXECUTE_HANDLER; }

}  // namespace

// Child role: calls missing delay-loaded functions under guards and writes what each guard saw.
int GuardDelayLoadChild(const std::vector<std::wstring>& args) {
  if (args.empty()) return 2;
  std::string text;
  void (*const calls[])() = {[] { KorvelAbsentFunction(); }, [] { KorvelAbsentFunction(); },
                             [] { KorvelNoSuchFunction(); }};
  for (auto call : calls) {
    base::GuardedException caught;
    if (base::RunWithExceptionGuard(call, &caught)) return 3;
    text += std::to_string(caught.code) + " " + caught.module_name + " " + caught.function_name + "\n";
  }
  text += "after\n";
  test::WriteFileBytes(args[0], text);
  return 0;
}

// Child role: after a guard has stopped one exception, an exception outside any guard ends the
// process with its code.
int RaiseOutsideGuardChild(const std::vector<std::wstring>&) {
  if (base::RunWithExceptionGuard([] { ::RaiseException(kTestCode, 0, 0, nullptr); }, nullptr)) return 3;
  ::SetUnhandledExceptionFilter(&ExitWithCode);
  ::RaiseException(kOutsideCode, 0, 0, nullptr);
  return 4;
}
