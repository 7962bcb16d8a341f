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
#include "lite_installer/delayed_params_win.h"
#include "lite_installer/elevated_installer_ui_win.h"
#include "lite_installer/elevated_process_holder_win.h"
#include "lite_installer/elevation_decisions.h"
#include "lite_installer/installer.h"
#include "lite_installer/installer_elevation_win.h"
#include "lite_installer/secure_environment_win.h"
#include "lite_installer/stat_reporter_win.h"
#include "lite_installer/switches.h"
#include "lite_installer/uac_util_win.h"
#include "registry_test_support_win.h"
#include "test_support_win.h"

namespace lite_installer {
namespace {

using Holder = Installer::ElevatedProcessHolder;

// An exit code of -1 as GetExitCodeProcess reports it in a DWORD; the elevated copy's failure code
// in these tests.
constexpr DWORD kExitMinus1 = 0xFFFFFFFF;
// -200 converted to DWORD wraps to 4294967096, the form in which a child's -200 exit code comes
// back.
constexpr DWORD kExitMinus200 = static_cast<DWORD>(-200);

// Keeps the trailing backslash: "C:\t\w.exe" gives "C:\t\". With no backslash, find_last_of
// returns npos, and npos + 1 wraps to 0, so the result is empty.
std::wstring DirectoryOf(const std::wstring& path) { return path.substr(0, path.find_last_of(L'\\') + 1); }

// False both for a missing path and for a path that names a file.
bool DirectoryExists(const std::wstring& path) {
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// ---- Start-up hardening. ----

// Stands in for the system's two DLL-search functions.
struct FakeDllSearch {
  // Preset answers, shared by every case; the test sets them before each call to
  // EnsureSecureEnvironment.
  static inline BOOL mode_answer = TRUE;
  static inline BOOL directories_answer = TRUE;
  // Each call's flags, in order, so a test can count the calls and check their arguments; cleared
  // per case.
  static inline std::vector<DWORD> mode_flags;
  static inline std::vector<DWORD> directory_flags;
  // Matches the system function's signature so it can go into DllSearchFunctions; records its flag
  // and returns the preset answer.
  static BOOL WINAPI SetSearchPathMode(DWORD flags) {
    mode_flags.push_back(flags);
    return mode_answer;
  }
  static BOOL WINAPI SetDefaultDllDirectories(DWORD flags) {
    directory_flags.push_back(flags);
    return directories_answer;
  }
};

// Traces the table: both calls succeeding gives 2; a failing second call gives 1; a failing first
// call gives 1 and never reaches SetDefaultDllDirectories, so zero directory calls are made.
// SetSearchPathMode is called exactly once with 0x8001 in every case.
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
    // Preset to a non-zero value so the check that it comes back 0 proves the function writes it.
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
  // One parsed line of the child's record, "result=R exit=E self=PATH cwd=DIR".
  struct Record {
    int result;
    int exit_code;
    std::wstring self;
    std::wstring cwd;
  };

  // The program is copied into a fresh "downloads" subdirectory, so the test controls exactly
  // which files sit beside it. The record file stays one level up, outside that directory.
  void SetUp() override {
    directory_ = temp_.path() + L"downloads\\";
    ASSERT_TRUE(::CreateDirectoryW(directory_.c_str(), nullptr));
    program_ = directory_ + L"win_tests.exe";
    // TRUE makes CopyFileW fail rather than overwrite an existing file; the directory is new, so
    // any failure shows the copy did not happen.
    ASSERT_TRUE(::CopyFileW(test::SelfPath().c_str(), program_.c_str(), TRUE));
    record_ = temp_.path() + L"record.txt";
  }

  // The environment is taken by value, so the record variable is added only to this run's list.
  // When the start fails the test fails and STILL_ACTIVE is returned instead of an exit code.
  DWORD Run(const std::wstring& switches, std::vector<std::wstring> environment = {}) {
    environment.push_back(L"KORVEL_SECURE_ENV_RECORD=" + record_);
    base::ScopedHandle process = test::StartProcess(program_, L"--child=secure-environment " + switches, environment);
    EXPECT_TRUE(process.IsValid());
    return process.IsValid() ? test::WaitForExitCode(process.Get()) : STILL_ACTIVE;
  }

  // One per run of the role, in the order the runs ended.
  std::vector<Record> Records() {
    std::vector<Record> records;
    // Each finished run appends one line; reading the whole file after the runs end gives them in
    // the order they were written.
    for (const std::string& line : test::SplitLines(test::ReadFileBytes(record_))) {
      const size_t self = line.find(" self=");
      const size_t cwd = line.find(" cwd=");
      // Lines missing either marker are skipped, so a blank or partial line adds no record.
      if (line.empty() || self == std::string::npos || cwd == std::string::npos) continue;
      Record record;
      // 7 and 5 are the lengths of "result=" and "exit="; std::stoi stops at the following space.
      // "result=2 exit=0 self=C:\t\w.exe cwd=C:\t" gives 2 and 0.
      record.result = std::stoi(line.substr(line.find("result=") + 7));
      record.exit_code = std::stoi(line.substr(line.find("exit=") + 5));
      // 6 is the length of " self=". The path runs up to where " cwd=" begins, so the example
      // above gives "C:\t\w.exe"; the 5 on the next line skips " cwd=" and leaves "C:\t".
      record.self = base::Utf8ToWide(line.substr(self + 6, cwd - self - 6));
      record.cwd = base::Utf8ToWide(line.substr(cwd + 5));
      records.push_back(record);
    }
    return records;
  }

  // Creates a two-byte file with the given name beside the copied program.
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
  // The first process uses the default functions, so it behaves as a system that lacks the
  // restriction, and it starts next to a planted DLL. Case 52: the copy exits 52, and the first
  // process records result 4 with exit 52. Case -200: the first process records result 0 with exit
  // -200. In both cases it ends with the copy's code.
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
    // The copy writes its line before it exits, and the first process writes only once the copy
    // has ended, so the copy's record comes first.
    ASSERT_EQ(records.size(), 2u);
    const Record& copy = records[0];
    EXPECT_EQ(copy.result, 2) << "the copy's own directory holds no DLL";
    const std::wstring copy_directory = DirectoryOf(copy.self);
    EXPECT_NE(copy_directory, directory_);
    // The fresh directory must lie under the system temp directory: its first
    // GetTempDirectory().size() characters equal that path.
    EXPECT_EQ(copy_directory.compare(0, base::GetTempDirectory().size(), base::GetTempDirectory()), 0);
    EXPECT_EQ(copy.self.substr(copy_directory.size()), L"win_tests.exe");
    // GetCurrentDirectoryW reports the directory without a trailing backslash, while DirectoryOf
    // keeps one.
    EXPECT_EQ(copy.cwd + L"\\", copy_directory) << "the copy runs in its directory";
    EXPECT_FALSE(DirectoryExists(copy_directory)) << "removed once the copy ended";

    const Record& first = records[1];
    EXPECT_EQ(first.self, program_);
    // The first process's exit field is the code it read from the copy; its result differs between
    // the two cases.
    EXPECT_EQ(first.result, c.first_result);
    EXPECT_EQ(first.exit_code, c.copy_exit_code);
  }
}

// A relaunched copy, and the elevated copy, look for DLLs beside themselves instead of relaunching.
TEST_F(SecureEnvironmentTest, CopiesLookForDllFilesBesideThemselves) {
  // Both switches make the role scan its own directory instead of relaunching. A planted DLL gives
  // result 3 and exit -200 whatever the case of its extension ("Evil.DLL" or "evil.dll"). With no
  // DLL file, the result is 2 and the exit code is 0.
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
  // The directory folder.dll and the file readme.dll.txt stay for every case. Only the third case
  // relies on their not counting as DLLs.
  ASSERT_TRUE(::CreateDirectoryW((directory_ + L"folder.dll").c_str(), nullptr));
  Plant(L"readme.dll.txt");
  for (const Case& c : cases) {
    SCOPED_TRACE(base::WideToUtf8(c.switches));
    ::DeleteFileW(record_.c_str());
    if (c.dll_file) Plant(c.dll_file);
    EXPECT_EQ(Run(c.switches), c.exit_code);
    // The planted DLL is removed after its run, so the next case sees only what it planted itself.
    if (c.dll_file) ::DeleteFileW((directory_ + c.dll_file).c_str());
    const std::vector<Record> records = Records();
    // The role never relaunches under these switches, so exactly one record is written and it
    // names the program in the downloads directory.
    ASSERT_EQ(records.size(), 1u) << "no relaunch";
    EXPECT_EQ(records[0].self, program_);
    EXPECT_EQ(records[0].result, c.result);
  }
}

// Wine has both restricting functions: the restriction is put in force and nothing is relaunched.
TEST_F(SecureEnvironmentTest, SystemWithRestrictionNeitherRelaunchesNorScans) {
  Plant(L"planted.dll");
  // KORVEL_SECURE_ENV_REAL=1 makes the child call the system's own functions. The run gives result
  // 2 and exit code 0 even with planted.dll present.
  EXPECT_EQ(Run(L"", {L"KORVEL_SECURE_ENV_REAL=1"}), 0u);
  const std::vector<Record> records = Records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].result, 2);
  EXPECT_EQ(records[0].self, program_);
}

