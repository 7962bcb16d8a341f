// The crash reporter's set-up: the fixed annotations and the dump's path, the exception filter it
// installs, chains and removes, and the DLLs it loads before any crash.
#include <windows.h>
// After <windows.h>, which it needs.
#include <tlhelp32.h>

#include <gtest/gtest.h>

#include <cwctype>
#include <regex>
#include <set>
#include <string>

#include "base/scoped_handle_win.h"
#include "base/utf_string.h"
#include "crash/scoped_crash_reporter_win.h"
#include "crash_reporter_test_support_win.h"
#include "gtest_support/log_capture.h"

namespace upload_file_minicrashpad {
namespace {

TEST_F(CrashReporterTest, ConstructionSetsTheFixedAnnotationsAndTheDumpPath) {
  struct Case {
    std::string stored_id;
    std::string uid;
  } cases[] = {
      {"{0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0}", "0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0"},
      {"0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0", "0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0"},
      {"not a guid", "00000000-0000-0000-0000-000000000000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored_id);
    SetUserId(c.stored_id);
    test::ScopedLogCapture log;
    ScopedCrashReporter reporter("http://127.0.0.1:1", kVersion);
    const ScopedCrashReporter::Impl& impl = *reporter.impl();
    EXPECT_EQ(log.Logged("uid not found, use empty"), c.stored_id == "not a guid");
    const Annotations& annotations = impl.annotations();
    const std::string report_id = FormatCrashGuid(impl.report_id());
    EXPECT_TRUE(
        std::regex_match(report_id, std::regex("[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}")));
    EXPECT_EQ(annotations, (Annotations{{"uid", c.uid},
                                        {"report_id", report_id},
                                        {"ver", kVersion},
                                        {"plat", "Win32"},
                                        {"prod", "Korvel"},
                                        {"gzip_enabled", "true"}}));
    // The system's temporary directory ends with a separator; one more is added all the same.
    EXPECT_EQ(impl.dump_path(), temp_.path() + L"\\" + base::Utf8ToWide(report_id) + L".dmp");
    EXPECT_TRUE(impl.filter_installed());
  }
}

TEST_F(CrashReporterTest, AnnotationsIgnoreEmptyTextsAndKeepTheLastValue) {
  ScopedCrashReporter reporter("http://127.0.0.1:1", kVersion);
  reporter.SetAnnotation("brand_id", "first");
  reporter.SetAnnotation("brand_id", "second");
  reporter.SetAnnotation("empty_value", "");
  reporter.SetAnnotation("", "empty key");
  const Annotations& annotations = reporter.impl()->annotations();
  EXPECT_EQ(annotations.at("brand_id"), "second");
  EXPECT_EQ(annotations.count("empty_value"), 0u);
  EXPECT_EQ(annotations.count(""), 0u);
}

// The filter that was there before the reporter, and what it was asked.
struct Previous {
  static inline EXCEPTION_POINTERS* seen = nullptr;
  static LONG WINAPI Filter(EXCEPTION_POINTERS* pointers) {
    seen = pointers;
    return EXCEPTION_EXECUTE_HANDLER;
  }
};

// The reporter is the process's filter while it lives; the previous one comes back afterwards and
// is asked about every exception the reporter saw.
TEST_F(CrashReporterTest, FilterIsInstalledChainedAndRemoved) {
  const LPTOP_LEVEL_EXCEPTION_FILTER original = ::SetUnhandledExceptionFilter(&Previous::Filter);
  // Whatever fails below, the tests after this one run under the filter they started with.
  struct RestoreFilter {
    LPTOP_LEVEL_EXCEPTION_FILTER filter;
    ~RestoreFilter() { ::SetUnhandledExceptionFilter(filter); }
  } restore{original};
  {
    ScopedCrashReporter reporter("http://127.0.0.1:1", kVersion);
    const LPTOP_LEVEL_EXCEPTION_FILTER installed = ::SetUnhandledExceptionFilter(nullptr);
    ::SetUnhandledExceptionFilter(installed);
    EXPECT_NE(installed, &Previous::Filter);
    ASSERT_NE(installed, nullptr);
    FakeCrash crash;
    // Through the installed filter itself: the upload fails (nobody listens), the answer is the previous filter's.
    EXPECT_EQ(installed(&crash.pointers), EXCEPTION_EXECUTE_HANDLER);
    EXPECT_EQ(Previous::seen, &crash.pointers);
    EXPECT_TRUE(test::FileExists(reporter.impl()->dump_path()));
    ::DeleteFileW(reporter.impl()->dump_path().c_str());
  }
  EXPECT_EQ(::SetUnhandledExceptionFilter(original), &Previous::Filter);
}

// The names of the modules loaded in this process, in lower case.
std::set<std::wstring> LoadedModules() {
  std::set<std::wstring> names;
  const base::ScopedHandle snapshot(::CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, 0));
  MODULEENTRY32W entry = {};
  entry.dwSize = sizeof(entry);
  for (BOOL more = ::Module32FirstW(snapshot.Get(), &entry); more; more = ::Module32NextW(snapshot.Get(), &entry)) {
    std::wstring name = entry.szModule;
    for (wchar_t& c : name) c = static_cast<wchar_t>(::towlower(c));
    names.insert(name);
  }
  return names;
}

// Run in a process of its own by the test below: in this one, earlier tests have loaded WinHTTP.
// Setting the reporter up loads every DLL its filter uses, and the filter then uploads without loading
// any: a crashed thread may hold the loader's lock, and a missing DLL must not end in a message box there.
TEST_F(CrashReporterTest, DISABLED_FilterLoadsNoDllInAFreshProcess) {
  const CrashServer server(L"accepting");
  ASSERT_TRUE(server.running());
  ASSERT_EQ(::GetModuleHandleW(L"winhttp.dll"), nullptr) << "loaded before the reporter";
  const size_t uploads_before = server.Uploads().size();
  ScopedCrashReporter reporter(server.origin(), kVersion);
  for (const wchar_t* dll : {L"winhttp.dll", L"version.dll", L"dbghelp.dll"}) {
    EXPECT_NE(::GetModuleHandleW(dll), nullptr) << base::WideToUtf8(dll) << " is not loaded after the set-up";
  }
  const std::set<std::wstring> before = LoadedModules();
  ASSERT_FALSE(before.empty());
  FakeCrash crash;
  reporter.impl()->HandleException(&crash.pointers);
  std::string loaded_by_filter;
  for (const std::wstring& name : LoadedModules()) {
    if (!before.count(name)) loaded_by_filter += " " + base::WideToUtf8(name);
  }
  EXPECT_EQ(loaded_by_filter, "");
  EXPECT_EQ(server.Uploads().size(), uploads_before + 1);
  EXPECT_FALSE(test::FileExists(reporter.impl()->dump_path()));
}

TEST_F(CrashReporterTest, FilterLoadsNoDll) {
  const CrashServer server(L"accepting");
  KORVEL_NEEDS_SERVERS(server.running());
  const base::ScopedHandle child(test::StartProcess(
      test::SelfPath(),
      L"--gtest_also_run_disabled_tests --gtest_filter=CrashReporterTest.DISABLED_FilterLoadsNoDllInAFreshProcess"));
  ASSERT_TRUE(child.IsValid());
  const test::ScopedProcessEnd end(child.Get());
  EXPECT_EQ(test::WaitForExitCode(child.Get(), 120000), 0u) << "the child's own output names the failure";
}

}  // namespace
}  // namespace upload_file_minicrashpad
