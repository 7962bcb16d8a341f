#include "base/seh_guard_win.h"

#include <windows.h>

#include <delayimp.h>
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

void RaiseTestCode() { ::RaiseException(kTestCode, EXCEPTION_NONCONTINUABLE, 0, nullptr); }

// The frames a guarded call passes through on its way to the fault. The fault is reached through a
// pointer, so that the compiler cannot prove the calls free of exceptions and drop their cleanups.
void (*volatile g_fault)() = &WriteThroughNull;
int g_destroyed = 0;
bool g_swallowed = false;

struct CountsDestruction {
  ~CountsDestruction() { ++g_destroyed; }
};

void HoldsAnObject() {
  CountsDestruction object;
  g_fault();
}

void CatchesEverything() {
  try {
    g_fault();
  } catch (...) {
    g_swallowed = true;
  }
}

void CannotThrow() noexcept { g_fault(); }

void HoldsAnObjectOverANoexceptFrame() {
  CountsDestruction object;
  CannotThrow();
}

#if defined(__x86_64__)
// A frame with a termination handler, as system code written with __try/__finally has: it counts
// the unwinds that pass through it.
int g_unwound = 0;
extern "C" EXCEPTION_DISPOSITION korvel_test_unwind_handler(EXCEPTION_RECORD* record, void*, CONTEXT*, void*) {
  if (record->ExceptionFlags & EXCEPTION_UNWINDING) ++g_unwound;
  return ExceptionContinueSearch;
}
extern "C" void korvel_test_under_termination_handler(void (*call)());
asm(R"(
  .text
  .p2align 4
  .globl korvel_test_under_termination_handler
  .def korvel_test_under_termination_handler; .scl 2; .type 32; .endef
  .seh_proc korvel_test_under_termination_handler
korvel_test_under_termination_handler:
  subq $40, %rsp
  .seh_stackalloc 40
  .seh_endprologue
  call *%rcx
  nop
  addq $40, %rsp
  ret
  .seh_handler korvel_test_unwind_handler, @unwind
  .seh_endproc
  .text
)");
#endif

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
      {"raised, non-continuable", &RaiseTestCode, kTestCode},
      {"access violation", &WriteThroughNull, EXCEPTION_ACCESS_VIOLATION},
  };
  for (int round = 0; round < 50; ++round) {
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

// The system handles this fault itself; a guard that took it would fail the call.
TEST(SehGuardTest, LeavesAnExceptionTheCallHandlesToTheCall) {
  void* reserved = ::VirtualAlloc(nullptr, 65536, MEM_RESERVE, PAGE_NOACCESS);
  ASSERT_NE(reserved, nullptr);
  BOOL unreadable = FALSE;
  base::GuardedException caught;
  EXPECT_TRUE(base::RunWithExceptionGuard([&] { unreadable = ::IsBadReadPtr(reserved, 16); }, &caught));
  EXPECT_TRUE(unreadable);
  EXPECT_EQ(caught.code, 0u);
  ::VirtualFree(reserved, 0, MEM_RELEASE);
}

// The abandoned frames are unwound: the termination handler of a frame inside the call runs once,
// and a catch-all or a noexcept frame of this program inside the call neither swallows the failure
// nor ends the process.
TEST(SehGuardTest, UnwindsTheAbandonedFrames) {
  struct Case {
    const char* name;
    void (*frames)();
    void (*fault)();
    DWORD code;
  };
  const Case cases[] = {
      {"access violation", &HoldsAnObject, &WriteThroughNull, EXCEPTION_ACCESS_VIOLATION},
      {"raised", &HoldsAnObject, &RaiseTestCode, kTestCode},
      {"below a catch-all", &CatchesEverything, &WriteThroughNull, EXCEPTION_ACCESS_VIOLATION},
      {"below a noexcept frame", &HoldsAnObjectOverANoexceptFrame, &WriteThroughNull, EXCEPTION_ACCESS_VIOLATION},
  };
  for (int round = 0; round < 20; ++round) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      g_fault = c.fault;
      g_swallowed = false;
      base::GuardedException caught;
#if defined(__x86_64__)
      g_unwound = 0;
      EXPECT_FALSE(base::RunWithExceptionGuard([&] { korvel_test_under_termination_handler(c.frames); }, &caught));
      EXPECT_EQ(g_unwound, 1);
#else
      EXPECT_FALSE(base::RunWithExceptionGuard(c.frames, &caught));
#endif
      EXPECT_EQ(caught.code, c.code);
      EXPECT_FALSE(g_swallowed);
    }
  }
  g_fault = &WriteThroughNull;
}

