// The tests' own helpers for the environment and for waiting: a fault there would make other tests
// pass or fail for the wrong reason.
#include "test_support_win.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr wchar_t kName[] = L"KORVEL_TEST_SUPPORT_VARIABLE";

// Whether |name| is set at all (an empty value counts as set).
bool IsSet(const wchar_t* name) {
  wchar_t buffer[1];
  ::SetLastError(ERROR_SUCCESS);
  return ::GetEnvironmentVariableW(name, buffer, 1) != 0 || ::GetLastError() != ERROR_ENVVAR_NOT_FOUND;
}

TEST(EnvironmentVariable, ReadsValuesOfAnyLength) {
  for (const std::wstring& value : {std::wstring(L"x"), std::wstring(1100, L'v')}) {
    ASSERT_TRUE(::SetEnvironmentVariableW(kName, value.c_str()));
    EXPECT_EQ(test::EnvironmentVariable(kName), value);
  }
  ::SetEnvironmentVariableW(kName, nullptr);
  EXPECT_EQ(test::EnvironmentVariable(kName), L"");
}

TEST(ScopedEnvironmentVariable, RestoresTheValueOrTheAbsence) {
  struct Case {
    const wchar_t* before;  // nullptr: not set
    const wchar_t* during;
  } cases[] = {
      {nullptr, L"new"},
      {L"old", L"new"},
      {L"old", nullptr},
      {L"", L"new"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.before ? c.before : L"(not set)");
    ::SetEnvironmentVariableW(kName, c.before);
    {
      const test::ScopedEnvironmentVariable scoped(kName, c.during);
      EXPECT_EQ(IsSet(kName), c.during != nullptr);
      EXPECT_EQ(test::EnvironmentVariable(kName), c.during ? c.during : L"");
    }
    EXPECT_EQ(IsSet(kName), c.before != nullptr);
    EXPECT_EQ(test::EnvironmentVariable(kName), c.before ? c.before : L"");
  }
  ::SetEnvironmentVariableW(kName, nullptr);
}

// A time-out of 0 asks once; otherwise the predicate is asked until it holds, and no more.
TEST(WaitUntil, AsksUntilThePredicateHolds) {
  struct Case {
    int holds_from_call;  // 0: never
    DWORD timeout_ms;
    bool result;
    int calls;  // -1: not counted (as many as the time-out allows)
  } cases[] = {
      {1, 0, true, 1},
      {0, 0, false, 1},
      {3, 60000, true, 3},
      {0, 200, false, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.holds_from_call << " " << c.timeout_ms);
    int calls = 0;
    EXPECT_EQ(test::WaitUntil(
                  [&] {
                    ++calls;
                    return c.holds_from_call != 0 && calls >= c.holds_from_call;
                  },
                  c.timeout_ms),
              c.result);
    if (c.calls >= 0) {
      EXPECT_EQ(calls, c.calls);
    }
  }
}

}  // namespace