// ---- The system's answers about the user. ----

TEST(InstallUACUtil, WineUserIsAnAdministratorAndABadProcessIsNot) {
  // A real process handle for the current process counts as an administrator here.
  EXPECT_TRUE(InstallUACUtil::IsUserAnAdminGroup(::GetCurrentProcess()));

  test::ScopedLogCapture log;
  // A null process handle gives false and exactly one log line, from GetProcessToken. rfind(...,
  // 0) == 0 checks that the message starts with the given text.
  EXPECT_FALSE(InstallUACUtil::IsUserAnAdminGroup(nullptr));
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_EQ(log.lines()[0].function, "(anonymous namespace)::GetProcessToken");
  EXPECT_EQ(log.lines()[0].message.rfind("OpenProcessToken fail - ", 0), 0u) << log.lines()[0].message;
}

TEST(InstallUACUtil, ConsentPromptBehaviorAdminDecidesWhetherPromptsShow) {
  const std::wstring key = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Policies\\System";
  const std::string prefix =
      "Read HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Policies\\System\\"
      "ConsentPromptBehaviorAdmin which is ";
  // Covers the one registry value that the cases below delete or overwrite.
  test::ScopedRegistryValueReset reset(HKEY_LOCAL_MACHINE, key, L"ConsentPromptBehaviorAdmin");
  struct Case {
    int value;  // -1: absent
    bool enabled;
    const char* logged;
  } cases[] = {{-1, false, "\"0\""}, {0, false, "\"0\""}, {5, true, "\"5\""}, {2, true, "\"2\""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    if (c.value < 0) {
      test::DeleteRegistryValue(HKEY_LOCAL_MACHINE, key, L"ConsentPromptBehaviorAdmin");
    } else {
      ASSERT_TRUE(test::SetRegistryDword(HKEY_LOCAL_MACHINE, key, L"ConsentPromptBehaviorAdmin", c.value));
    }
    test::ScopedLogCapture log;
    EXPECT_EQ(InstallUACUtil::AreUACNotificationsEnabled(), c.enabled);
    EXPECT_EQ(log.messages(), std::vector<std::string>{prefix + c.logged});
  }
}

TEST(NeedStartThisProcessAsAdmin, AdministratorRestartsElevatedFromVistaOn) {
  // The null parts and start_tasks=false give an Installer that starts no work; only its
  // OS-version check is used here.
  Installer installer(nullptr, nullptr, nullptr, /*start_tasks=*/false);
  {
    // Version 5.1 gives false and logs one reason. 6.0, under the next override, gives true and
    // logs nothing.
    base::ScopedOsVersionOverride xp({5, 1, 2600, 0});
    test::ScopedLogCapture log;
    EXPECT_FALSE(installer.NeedStartThisProcessAsAdmin());
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0].function, "Installer::NeedStartThisProcessAsAdmin");
    EXPECT_EQ(log.lines()[0].message, "Windows version is not suitable for elevated restart.");
  }
  {
    base::ScopedOsVersionOverride vista({6, 0, 6002, 0});
    test::ScopedLogCapture log;
    EXPECT_TRUE(installer.NeedStartThisProcessAsAdmin());
    EXPECT_TRUE(log.lines().empty());
  }
}

