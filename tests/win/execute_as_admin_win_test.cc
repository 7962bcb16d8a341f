// The elevated copy: this test program in the "execute-as-admin" role with the copy's switches, and
// the stand-in for the window that it reports progress to.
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

using Holder = Installer::ElevatedProcessHolder;

// The exit code -1 as the DWORD it comes back as; the copy ends with it whenever it gives up, is
// refused or setup fails.
constexpr DWORD kExitMinus1 = 0xFFFFFFFF;

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A window like the installer's, with its Cancel button.
class ParentWindow {
 public:
  // The child carries kCancelButtonId as its control id, so it stands where the installer's Cancel
  // button would for HideCancelButton.
  ParentWindow() {
    window_ = ::CreateWindowExW(0, L"STATIC", L"installer", WS_POPUP | WS_VISIBLE, 10, 10, 100, 100, nullptr, nullptr,
                                nullptr, nullptr);
    cancel_ = ::CreateWindowExW(0, L"STATIC", L"Cancel", WS_CHILD | WS_VISIBLE, 0, 0, 20, 20, window_,
                                reinterpret_cast<HMENU>(static_cast<INT_PTR>(kCancelButtonId)), nullptr, nullptr);
  }
  // Destroying the popup also destroys its child, so the cancel control needs no call of its own.
  ~ParentWindow() { ::DestroyWindow(window_); }
  HWND window() const { return window_; }
  // Reads the WS_VISIBLE style bit rather than what is on screen, so it works for a window that is
  // never painted.
  bool CancelShown() const { return (::GetWindowLongW(cancel_, GWL_STYLE) & WS_VISIBLE) != 0; }

  // Takes the posted progress messages out of the queue, in order, as "message:wparam:lparam".
  std::vector<std::string> TakePosted() {
    std::vector<std::string> posted;
    MSG message;
    // Only messages from kProgressMessage to kRemainingTimeMessage are removed, each written
    // relative to WM_APP; SetProgress(40) shows as "100:40:0" in the tests below.
    while (::PeekMessageW(&message, window_, kProgressMessage, kRemainingTimeMessage, PM_REMOVE)) {
      posted.push_back(std::to_string(message.message - WM_APP) + ":" + std::to_string(message.wParam) + ":" +
                       std::to_string(message.lParam));
    }
    return posted;
  }

  // Waits for |process| while it keeps the window alive: the cancel button is hidden with a call
  // that the window's thread has to answer. Keeps the progress messages.
  DWORD WaitPumping(HANDLE process, std::vector<std::string>* posted) {
    // After 60 seconds STILL_ACTIVE is returned, which never equals an expected exit code, so the
    // test fails instead of hanging.
    const DWORD deadline = ::GetTickCount() + 60000;
    // Wakes when the process ends, when input arrives, or every 100 ms.
    while (::MsgWaitForMultipleObjects(1, &process, FALSE, 100, QS_ALLINPUT) != WAIT_OBJECT_0) {
      if (::GetTickCount() > deadline) return STILL_ACTIVE;
      // The progress messages are taken out first, because the dispatch loop below would otherwise
      // hand them to the static window's procedure and they would be lost.
      for (const std::string& p : TakePosted()) posted->push_back(p);
      MSG message;
      while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageW(&message);
    }
    // Collects what the copy posted between the last wake-up and its end.
    for (const std::string& p : TakePosted()) posted->push_back(p);
    return test::WaitForExitCode(process);
  }

 private:
  HWND window_ = nullptr;
  HWND cancel_ = nullptr;
};

// Here the window belongs to the calling thread, so hiding the button needs no pumping, unlike the
// case WaitPumping serves.
TEST(ElevatedInstallerUi, PostsProgressToTheParentWindowAndHidesItsCancelButton) {
  ParentWindow parent;
  ElevatedInstallerUi ui(parent.window());
  // The handle comes back as an integer, the form in which it travels on a command line.
  EXPECT_EQ(ui.GetWindowHandle(), reinterpret_cast<uintptr_t>(parent.window()));
  ui.OnDownloadProgress(0.5f);
  ui.OnSlowDownload();
  ui.OnRemainingTime(17, 1);
  ui.SetProgress(40);
  ui.OnInstallFinished(1);
  ui.OnInstallError(2);
  // Of the six calls only OnRemainingTime and SetProgress post, and in the order they were made;
  // the download and finish notifications leave the queue empty.
  EXPECT_EQ(parent.TakePosted(), (std::vector<std::string>{"101:17:1", "100:40:0"}));
  EXPECT_TRUE(parent.CancelShown());
  ui.HideCancelButton();
  EXPECT_FALSE(parent.CancelShown());

  // Without a window nothing lands in this thread's own queue.
  ElevatedInstallerUi no_window(nullptr);
  no_window.SetProgress(40);
  no_window.OnRemainingTime(3, 2);
  no_window.HideCancelButton();
  MSG message;
  // A post to a null window would land in the calling thread's own queue, which this check would
  // see.
  EXPECT_FALSE(::PeekMessageW(&message, nullptr, kProgressMessage, kRemainingTimeMessage, PM_REMOVE));
}

class ExecuteAsAdminTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The named events exist before any copy starts, so the test can release or cancel a copy that
    // is already waiting.
    go_ = Holder::CreateNamedEvent(Holder::kGoEventName);
    cancel_ = Holder::CreateNamedEvent(Holder::kCancelEventName);
    ASSERT_TRUE(go_.IsValid() && cancel_.IsValid());
    standin_ = test::SelfDirectory() + L"standin\\standin_setup.exe";
    log_ = temp_.path() + L"elevated.log";
    behaviour_ = temp_.path() + L"behaviour.txt";
    record_ = temp_.path() + L"setup_command_line.txt";
    // Clears the shared block that WriteDelayedParams fills, before and after each test, so that
    // no test sees values another left.
    std::memset(SharedDelayedParams(), 0, sizeof(DelayedParams));
  }
  void TearDown() override { std::memset(SharedDelayedParams(), 0, sizeof(DelayedParams)); }

  base::ScopedHandle StartCopy(const std::string& parent_id, const std::wstring& setup_command_line) {
    CommandLine copy;
    copy.AppendSwitch(switches::kRunAsAdmin);
    copy.AppendSwitchASCII(switches::kParentInstallerProcessId, parent_id);
    copy.AppendSwitchNative(switches::kSetupCmdLine, setup_command_line);
    return test::StartProcess(test::SelfPath(), L"--child=execute-as-admin" + RenderParametersOnly(copy),
                              {L"KORVEL_ELEVATED_LOG=" + log_, L"KORVEL_STANDIN_BEHAVIOUR=" + behaviour_});
  }
  // With this process as the parent, the parent stays alive, so only the events decide how the
  // copy ends.
  base::ScopedHandle StartCopy(const std::wstring& setup_command_line) {
    return StartCopy(std::to_string(::GetCurrentProcessId()), setup_command_line);
  }

  std::string Log() { return test::ReadFileBytes(log_); }
  // Polls the log for up to 20 seconds.
  bool WaitForLog(const std::string& text) {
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
  // Setup exit codes 0 and 1 both count as success and the copy ends with 0; code 7 is a failure
  // and the copy ends with -1.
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
    test::WriteFileBytes(
        behaviour_, "record=" + base::WideToUtf8(record_) + "\nexit_code=" + std::to_string(c.setup_exit_code) + "\n");
    DelayedParamsValues values;
    values.archive_path = standin_;
    values.clids_path = L"C:\\d\\clids.xml";
    values.installer_data_path = L"C:\\d\\master_preferences";
    values.download_time = L"42";
    values.start_time = L"1234567";
    values.send_statistics = 1;
    values.make_default = 1;
    // Written before the copy starts, as the parent would, so the block is in place when the go
    // event releases the copy.
    ASSERT_TRUE(Holder::WriteDelayedParams(values));
    ParentWindow parent;
    const std::wstring window = std::to_wstring(reinterpret_cast<uintptr_t>(parent.window()));
    // The program named here is replaced by archive_path, and the parent's own switches are kept.
    CommandLine setup(L"fake_browser_arc");
    setup.AppendSwitchNative(switches::kBrandName, L"k");
    setup.AppendSwitchNative(switches::kProgressWindow, window);
    setup.AppendSwitch(switches::kVerboseLogging);
    setup.AppendSwitch(switches::kSemiSilent);

    base::ScopedHandle copy = StartCopy(setup.GetCommandLineString());
    ASSERT_TRUE(copy.IsValid());
    const test::ScopedProcessEnd end_copy(copy.Get());
    // Released only after the copy has been started.
    ASSERT_TRUE(::SetEvent(go_.Get()));
    std::vector<std::string> posted;
    EXPECT_EQ(parent.WaitPumping(copy.Get(), &posted), c.copy_exit_code);

    // Compared as one whole string, so the order of switches matters. The block adds the clids,
    // download-time, start-time, installer-data, default-browser and statistics switches; silent,
    // the lite source and UAC are always added; install_kvpin is not set here, so kvpin is
    // disabled.
    CommandLine expected(standin_);
    expected.AppendSwitchNative(switches::kBrandName, L"k");
    expected.AppendSwitchNative(switches::kClidsFile, L"C:\\d\\clids.xml");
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
    EXPECT_EQ(test::ReadFileBytes(record_), base::WideToUtf8(expected.GetCommandLineString()));

    // Only SetProgress reaches the window, and the copy hid the Cancel button during its run.
    EXPECT_EQ(posted, std::vector<std::string>{"100:40:0"});
    EXPECT_FALSE(parent.CancelShown());
    const std::string log = Log();
    EXPECT_TRUE(Contains(log, "Start installer as admin")) << log;
    EXPECT_TRUE(Contains(log, c.result_line)) << log;
  }
}

