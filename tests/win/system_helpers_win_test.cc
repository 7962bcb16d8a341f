/*
 * Tests the installer's Windows helpers: the single-instance lock, the CPU feature check,
 * per-language string loading, bringing another process's window forward, the message filter,
 * silent-flag detection and the delay-load failure hook. Anything that needs a second process
 * starts this test binary again as a child in a named role through test::StartChild. Named events
 * order the steps between parent and child: the parent creates an event before starting the child
 * and waits for the child to signal it. Each child's exit code or report file carries its result
 * back.
 */
#include "lite_installer/system_helpers_win.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/log_statement.h"
#include "base/windows_version.h"
#include "gtest_support/log_capture.h"
#include "resource_ids.h"
#include "test_support_win.h"

namespace lite_installer {
namespace {

std::wstring InstallerPath() { return test::SelfDirectory() + L"lite_installer.exe"; }

TEST(InstanceLock, HeldOrAbandonedMutexCountsAsAnotherInstance) {
  const std::wstring name = test::UniqueName(L"Local\\korvel-lock-");
  {
    InstanceLock first(name.c_str());
    EXPECT_TRUE(first.Acquire());
  }
  // Released at destruction: the next instance gets it.
  {
    InstanceLock again(name.c_str());
    EXPECT_TRUE(again.Acquire());
  }

  const std::wstring ready = test::UniqueName(L"korvel-ready-");
  // Manual-reset and created before the child starts, so the child's signal cannot be missed.
  base::ScopedHandle ready_event(::CreateEventW(nullptr, TRUE, FALSE, ready.c_str()));
  base::ScopedHandle holder = test::StartChild(L"hold-mutex " + name + L" 3000 " + ready);
  ASSERT_TRUE(test::WaitForNamedEvent(ready_event.Get()));
  {
    InstanceLock second(name.c_str());
    const DWORD start = ::GetTickCount();
    EXPECT_FALSE(second.Acquire());
    EXPECT_LT(::GetTickCount() - start, 1000u) << "acquire must not wait";
  }
  EXPECT_EQ(test::WaitForExitCode(holder.Get()), 0u);

  // The mutex stays alive through our handle while a child ends owning it.
  InstanceLock survivor(name.c_str());
  base::ScopedHandle abandoner = test::StartChild(L"abandon-mutex " + name);
  EXPECT_EQ(test::WaitForExitCode(abandoner.Get()), 0u);
  // The child ended while owning the mutex, so it is abandoned; the lock counts that as another
  // instance.
  EXPECT_FALSE(survivor.Acquire());
  // Our failed acquire did not keep it: the next start is the only instance again.
  base::ScopedHandle checker = test::StartChild(L"try-mutex " + name);
  EXPECT_EQ(test::WaitForExitCode(checker.Get()), 0u);

  // A name in an unknown namespace cannot be created, and Acquire reports that as failure.
  InstanceLock unnamable(L"NoSuchNamespace\\korvel-lock");
  EXPECT_FALSE(unnamable.Acquire());
}

TEST(CpuCheck, AsksForSse2AndSse3) {
  struct Case {
    bool (*query)(DWORD);
    bool supported;
    int text_id;
  } cases[] = {
      {[](DWORD f) { return f == PF_XMMI64_INSTRUCTIONS_AVAILABLE || f == PF_SSE3_INSTRUCTIONS_AVAILABLE; }, true, 0},
      {[](DWORD f) { return f == PF_XMMI64_INSTRUCTIONS_AVAILABLE; }, false, 487},
      {[](DWORD f) { return f == PF_SSE3_INSTRUCTIONS_AVAILABLE; }, false, 486},
      {[](DWORD) { return false; }, false, 487},
  };
  // query replaces the system feature check. With neither feature present, the SSE2-only case's id
  // 487 is reported, so the lack of SSE2 is found first.
  for (const Case& c : cases) {
    int text_id = 0;
    EXPECT_EQ(IsCpuSupported(&text_id, c.query), c.supported);
    EXPECT_EQ(text_id, c.text_id);
  }
  // A null text pointer is allowed, and the default query reads the real processor.
  EXPECT_TRUE(IsCpuSupported(nullptr)) << "the machine running the tests has both";
}

TEST(LocalizedStrings, ErrorBoxTextsComeFromTheRequestedLanguageOnly) {
  HMODULE installer = ::LoadLibraryExW(InstallerPath().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(installer, nullptr);
  const WORD english = MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US);
  EXPECT_EQ(LoadLocalizedString(installer, english, IDS_INSTALL_ERROR_CAPTION), L"Korvel Browser Installation");
  EXPECT_EQ(LoadLocalizedString(installer, english, IDS_INSTALL_ERROR_TEXT),
            L"Couldn't install Korvel Browser on this computer.");
  EXPECT_EQ(LoadLocalizedString(installer, english, IDS_CPU_LACKS_SSE2), L"Your processor does not support SSE2.");
  EXPECT_EQ(LoadLocalizedString(installer, english, IDS_CPU_LACKS_SSE3), L"The processor doesn't support SSE3.");
  // An id with no string gives empty text.
  EXPECT_EQ(LoadLocalizedString(installer, english, 483), L"");
  // Only the exact requested language is used: English (UK) finds nothing, although English (US)
  // has the caption.
  EXPECT_EQ(LoadLocalizedString(installer, MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_UK), IDS_INSTALL_ERROR_CAPTION),
            L"");
  ::FreeLibrary(installer);
}

TEST(BringProcessWindowToTop, ActivatesTheOtherProcessWindow) {
  {
    test::ScopedLogCapture capture;
    ::SetLastError(ERROR_INVALID_PARAMETER);
    // Process id 0 is rejected with one error line whose text carries the preset last error, 87.
    BringProcessWindowToTop(0);
    ASSERT_EQ(capture.lines().size(), 1u);
    EXPECT_EQ(capture.lines()[0].severity, base::LOG_ERROR);
    EXPECT_EQ(capture.lines()[0].function, "BringProcessWindowToTop");
    EXPECT_EQ(capture.messages()[0].rfind("Failed to bring process window to top: wrong process id - 87, ", 0), 0u)
        << capture.messages()[0];
  }

  const std::wstring ready = test::UniqueName(L"korvel-ready-");
  const std::wstring release = test::UniqueName(L"korvel-release-");
  base::ScopedHandle ready_event(::CreateEventW(nullptr, TRUE, FALSE, ready.c_str()));
  base::ScopedHandle release_event(::CreateEventW(nullptr, TRUE, FALSE, release.c_str()));
  base::ScopedHandle child = test::StartChild(L"show-window " + ready + L" " + release);
  ASSERT_TRUE(test::WaitForNamedEvent(ready_event.Get()));

  // Our own window takes the foreground first.
  HWND own = ::CreateWindowExW(0, L"STATIC", L"korvel test", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr, nullptr,
                               nullptr, nullptr);
  ASSERT_NE(own, nullptr);
  ::SetForegroundWindow(own);
  DWORD owner = 0;
  ::GetWindowThreadProcessId(::GetForegroundWindow(), &owner);
  EXPECT_EQ(owner, ::GetCurrentProcessId());

  // The child's window replaces ours as the foreground window.
  BringProcessWindowToTop(::GetProcessId(child.Get()));
  ::GetWindowThreadProcessId(::GetForegroundWindow(), &owner);
  EXPECT_EQ(owner, ::GetProcessId(child.Get()));

  ::SetEvent(release_event.Get());
  EXPECT_EQ(test::WaitForExitCode(child.Get()), 0u);
  ::DestroyWindow(own);
}

TEST(AllowWindowMessage, LetsMessagesThroughOrHasNothingToDo) {
  HWND window = ::CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  const UINT message = ::RegisterWindowMessageW(L"korvel.lite.test_message");
  EXPECT_TRUE(AllowWindowMessage(window, message));
  {
    // Reports version 5.1, so there is no filter to change and even a null window succeeds.
    base::ScopedOsVersionOverride xp({5, 1, 2600, 0});
    EXPECT_TRUE(AllowWindowMessage(nullptr, message)) << "nothing to filter before Vista";
  }
  ::DestroyWindow(window);
}

TEST(IsSilentCommandLine, LooksForTheExactTextAnywhere) {
  struct Case {
    const wchar_t* arguments;
    DWORD silent;
  } cases[] = {
      {L"--silent", 1}, {L"--x=--silent", 1}, {L"--silently", 1}, {L"--SILENT", 0}, {L"-silent /silent", 0},
  };
  // Exit code 1 when --silent appears anywhere as a case-sensitive substring: --silently and
  // --x=--silent count, --SILENT and /silent do not.
  for (const Case& c : cases) {
    base::ScopedHandle child = test::StartChild(std::wstring(L"is-silent ") + c.arguments);
    EXPECT_EQ(test::WaitForExitCode(child.Get()), c.silent) << testing::PrintToString(c.arguments);
  }
}

// The hook is the program's delay-load hook: a missing library or function ends the process with the
// delay-load exception, after the text was kept for the crash report. "--silent" keeps the box away.
TEST(DelayLoadFailureHandler, EndsTheProcessAndKeepsTheText) {
  struct Case {
    const wchar_t* role;
    DWORD exit_code;
    std::string text;
  } cases[] = {
      {L"delay-missing-library", 0xC06D007E, "Windows dll is not found: korvel_missing_library.dll"},
      {L"delay-missing-function", 0xC06D007F, "Function KorvelNoSuchFunction not found in Windows dll version.dll"},
  };
  for (const Case& c : cases) {
    // A fresh directory for each case, so the first case's report cannot satisfy the second.
    test::ScopedTempDir temp;
    const std::wstring report = temp.path() + L"report.txt";
    base::ScopedHandle child = test::StartChild(std::wstring(c.role) + L" " + report + L" --silent");
    EXPECT_EQ(test::WaitForExitCode(child.Get()), c.exit_code);
    EXPECT_EQ(test::ReadFileBytes(report), c.text);
  }
}

}  // namespace
}  // namespace lite_installer