// ---- The elevated copy's window stand-in and the prompt owner. ----

// A window like the installer's, with its Cancel button.
class ParentWindow {
 public:
  ParentWindow() {
    // A visible top-level window that the progress messages are posted to and that the elevated
    // copy's UI is tied to.
    window_ = ::CreateWindowExW(0, L"STATIC", L"installer", WS_POPUP | WS_VISIBLE, 10, 10, 100, 100, nullptr, nullptr,
                                nullptr, nullptr);
    // The child's control ID is kCancelButtonId; the tests check that HideCancelButton changes
    // this child's visibility.
    cancel_ = ::CreateWindowExW(0, L"STATIC", L"Cancel", WS_CHILD | WS_VISIBLE, 0, 0, 20, 20, window_,
                                reinterpret_cast<HMENU>(static_cast<INT_PTR>(kCancelButtonId)), nullptr, nullptr);
  }
  // Destroying the parent also destroys its Cancel child.
  ~ParentWindow() { ::DestroyWindow(window_); }
  HWND window() const { return window_; }
  // Reads the child's own WS_VISIBLE flag, so the result does not depend on the parent being
  // shown.
  bool CancelShown() const { return (::GetWindowLongW(cancel_, GWL_STYLE) & WS_VISIBLE) != 0; }

  // Takes the posted progress messages out of the queue, in order, as "message:wparam:lparam".
  std::vector<std::string> TakePosted() {
    std::vector<std::string> posted;
    MSG message;
    // Removes only messages for this window in the kProgressMessage..kRemainingTimeMessage range
    // and leaves the rest queued. Entries are offsets from WM_APP, so SetProgress(40) reads
    // "100:40:0".
    while (::PeekMessageW(&message, window_, kProgressMessage, kRemainingTimeMessage, PM_REMOVE)) {
      posted.push_back(std::to_string(message.message - WM_APP) + ":" + std::to_string(message.wParam) + ":" +
                       std::to_string(message.lParam));
    }
    return posted;
  }

  // Waits for |process| while it keeps the window alive: the cancel button is hidden with a call
  // that the window's thread has to answer. Keeps the progress messages.
  DWORD WaitPumping(HANDLE process, std::vector<std::string>* posted) {
    // The deadline is 60000 ticks past the start. On timeout STILL_ACTIVE is returned, which no
    // expected exit code in these tests equals.
    const DWORD deadline = ::GetTickCount() + 60000;
    // Wakes when the process ends (WAIT_OBJECT_0), when input arrives, or every 100 ms.
    while (::MsgWaitForMultipleObjects(1, &process, FALSE, 100, QS_ALLINPUT) != WAIT_OBJECT_0) {
      if (::GetTickCount() > deadline) return STILL_ACTIVE;
      // Progress messages are collected before the general dispatch loop, so that loop cannot
      // remove them.
      for (const std::string& p : TakePosted()) posted->push_back(p);
      MSG message;
      while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageW(&message);
    }
    // A final drain picks up messages posted just before the process exited.
    for (const std::string& p : TakePosted()) posted->push_back(p);
    return test::WaitForExitCode(process);
  }

 private:
  HWND window_ = nullptr;
  HWND cancel_ = nullptr;
};

TEST(ElevatedInstallerUi, PostsProgressToTheParentWindowAndHidesItsCancelButton) {
  ParentWindow parent;
  ElevatedInstallerUi ui(parent.window());
  // The UI reports its window as the handle's integer value.
  EXPECT_EQ(ui.GetWindowHandle(), reinterpret_cast<uintptr_t>(parent.window()));
  ui.OnDownloadProgress(0.5f);
  ui.OnSlowDownload();
  ui.OnRemainingTime(17, 1);
  ui.SetProgress(40);
  ui.OnInstallFinished(1);
  ui.OnInstallError(2);
  // Of the six calls, only OnRemainingTime and SetProgress post, in call order. The download
  // progress, slow download, finished and error calls post nothing to this window.
  EXPECT_EQ(parent.TakePosted(), (std::vector<std::string>{"101:17:1", "100:40:0"}));
  EXPECT_TRUE(parent.CancelShown());
  ui.HideCancelButton();
  EXPECT_FALSE(parent.CancelShown());

  // Without a window nothing lands in this thread's own queue.
  ElevatedInstallerUi no_window(nullptr);
  // With a null window nothing may be posted at all; PostMessage with a null window would land in
  // this thread's own queue.
  no_window.SetProgress(40);
  no_window.OnRemainingTime(3, 2);
  no_window.HideCancelButton();
  MSG message;
  EXPECT_FALSE(::PeekMessageW(&message, nullptr, kProgressMessage, kRemainingTimeMessage, PM_REMOVE));
}