TEST_F(ExecuteAsAdminTest, ParentEndingWhileTheCopyWaitsEndsTheCopy) {
  // A helper child of this program stands in as the parent; it holds a named mutex for up to 60
  // seconds, long enough to be terminated while the copy waits.
  base::ScopedHandle parent = test::StartChild(L"hold-mutex " + test::UniqueName(L"korvel-elev-parent") + L" 60000 " +
                                               test::UniqueName(L"korvel-elev-unused"));
  ASSERT_TRUE(parent.IsValid());
  const test::ScopedProcessEnd end_parent(parent.Get());
  base::ScopedHandle copy = StartCopy(std::to_string(::GetProcessId(parent.Get())), L"fake_browser_arc");
  ASSERT_TRUE(copy.IsValid());
  const test::ScopedProcessEnd end_copy(copy.Get());
  ASSERT_TRUE(WaitForLog("Start installer as admin")) << Log();
  ::TerminateProcess(parent.Get(), 0);

  EXPECT_EQ(test::WaitForExitCode(copy.Get()), kExitMinus1);
  EXPECT_TRUE(Contains(Log(), "Installer started as admin has been unexpectedly synced, wr=2")) << Log();
  EXPECT_FALSE(test::FileExists(record_));
}

TEST_F(ExecuteAsAdminTest, CancelEndsTheCopy) {
  base::ScopedHandle copy = StartCopy(L"fake_browser_arc");
  ASSERT_TRUE(copy.IsValid());
  const test::ScopedProcessEnd end_copy(copy.Get());
  // Signalled without a go, so the copy's wait ends on cancel and the log shows wr=1.
  ASSERT_TRUE(::SetEvent(cancel_.Get()));
  EXPECT_EQ(test::WaitForExitCode(copy.Get()), kExitMinus1);
  EXPECT_TRUE(Contains(Log(), "Installer started as admin has been unexpectedly synced, wr=1")) << Log();
}

TEST_F(ExecuteAsAdminTest, RefusesABadParentIdAndAMissingArchive) {
  // A parent id that is not a number is refused before the copy waits at all, so no go event is
  // needed here.
  base::ScopedHandle bad_id = StartCopy("12x", L"fake_browser_arc");
  ASSERT_TRUE(bad_id.IsValid());
  EXPECT_EQ(test::WaitForExitCode(bad_id.Get()), kExitMinus1);
  EXPECT_TRUE(Contains(Log(), "Suspicious process id=12x")) << Log();
  EXPECT_FALSE(Contains(Log(), "Start installer as admin")) << Log();

  ::DeleteFileW(log_.c_str());
  const std::wstring missing = temp_.path() + L"browser-setup.arc";
  DelayedParamsValues values;
  values.archive_path = missing;
  // With a missing archive, even a go ends the copy with -1 before setup is started.
  values.install_kvpin = 1;
  ASSERT_TRUE(Holder::WriteDelayedParams(values));
  base::ScopedHandle copy = StartCopy(L"fake_browser_arc");
  ASSERT_TRUE(copy.IsValid());
  ASSERT_TRUE(::SetEvent(go_.Get()));
  EXPECT_EQ(test::WaitForExitCode(copy.Get()), kExitMinus1);
  EXPECT_TRUE(Contains(Log(), "Browser archive " + base::WideToUtf8(missing) + " does not exist")) << Log();
}

}  // namespace
}  // namespace lite_installer
