// Start-up hardening: the DLL search path restricted where the system can, a relaunch from a fresh
// directory where it cannot.
#include <windows.h>

#include <aclapi.h>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/scoped_handle_win.h"
#include "base/temp_path.h"
#include "base/utf_string.h"
#include "base/windows_version.h"
#include "gtest_support/log_capture.h"
#include "install_util/async_http_request_sender_win.h"
#include "lite_installer/command_line.h"
#include "lite_installer/config/brand_package_info.h"
#include "lite_installer/elevation/delayed_params_win.h"
#include "lite_installer/elevation/elevated_copy_starter_win.h"
#include "lite_installer/elevation/elevated_installer_ui_win.h"
#include "lite_installer/elevation/elevated_process_holder_win.h"
#include "lite_installer/elevation/elevation_decisions.h"
#include "lite_installer/elevation/uac_util_win.h"
#include "lite_installer/install/installer.h"
#include "lite_installer/install/stat_reporter_win.h"
#include "lite_installer/secure_environment_win.h"
#include "lite_installer/switches.h"
#include "registry_test_support_win.h"
#include "test_support_win.h"

namespace lite_installer {
namespace {

// Process exit codes are unsigned, so an exit code of -200 shows up as 0xFFFFFF38.
constexpr DWORD kExitMinus200 = static_cast<DWORD>(-200);

// Keeps the trailing backslash; for a path with no backslash, npos + 1 wraps to 0 and the result
// is empty.
std::wstring DirectoryOf(const std::wstring& path) { return path.substr(0, path.find_last_of(L'\\') + 1); }

bool DirectoryExists(const std::wstring& path) {
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Stands in for the system's two DLL-search functions.
struct FakeDllSearch {
  // The fake functions are plain function pointers with no context, so their answers and the flags
  // they receive live in static members, which each case resets.
  static inline BOOL mode_answer = TRUE;
  static inline BOOL directories_answer = TRUE;
  static inline std::vector<DWORD> mode_flags;
  static inline std::vector<DWORD> directory_flags;
  static BOOL WINAPI SetSearchPathMode(DWORD flags) {
    mode_flags.push_back(flags);
    return mode_answer;
  }
  static BOOL WINAPI SetDefaultDllDirectories(DWORD flags) {
    directory_flags.push_back(flags);
    return directories_answer;
  }
};

// Both calls succeeding gives 2, and either failing gives 1. SetDefaultDllDirectories is called
// only after SetSearchPathMode succeeds, with 0x800 (LOAD_LIBRARY_SEARCH_SYSTEM32). The mode flags
// are 0x8001, safe search mode made permanent. exit_code starts at 77 to show it is always written
// as 0.
TEST(EnsureSecureEnvironment, RestrictsTheSearchPathWhereTheSystemCan) {
  struct Case {
    BOOL mode_answer;
    BOOL directories_answer;
    int result;
    size_t directory_calls;
  } cases[] = {{TRUE, TRUE, 2, 1}, {TRUE, FALSE, 1, 1}, {FALSE, TRUE, 1, 0}};
  for (const Case& c : cases) {
    FakeDllSearch::mode_answer = c.mode_answer;
    FakeDllSearch::directories_answer = c.directories_answer;
    FakeDllSearch::mode_flags.clear();
    FakeDllSearch::directory_flags.clear();
    DllSearchFunctions functions;
    functions.set_search_path_mode = &FakeDllSearch::SetSearchPathMode;
    functions.set_default_dll_directories = &FakeDllSearch::SetDefaultDllDirectories;
    int exit_code = 77;
    EXPECT_EQ(EnsureSecureEnvironment(functions, &exit_code), c.result);
    EXPECT_EQ(exit_code, 0);
    EXPECT_EQ(FakeDllSearch::mode_flags, std::vector<DWORD>{0x8001});
    EXPECT_EQ(FakeDllSearch::directory_flags, std::vector<DWORD>(c.directory_calls, 0x800));
  }
}

// Runs a copy of this test program from a directory of its own in the "secure-environment" role.
class SecureEnvironmentTest : public ::testing::Test {
 protected:
  // One parsed line of the record file that each run of the child role appends to.
  struct Record {
    int result;
    int exit_code;
    std::wstring self;
    std::wstring cwd;
  };

  // The program copies itself into a downloads directory; CopyFileW with TRUE fails rather than
  // overwrite an existing file.
  void SetUp() override {
    directory_ = temp_.path() + L"downloads\\";
    ASSERT_TRUE(::CreateDirectoryW(directory_.c_str(), nullptr));
    program_ = directory_ + L"win_tests.exe";
    ASSERT_TRUE(::CopyFileW(test::SelfPath().c_str(), program_.c_str(), TRUE));
    record_ = temp_.path() + L"record.txt";
  }

  // STILL_ACTIVE is returned when the process could not start, and none of the cases expect that
  // value.
  DWORD Run(const std::wstring& switches, std::vector<std::wstring> environment = {}) {
    environment.push_back(L"KORVEL_SECURE_ENV_RECORD=" + record_);
    base::ScopedHandle process = test::StartProcess(program_, L"--child=secure-environment " + switches, environment);
    EXPECT_TRUE(process.IsValid());
    return process.IsValid() ? test::WaitForExitCode(process.Get()) : STILL_ACTIVE;
  }

  // One per run of the role, in the order the runs ended.
  std::vector<Record> Records() {
    std::vector<Record> records;
    for (const std::string& line : test::SplitLines(test::ReadFileBytes(record_))) {
      const size_t self = line.find(" self=");
      const size_t cwd = line.find(" cwd=");
      // Lines missing either marker are skipped, so blank or partial lines add no record.
      if (line.empty() || self == std::string::npos || cwd == std::string::npos) continue;
      Record record;
      // "result=" is 7 characters, and stoi stops at the following space. |self| runs from after "
      // self=" (6 characters) up to " cwd=", so cwd must come after self on the line.
      record.result = std::stoi(line.substr(line.find("result=") + 7));
      record.exit_code = std::stoi(line.substr(line.find("exit=") + 5));
      record.self = base::Utf8ToWide(line.substr(self + 6, cwd - self - 6));
      record.cwd = base::Utf8ToWide(line.substr(cwd + 5));
      records.push_back(record);
    }
    return records;
  }

  // The content is only "MZ"; what the tests rely on is the file name.
  void Plant(const wchar_t* name) { test::WriteFileBytes(directory_ + name, "MZ"); }

  test::ScopedTempDir temp_;
  std::wstring directory_;
  std::wstring program_;
  std::wstring record_;
};

// Without the system's restriction, a program beside a planted DLL runs again from a fresh
// directory; that copy finds nothing and goes on, and the first process ends with its exit code
// (-200 when the copy reported DLLs).
TEST_F(SecureEnvironmentTest, OldSystemRelaunchesFromAFreshDirectoryAndEndsWithTheCopysCode) {
  // The planted DLL beside the program is what makes the first run relaunch.
  Plant(L"planted.dll");
  struct Case {
    int copy_exit_code;
    int first_result;
  } cases[] = {{52, 4}, {-200, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.copy_exit_code);
    ::DeleteFileW(record_.c_str());
    EXPECT_EQ(Run(L"--silent", {L"KORVEL_SECURE_ENV_EXIT=" + std::to_wstring(c.copy_exit_code)}),
              static_cast<DWORD>(c.copy_exit_code));

    const std::vector<Record> records = Records();
    // The copy's line comes first because the copy ends before the first process does.
    ASSERT_EQ(records.size(), 2u);
    const Record& copy = records[0];
    EXPECT_EQ(copy.result, 2) << "the copy's own directory holds no DLL";
    const std::wstring copy_directory = DirectoryOf(copy.self);
    EXPECT_NE(copy_directory, directory_);
    // The copy runs from a fresh directory under the temp directory, not from the downloads
    // directory.
    EXPECT_EQ(copy_directory.compare(0, base::GetTempDirectory().size(), base::GetTempDirectory()), 0);
    EXPECT_EQ(copy.self.substr(copy_directory.size()), L"win_tests.exe");
    EXPECT_EQ(copy.cwd + L"\\", copy_directory) << "the copy runs in its directory";
    EXPECT_FALSE(DirectoryExists(copy_directory)) << "removed once the copy ended";

    const Record& first = records[1];
    EXPECT_EQ(first.self, program_);
    EXPECT_EQ(first.result, c.first_result);
    EXPECT_EQ(first.exit_code, c.copy_exit_code);
  }
}

// A relaunched copy, and the elevated copy, look for DLLs beside themselves instead of relaunching.
TEST_F(SecureEnvironmentTest, CopiesLookForDllFilesBesideThemselves) {
  struct Case {
    const wchar_t* switches;
    const wchar_t* dll_file;  // planted in the program's directory, if any
    int result;
    DWORD exit_code;
  } cases[] = {
      {L"--spawned_in_protected_dir", L"Evil.DLL", 3, kExitMinus200},
      {L"--run-as-admin", L"evil.dll", 3, kExitMinus200},
      // A directory named like a DLL is not one.
      {L"--spawned_in_protected_dir", nullptr, 2, 0},
  };
  // The decoys are a directory named like a DLL and a file whose name only contains ".dll".
  // Neither may count as a DLL.
  ASSERT_TRUE(::CreateDirectoryW((directory_ + L"folder.dll").c_str(), nullptr));
  Plant(L"readme.dll.txt");
  for (const Case& c : cases) {
    SCOPED_TRACE(base::WideToUtf8(c.switches));
    ::DeleteFileW(record_.c_str());
    // Each DLL is planted for one case and deleted after it; "Evil.DLL" shows that the extension
    // matches regardless of case.
    if (c.dll_file) Plant(c.dll_file);
    EXPECT_EQ(Run(c.switches), c.exit_code);
    if (c.dll_file) ::DeleteFileW((directory_ + c.dll_file).c_str());
    const std::vector<Record> records = Records();
    ASSERT_EQ(records.size(), 1u) << "no relaunch";
    EXPECT_EQ(records[0].self, program_);
    EXPECT_EQ(records[0].result, c.result);
  }
}

// Wine has both restricting functions: the restriction is put in force and nothing is relaunched.
TEST_F(SecureEnvironmentTest, SystemWithRestrictionNeitherRelaunchesNorScans) {
  Plant(L"planted.dll");
  // With KORVEL_SECURE_ENV_REAL set, the single record with result 2 and exit code 0 shows that
  // the planted DLL caused neither a relaunch nor a refusal.
  EXPECT_EQ(Run(L"", {L"KORVEL_SECURE_ENV_REAL=1"}), 0u);
  const std::vector<Record> records = Records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].result, 2);
  EXPECT_EQ(records[0].self, program_);
}

}  // namespace
}  // namespace lite_installer