TEST(CreatePromptOwnerWindow, SitsInvisiblySmallAtTheMonitorCentre) {
  // Both variants are checked: the window always has WS_EX_TOOLWINDOW and no parent, and it is
  // topmost only when visible.
  for (const bool visible : {true, false}) {
    SCOPED_TRACE(visible);
    HWND window = CreatePromptOwnerWindow(visible);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(::IsWindowVisible(window) != FALSE, visible);
    const LONG_PTR ex_style = ::GetWindowLongPtrW(window, GWL_EXSTYLE);
    EXPECT_TRUE(ex_style & WS_EX_TOOLWINDOW);
    EXPECT_EQ((ex_style & WS_EX_TOPMOST) != 0, visible);
    EXPECT_EQ(::GetParent(window), nullptr);
    RECT rect;
    ASSERT_TRUE(::GetWindowRect(window, &rect));
    MONITORINFO monitor = {};
    monitor.cbSize = sizeof(monitor);
    ASSERT_TRUE(::GetMonitorInfoW(::MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &monitor));
    // The rectangle has zero size and sits at the monitor's centre: a 0..1920 by 0..1080 monitor
    // gives left = right = 960 and top = bottom = 540.
    EXPECT_EQ(rect.left, (monitor.rcMonitor.left + monitor.rcMonitor.right) / 2);
    EXPECT_EQ(rect.top, (monitor.rcMonitor.top + monitor.rcMonitor.bottom) / 2);
    EXPECT_EQ(rect.right, rect.left);
    EXPECT_EQ(rect.bottom, rect.top);
    ::DestroyWindow(window);
  }
}

// ---- The elevated copy: this test program in the "execute-as-admin" role with the copy's switches. ----

class ExecuteAsAdminTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The named events are created in this process before any copy starts; the copy waits on them,
    // so setting go releases it and setting cancel stops it.
    go_ = Holder::CreateNamedEvent(Holder::kGoEventName);
    cancel_ = Holder::CreateNamedEvent(Holder::kCancelEventName);
    ASSERT_TRUE(go_.IsValid() && cancel_.IsValid());
    standin_ = test::SelfDirectory() + L"standin\\standin_setup.exe";
    log_ = temp_.path() + L"elevated.log";
    behaviour_ = temp_.path() + L"behaviour.txt";
    record_ = temp_.path() + L"setup_command_line.txt";
    // The shared block is zeroed so that values written by an earlier test never reach this test's
    // copy.
    std::memset(SharedDelayedParams(), 0, sizeof(DelayedParams));
  }
  void TearDown() override { std::memset(SharedDelayedParams(), 0, sizeof(DelayedParams)); }

  // Builds the copy's own switches: run-as-admin, the parent's process id and the setup command
  // line. RenderParametersOnly adds them after the role switch without a program name.
  base::ScopedHandle StartCopy(const std::string& parent_id, const std::wstring& setup_command_line) {
    CommandLine copy;
    copy.AppendSwitch(switches::kRunAsAdmin);
    copy.AppendSwitchASCII(switches::kParentInstallerProcessId, parent_id);
    copy.AppendSwitchNative(switches::kSetupCmdLine, setup_command_line);
    return test::StartProcess(test::SelfPath(), L"--child=execute-as-admin" + RenderParametersOnly(copy),
                              {L"KORVEL_ELEVATED_LOG=" + log_, L"KORVEL_STANDIN_BEHAVIOUR=" + behaviour_});
  }
  base::ScopedHandle StartCopy(const std::wstring& setup_command_line) {
    // Uses this test process as the parent, so the parent stays alive while the copy runs.
    return StartCopy(std::to_string(::GetCurrentProcessId()), setup_command_line);
  }

  std::string Log() { return test::ReadFileBytes(log_); }
  bool WaitForLog(const std::string& text) {
    // Polls the log file until the text appears or the limit passed to WaitUntil runs out.
    return test::WaitUntil([&] { return Contains(Log(), text); }, 20000);
  }

  test::ScopedTempDir temp_;
  base::ScopedHandle go_;
  base::ScopedHandle cancel_;
  std::wstring standin_;
  std::wstring log_;
  std::wstring behaviour_;
  std::wstring record_;
};