TEST(SehGuardTest, TheInnermostGuardTakesTheException) {
  base::GuardedException outer_caught;
  base::GuardedException inner_caught;
  bool inner_result = true;
  bool outer_went_on = false;
  EXPECT_FALSE(base::RunWithExceptionGuard(
      [&] {
        CountsDestruction object;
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
  g_destroyed = 0;
  EXPECT_THROW(base::RunWithExceptionGuard(
                   [] {
                     CountsDestruction object;
                     throw std::runtime_error("through");
                   },
                   nullptr),
               std::runtime_error);
  EXPECT_EQ(g_destroyed, 1);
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

// Another module's delay-load helper raises its failure with the load information, as the default
// helper does; the guard names the library and the function from it.
TEST(SehGuardTest, NamesTheLibraryAndFunctionOfAFailedDelayLoad) {
  DelayLoadInfo by_name = {};
  by_name.cb = sizeof(by_name);
  by_name.szDll = "cplib.dll";
  by_name.dlp.fImportByName = TRUE;
  by_name.dlp.szProcName = "CryptoProInit";
  DelayLoadInfo by_ordinal = {};
  by_ordinal.cb = sizeof(by_ordinal);
  by_ordinal.szDll = "version.dll";
  by_ordinal.dlp.fImportByName = FALSE;
  by_ordinal.dlp.dwOrdinal = 7;
  struct Case {
    DWORD code;
    const DelayLoadInfo* info;
    const char* module_name;
    const char* function_name;
  };
  const Case cases[] = {
      {0xC06D007E, &by_name, "cplib.dll", "CryptoProInit"},
      {0xC06D007F, &by_ordinal, "version.dll", ""},
      {kTestCode, &by_name, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    base::GuardedException caught;
    EXPECT_FALSE(base::RunWithExceptionGuard(
        [&] {
          const ULONG_PTR arguments[1] = {reinterpret_cast<ULONG_PTR>(c.info)};
          ::RaiseException(c.code, 0, 1, arguments);
        },
        &caught));
    EXPECT_EQ(caught.code, c.code);
    EXPECT_EQ(caught.module_name, c.module_name);
    EXPECT_EQ(caught.function_name, c.function_name);
  }
}

// This program's own delay-load hook ends the process even inside a guard, even below a catch-all,
// after handing the exception once to the top-level filter. "--silent" keeps the box away.
TEST(SehGuardTest, TheProgramsDelayLoadFailureEndsTheProcessInsideAGuard) {
  struct Case {
    const wchar_t* which;
    DWORD code;
    const char* filter_saw;
  };
  const Case cases[] = {
      {L"library", 0xC06D007E, "3228369022 korvel_missing_library.dll KorvelAbsentFunction"},
      {L"function", 0xC06D007F, "3228369023 version.dll KorvelNoSuchFunction"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    test::ScopedTempDir dir;
    const std::wstring report = dir.path() + L"filter.txt";
    base::ScopedHandle child =
        test::StartChild(L"guard-delay-load \"" + report + L"\" " + std::wstring(c.which) + L" --silent");
    ASSERT_TRUE(child.IsValid());
    test::ScopedProcessEnd end(child.Get());
    EXPECT_EQ(test::WaitForExitCode(child.Get()), c.code);
    EXPECT_EQ(test::SplitLines(test::ReadFileBytes(report)), std::vector<std::string>{c.filter_saw});
  }
}

// After guards have stopped faults on this thread, an exception outside every guard still reaches
// the process's top-level filter.
TEST(SehGuardTest, AnExceptionOutsideEveryGuardStillEndsTheProcess) {
  base::ScopedHandle child = test::StartChild(L"raise-outside-guard");
  ASSERT_TRUE(child.IsValid());
  test::ScopedProcessEnd end(child.Get());
  EXPECT_EQ(test::WaitForExitCode(child.Get()), kOutsideCode);
}

LONG WINAPI ExitWithCode(EXCEPTION_POINTERS*) { return EXCEPTION_EXECUTE_HANDLER; }

std::wstring g_filter_report;

// Appends what it saw, so that a second call would show.
LONG WINAPI RecordDelayLoadException(EXCEPTION_POINTERS* pointers) {
  const EXCEPTION_RECORD* record = pointers->ExceptionRecord;
  std::string line = std::to_string(record->ExceptionCode);
  if (record->NumberParameters >= 1 && record->ExceptionInformation[0]) {
    const auto* info = reinterpret_cast<const DelayLoadInfo*>(record->ExceptionInformation[0]);
    line += std::string(" ") + info->szDll;
    if (info->dlp.fImportByName) line += std::string(" ") + info->dlp.szProcName;
  }
  line += "\n";
  HANDLE file = ::CreateFileW(g_filter_report.c_str(), FILE_APPEND_DATA, 0, nullptr, OPEN_ALWAYS, 0, nullptr);
  if (file != INVALID_HANDLE_VALUE) {
    DWORD written = 0;
    ::WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
    ::CloseHandle(file);
  }
  return EXCEPTION_EXECUTE_HANDLER;
}

}  // namespace

// Child role: calls a missing delay-loaded function inside a guard, below a catch-all; the process
// must end there. Exits with 0 only when the call came back.
int GuardDelayLoadChild(const std::vector<std::wstring>& args) {
  if (args.size() < 2) return 2;
  g_filter_report = args[0];
  void (*const call)() = args[1] == L"library" ? +[] { KorvelAbsentFunction(); } : +[] { KorvelNoSuchFunction(); };
  ::SetUnhandledExceptionFilter(&RecordDelayLoadException);
  base::RunWithExceptionGuard(
      [call] {
        try {
          call();
        } catch (...) {
        }
      },
      nullptr);
  return 0;
}

// Child role: after guards have stopped faults of every kind, an exception outside any guard ends
// the process with its code.
int RaiseOutsideGuardChild(const std::vector<std::wstring>&) {
  void (*const frames[])() = {&HoldsAnObject, &CatchesEverything, &RaiseTestCode};
  for (int round = 0; round < 10; ++round) {
    for (auto call : frames) {
      if (base::RunWithExceptionGuard(call, nullptr)) return 3;
    }
  }
  ::SetUnhandledExceptionFilter(&ExitWithCode);
  ::RaiseException(kOutsideCode, 0, 0, nullptr);
  return 4;
}