// Released, the copy applies the block the parent wrote to the parent's setup command line, runs
// setup, reports progress to the parent's window and ends with 0 exactly when setup ran.
TEST_F(ExecuteAsAdminTest, GoRunsSetupWithTheDelayedParametersApplied) {
  // Setup exit codes 0 and 1 both count as success, and the copy ends with 0. Exit code 7 counts
  // as failure, and the copy ends with -1.
  struct Case {
    int setup_exit_code;
    DWORD copy_exit_code;
    const char* result_line;
  } cases[] = {
      {0, 0, "RunModule results: success=1 error_code=0"},
      {1, 0, "RunModule results: success=1 error_code=1"},
      {7, kExitMinus1, "RunModule results: success=0 error_code=7"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setup_exit_code);
    ::DeleteFileW(log_.c_str());
    ::DeleteFileW(record_.c_str());
    // The behaviour file is rewritten per case with the record path and setup's exit code; record_
    // is deleted first so the comparison reads only this case's command line.
    test::WriteFileBytes(
        behaviour_, "record=" + base::WideToUtf8(record_) + "\nexit_code=" + std::to_string(c.setup_exit_code) + "\n");
    // Written into the shared block before the copy starts. The copy applies these values to the
    // setup command line it receives.
    DelayedParamsValues values;
    values.archive_path = standin_;
    values.clids_path = L"C:\\d\\clids.xml";
    values.installer_data_path = L"C:\\d\\master_preferences";
    values.download_time = L"42";
    values.start_time = L"1234567";
    values.send_statistics = 1;
    values.make_default = 1;
    ASSERT_TRUE(Holder::WriteDelayedParams(values));
    ParentWindow parent;
    const std::wstring window = std::to_wstring(reinterpret_cast<uintptr_t>(parent.window()));
    // "fake_browser_arc" is replaced by archive_path in the expected line. The brand, progress
    // window, verbose and semi-silent switches from this line are kept.
    CommandLine setup(L"fake_browser_arc");
    setup.AppendSwitchNative(switches::kBrandName, L"k");
    setup.AppendSwitchNative(switches::kProgressWindow, window);
    setup.AppendSwitch(switches::kVerboseLogging);
    setup.AppendSwitch(switches::kSemiSilent);

    base::ScopedHandle copy = StartCopy(setup.GetCommandLineString());
    ASSERT_TRUE(copy.IsValid());
    const test::ScopedProcessEnd end_copy(copy.Get());
    // Releases the copy, which has been waiting on the go event.
    ASSERT_TRUE(::SetEvent(go_.Get()));
    std::vector<std::string> posted;
    // WaitPumping answers the copy's cross-process call that hides the Cancel button while the
    // test waits; a plain wait would leave that call unanswered.
    EXPECT_EQ(parent.WaitPumping(copy.Get(), &posted), c.copy_exit_code);

    CommandLine expected(standin_);
    expected.AppendSwitchNative(switches::kBrandName, L"k");
    expected.AppendSwitchNative(switches::kClidsFile, L"C:\\d\\clids.xml");
    // Present because install_kvpin is left at zero. The started-copy test sets it to 1, and there
    // the switch is absent.
    expected.AppendSwitch(switches::kDisableKvpin);
    expected.AppendSwitchNative(switches::kHistogramDownloadTime, L"42");
    expected.AppendSwitchNative(switches::kInstallStartTimeNoUac, L"1234567");
    expected.AppendSwitchNative(switches::kInstallerData, L"C:\\d\\master_preferences");
    expected.AppendSwitch(switches::kMakeBrowserDefaultAfterImport);
    expected.AppendSwitchNative(switches::kProgressWindow, window);
    expected.AppendSwitch(switches::kSemiSilent);
    expected.AppendSwitch(switches::kSendStatistics);
    expected.AppendSwitch(switches::kSilent);
    expected.AppendSwitchASCII(switches::kSource, "lite");
    expected.AppendSwitch(switches::kUacEnabled);
    expected.AppendSwitch(switches::kVerboseLogging);
    // Compared as one exact string, so the switch order and the added silent, source=lite and UAC
    // switches must all match.
    EXPECT_EQ(test::ReadFileBytes(record_), base::WideToUtf8(expected.GetCommandLineString()));

    // Only the progress value 40 reaches the window, and the Cancel button ends hidden.
    EXPECT_EQ(posted, std::vector<std::string>{"100:40:0"});
    EXPECT_FALSE(parent.CancelShown());
    const std::string log = Log();
    EXPECT_TRUE(Contains(log, "Start installer as admin")) << log;
    EXPECT_TRUE(Contains(log, c.result_line)) << log;
  }
}

TEST_F(ExecuteAsAdminTest, ParentEndingWhileTheCopyWaitsEndsTheCopy) {
  // The parent is a child of this test in the "hold-mutex" role with unique names. Its process id,
  // not this test's, goes into the copy's command line.
  base::ScopedHandle parent = test::StartChild(L"hold-mutex " + test::UniqueName(L"korvel-elev-parent") + L" 60000 " +
                                               test::UniqueName(L"korvel-elev-unused"));
  ASSERT_TRUE(parent.IsValid());
  const test::ScopedProcessEnd end_parent(parent.Get());
  base::ScopedHandle copy = StartCopy(std::to_string(::GetProcessId(parent.Get())), L"fake_browser_arc");
  ASSERT_TRUE(copy.IsValid());
  const test::ScopedProcessEnd end_copy(copy.Get());
  // The parent is killed only after the copy has logged its start, so the copy is already waiting
  // when the parent disappears.
  ASSERT_TRUE(WaitForLog("Start installer as admin")) << Log();
  ::TerminateProcess(parent.Get(), 0);

  // The copy ends with -1 and logs wr=2, and setup never runs: no command line is recorded.
  EXPECT_EQ(test::WaitForExitCode(copy.Get()), kExitMinus1);
  EXPECT_TRUE(Contains(Log(), "Installer started as admin has been unexpectedly synced, wr=2")) << Log();
  EXPECT_FALSE(test::FileExists(record_));
}

TEST_F(ExecuteAsAdminTest, CancelEndsTheCopy) {
  base::ScopedHandle copy = StartCopy(L"fake_browser_arc");
  ASSERT_TRUE(copy.IsValid());
  const test::ScopedProcessEnd end_copy(copy.Get());
  // Setting cancel instead of go ends the copy with -1 and wr=1, which differs from the
  // parent-ended case.
  ASSERT_TRUE(::SetEvent(cancel_.Get()));
  EXPECT_EQ(test::WaitForExitCode(copy.Get()), kExitMinus1);
  EXPECT_TRUE(Contains(Log(), "Installer started as admin has been unexpectedly synced, wr=1")) << Log();
}

TEST_F(ExecuteAsAdminTest, RefusesABadParentIdAndAMissingArchive) {
  // A parent id that is not a number is refused before the copy logs its start.
  base::ScopedHandle bad_id = StartCopy("12x", L"fake_browser_arc");
  ASSERT_TRUE(bad_id.IsValid());
  EXPECT_EQ(test::WaitForExitCode(bad_id.Get()), kExitMinus1);
  EXPECT_TRUE(Contains(Log(), "Suspicious process id=12x")) << Log();
  EXPECT_FALSE(Contains(Log(), "Start installer as admin")) << Log();

  ::DeleteFileW(log_.c_str());
  const std::wstring missing = temp_.path() + L"browser-setup.arc";
  DelayedParamsValues values;
  values.archive_path = missing;
  values.install_kvpin = 1;
  // The archive path names a file that does not exist. Once released, the copy logs this and ends
  // with -1.
  ASSERT_TRUE(Holder::WriteDelayedParams(values));
  base::ScopedHandle copy = StartCopy(L"fake_browser_arc");
  ASSERT_TRUE(copy.IsValid());
  ASSERT_TRUE(::SetEvent(go_.Get()));
  EXPECT_EQ(test::WaitForExitCode(copy.Get()), kExitMinus1);
  EXPECT_TRUE(Contains(Log(), "Browser archive " + base::WideToUtf8(missing) + " does not exist")) << Log();
}

// ---- Starting the elevated copy. ----

// Keeps the statistics URLs instead of sending them.
class RecordingSender : public install_util::AsyncHttpRequestSender {
 public:
  // The vector belongs to the caller and must outlive the sender. Each URL is kept, and reported
  // as sent.
  explicit RecordingSender(std::vector<std::wstring>* urls) : urls_(urls) {}
  bool SendUrlAsync(const std::wstring& url) override {
    urls_->push_back(url);
    return true;
  }

 private:
  std::vector<std::wstring>* urls_;
};

class StartThisProcessAsAdminTest : public ::testing::Test {
 protected:
  void SetUp() override {
    log_ = temp_.path() + L"elevated.log";
    behaviour_ = temp_.path() + L"behaviour.txt";
    record_ = temp_.path() + L"setup_command_line.txt";
    // ShellExecuteExW hands this process's environment to the copy.
    ::SetEnvironmentVariableW(L"KORVEL_ELEVATED_LOG", log_.c_str());
    ::SetEnvironmentVariableW(L"KORVEL_STANDIN_BEHAVIOUR", behaviour_.c_str());
    test::WriteFileBytes(behaviour_, "record=" + base::WideToUtf8(record_) + "\nexit_code=0\n");
    std::memset(SharedDelayedParams(), 0, sizeof(DelayedParams));
    // The RecordingSender lets the tests see each statistics URL the installer would send.
    installer_ = std::make_unique<Installer>(nullptr, nullptr, nullptr, false,
                                             std::make_unique<StatReporter>(std::make_unique<RecordingSender>(&urls_)));
    // The copy is this test program in its elevated-copy role.
    own_ = CommandLine(test::SelfPath());
    own_.AppendSwitchASCII("child", "execute-as-admin");
  }
  void TearDown() override {
    // The installer is reset before the fake ShellExecuteEx and the environment are cleared, so
    // the teardown of its copy still sees them.
    installer_.reset();
    SetShellExecuteExForTesting(nullptr);
    ::SetEnvironmentVariableW(L"KORVEL_ELEVATED_LOG", nullptr);
    ::SetEnvironmentVariableW(L"KORVEL_STANDIN_BEHAVIOUR", nullptr);
    std::memset(SharedDelayedParams(), 0, sizeof(DelayedParams));
  }

  std::string Log() { return test::ReadFileBytes(log_); }

  test::ScopedTempDir temp_;
  std::wstring log_;
  std::wstring behaviour_;
  std::wstring record_;
  std::vector<std::wstring> urls_;
  std::unique_ptr<Installer> installer_;
  CommandLine own_;
};

// Under Wine "runas" starts the copy at once. The copy waits for go, then runs setup with the setup
// command line its parent prepared and the values the parent wrote into the block afterwards.
TEST_F(StartThisProcessAsAdminTest, StartedCopyRunsSetupOnceReleased) {
  // On a successful start no statistics URL is sent, even with statistics switched on.
  installer_->set_send_statistics(1);
  ASSERT_TRUE(installer_->StartThisProcessAsAdmin(own_));
  ASSERT_NE(installer_->elevated_process(), nullptr);
  EXPECT_FALSE(installer_->uac_declined());
  EXPECT_TRUE(urls_.empty());

  // Written after the copy has started and before it is released; the copy must read them only
  // once released.
  DelayedParamsValues values;
  values.archive_path = test::SelfDirectory() + L"standin\\standin_setup.exe";
  values.download_time = L"9";
  values.send_statistics = 1;
  // With install_kvpin set, setup receives no kDisableKvpin switch.
  values.install_kvpin = 1;
  ASSERT_TRUE(Holder::WriteDelayedParams(values));
  EXPECT_TRUE(installer_->RunModuleInElevatedProcess());
  EXPECT_EQ(installer_->elevated_process()->exit_code(), 0u);

  const CommandLine setup = CommandLine::FromString(base::Utf8ToWide(test::ReadFileBytes(record_)));
  EXPECT_EQ(setup.GetProgram(), test::SelfDirectory() + L"standin\\standin_setup.exe");
  // The progress window value here is "0".
  EXPECT_EQ(setup.GetSwitchValue(switches::kProgressWindow), L"0");
  EXPECT_EQ(setup.GetSwitchValue(switches::kHistogramDownloadTime), L"9");
  EXPECT_EQ(setup.GetSwitchValue(switches::kSource), L"lite");
  EXPECT_TRUE(setup.HasSwitch(switches::kVerboseLogging));
  EXPECT_TRUE(setup.HasSwitch(switches::kSendStatistics));
  EXPECT_FALSE(setup.HasSwitch(switches::kDisableKvpin));
  // The copy's own switches stay with the copy.
  EXPECT_FALSE(setup.HasSwitch(switches::kRunAsAdmin));
  EXPECT_FALSE(setup.HasSwitch(switches::kParentInstallerProcessId));
  EXPECT_FALSE(setup.HasSwitch(switches::kSetupCmdLine));
  EXPECT_TRUE(Contains(Log(), "RunModule results: success=1 error_code=0")) << Log();
}

// An installer that goes away before releasing its copy tells it to cancel, and the copy ends by itself.
TEST_F(StartThisProcessAsAdminTest, CopyNeverReleasedCancels) {
  ASSERT_TRUE(installer_->StartThisProcessAsAdmin(own_));
  // The check follows at once with no wait, so it relies on dropping the holder to set cancel and
  // return only after the copy has logged wr=1.
  installer_->SetElevatedProcess(nullptr);
  EXPECT_TRUE(Contains(Log(), "Installer started as admin has been unexpectedly synced, wr=1")) << Log();
  EXPECT_FALSE(test::FileExists(record_));
}

// What ShellExecuteExW was asked, and the answer it gives.
struct FakeShellExecute {
  // The request's fields and the hInstApp answer the next call will give. These are static, so
  // each test sets or clears what it reads.
  static inline INT_PTR inst_app = 0;
  static inline std::wstring verb, file, parameters;
  static inline ULONG mask = 0;
  static inline HWND owner = nullptr;
  static inline bool owner_visible_topmost = false;
  static BOOL WINAPI Fail(SHELLEXECUTEINFOW* info) {
    verb = info->lpVerb;
    file = info->lpFile;
    parameters = info->lpParameters;
    mask = info->fMask;
    owner = info->hwnd;
    // Checked during the call because the owner window is destroyed once the start fails. The
    // owner must be visible and carry both WS_EX_TOPMOST and WS_EX_TOOLWINDOW.
    owner_visible_topmost =
        ::IsWindowVisible(owner) && (::GetWindowLongPtrW(owner, GWL_EXSTYLE) & (WS_EX_TOPMOST | WS_EX_TOOLWINDOW)) ==
                                        (WS_EX_TOPMOST | WS_EX_TOOLWINDOW);
    info->hInstApp = reinterpret_cast<HINSTANCE>(inst_app);
    // Always fails, with inst_app as the reason.
    return FALSE;
  }
};

// A declined prompt is counted and remembered for setup; any other failure is only counted.
TEST_F(StartThisProcessAsAdminTest, FailedStartIsCountedAndOnlyADeclineIsRemembered) {
  SetShellExecuteExForTesting(&FakeShellExecute::Fail);
  // SE_ERR_ACCESSDENIED sets uac_declined; SE_ERR_FNF leaves it false. Both send one URL marked
  // clicked_button=uac_declined.
  for (const INT_PTR inst_app : {static_cast<INT_PTR>(SE_ERR_ACCESSDENIED), static_cast<INT_PTR>(SE_ERR_FNF)}) {
    SCOPED_TRACE(inst_app);
    urls_.clear();
    installer_->set_uac_declined(false);
    FakeShellExecute::inst_app = inst_app;
    EXPECT_FALSE(installer_->StartThisProcessAsAdmin(own_));

    EXPECT_EQ(installer_->uac_declined(), inst_app == SE_ERR_ACCESSDENIED);
    EXPECT_EQ(installer_->elevated_process(), nullptr);
    ASSERT_EQ(urls_.size(), 1u);
    EXPECT_NE(urls_[0].find(L"clicked_button=uac_declined"), std::wstring::npos) << base::WideToUtf8(urls_[0]);
    EXPECT_NE(urls_[0].find(L"dialog_window=liteinstall"), std::wstring::npos) << base::WideToUtf8(urls_[0]);

    EXPECT_EQ(FakeShellExecute::verb, L"runas");
    EXPECT_EQ(FakeShellExecute::mask, static_cast<ULONG>(SEE_MASK_NOCLOSEPROCESS));
    EXPECT_EQ(FakeShellExecute::file, test::SelfPath());
    EXPECT_TRUE(FakeShellExecute::owner_visible_topmost);
    EXPECT_FALSE(::IsWindow(FakeShellExecute::owner)) << "the prompt's owner goes with the failure";
    // The parameters carry no program, so a dummy name is prepended before parsing.
    const CommandLine copy = CommandLine::FromString(L"copy.exe" + FakeShellExecute::parameters);
    // 26 characters: a leading space, the 24-character role switch and a trailing space.
    EXPECT_EQ(FakeShellExecute::parameters.substr(0, 26), L" --child=execute-as-admin ");
    EXPECT_TRUE(copy.HasSwitch(switches::kRunAsAdmin));
    EXPECT_EQ(copy.GetSwitchValue(switches::kParentInstallerProcessId), std::to_wstring(::GetCurrentProcessId()));
    // The setup command line travels as a single switch value; its program is fake_browser_arc and
    // it keeps verbose logging.
    const CommandLine setup = CommandLine::FromString(copy.GetSwitchValue(switches::kSetupCmdLine));
    EXPECT_EQ(setup.GetProgram(), L"fake_browser_arc");
    EXPECT_TRUE(setup.HasSwitch(switches::kVerboseLogging));
  }
}

// The data files' paths are fixed before the install thread starts: the elevated copy's setup
// command line, made on the window thread while the install thread writes the files, names the seeds.
TEST_F(StartThisProcessAsAdminTest, SetupCommandLineNamesTheSeedsWhileTheirFilesAreBeingWritten) {
  class DiscardingSender : public install_util::AsyncHttpRequestSender {
   public:
    // Accepts and drops every URL.
    bool SendUrlAsync(const std::wstring&) override { return true; }
  };
  // Its first data file is written only once the test releases it; no archive, no summary.
  class BlockedInstaller : public Installer {
   public:
    BlockedInstaller(const BrandPackageInfo* brand, HANDLE entered, HANDLE release)
        : Installer(nullptr, brand, nullptr, false,
                    std::make_unique<StatReporter>(std::make_unique<DiscardingSender>())),
          entered_(entered),
          release_(release) {}
    using Installer::ExtractResourceToFile;
    // Signals that the install thread has reached its first data-file write, then holds it there
    // for up to 60000 ms until the test releases it.
    bool ExtractResourceToFile(int resource_id, const std::wstring& path) override {
      ::SetEvent(entered_);
      ::WaitForSingleObject(release_, 60000);
      return Installer::ExtractResourceToFile(resource_id, path);
    }
    // An empty module path and a failing Download keep the install thread from doing more than
    // writing the data files.
    std::wstring GetModulePath() override { return std::wstring(); }
    bool Download(const std::string&, installer::ByteSink*, std::string*, std::wstring*) override { return false; }

   private:
    HANDLE entered_;
    HANDLE release_;
  };

  const BrandPackageInfo brand(temp_.path());
  // Manual-reset events stay signalled once set, so neither side can miss the signal.
  const base::ScopedHandle entered(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
  const base::ScopedHandle release(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
  BlockedInstaller installer(&brand, entered.Get(), release.Get());
  installer.InstallAsync();
  // StartThisProcessAsAdmin runs only after the install thread is blocked inside its write, so the
  // command line is built while that file is still unwritten.
  ASSERT_EQ(::WaitForSingleObject(entered.Get(), 60000), WAIT_OBJECT_0);
  SetShellExecuteExForTesting(&FakeShellExecute::Fail);
  FakeShellExecute::inst_app = SE_ERR_ACCESSDENIED;
  EXPECT_FALSE(installer.StartThisProcessAsAdmin(own_));
  ::SetEvent(release.Get());
  EXPECT_TRUE(installer.WaitForInstallAsync());

  const CommandLine copy = CommandLine::FromString(L"copy.exe" + FakeShellExecute::parameters);
  const CommandLine setup = CommandLine::FromString(copy.GetSwitchValue(switches::kSetupCmdLine));
  // Both seed paths lie under the brand's directory, temp_.path(), even though they were named
  // before the files existed.
  EXPECT_EQ(setup.GetSwitchValue(switches::kVariationsResourceFile), temp_.path() + L"variations_resource");
  EXPECT_EQ(setup.GetSwitchValue(switches::kAbtConfigResourceFile), temp_.path() + L"abt_config_resource");
}

// The go and cancel events let only this user's processes in; an event of that name that already
// exists was made by someone else, so no copy is started to wait on it.
TEST_F(StartThisProcessAsAdminTest, EventsAreTheUsersOwnAndAForeignOneStopsTheStart) {
  {
    // Scoped in a block so the handle closes before the foreign event of the same name is created
    // below.
    const base::ScopedHandle go = Holder::CreateNamedEvent(Holder::kGoEventName);
    ASSERT_TRUE(go.IsValid());
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    ASSERT_EQ(::GetSecurityInfo(go.Get(), SE_KERNEL_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl, nullptr,
                                &descriptor),
              static_cast<DWORD>(ERROR_SUCCESS));
    // GetSecurityInfo allocates the descriptor; LocalFree releases it on every exit path,
    // including failed ASSERTs.
    const std::unique_ptr<void, decltype(&::LocalFree)> free_descriptor(descriptor, &::LocalFree);
    ASSERT_NE(dacl, nullptr) << "a null DACL lets everyone in";
    // One access-allowed entry, for the current user's SID, and no other entries.
    ASSERT_EQ(dacl->AceCount, 1);
    void* ace = nullptr;
    ASSERT_TRUE(::GetAce(dacl, 0, &ace));
    const auto* allowed = static_cast<const ACCESS_ALLOWED_ACE*>(ace);
    EXPECT_EQ(allowed->Header.AceType, ACCESS_ALLOWED_ACE_TYPE);
    HANDLE token_handle = nullptr;
    ASSERT_TRUE(::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token_handle));
    const base::ScopedHandle token(token_handle);
    // 64 pointer-sized slots give a buffer aligned for TOKEN_USER and large enough for its SID.
    std::vector<void*> user(64);
    DWORD size = 0;
    ASSERT_TRUE(::GetTokenInformation(token.Get(), TokenUser, user.data(), user.size() * sizeof(void*), &size));
    EXPECT_TRUE(
        ::EqualSid(reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid, const_cast<DWORD*>(&allowed->SidStart)));
  }

  // A plain event created first with the go event's name; CreateNamedEvent then refuses to use it
  // and returns an invalid handle.
  const base::ScopedHandle foreign(::CreateEventA(nullptr, FALSE, FALSE, Holder::kGoEventName));
  ASSERT_TRUE(foreign.IsValid());
  EXPECT_FALSE(Holder::CreateNamedEvent(Holder::kGoEventName).IsValid());
  SetShellExecuteExForTesting(&FakeShellExecute::Fail);
  // Cleared because it is static and earlier tests leave a verb in it. It stays empty only if
  // ShellExecuteEx is never called.
  FakeShellExecute::verb.clear();
  EXPECT_FALSE(installer_->StartThisProcessAsAdmin(own_));
  EXPECT_TRUE(FakeShellExecute::verb.empty()) << "no prompt without the installer's own events";
  EXPECT_EQ(installer_->elevated_process(), nullptr);
  // With no prompt shown, no process is held and the start does not count as a decline.
  EXPECT_FALSE(installer_->uac_declined());
}

}  // namespace
}  // namespace lite_installer
