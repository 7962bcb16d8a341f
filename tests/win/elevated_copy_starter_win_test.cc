// Starting the elevated copy: whether to, the prompt's owner window, the start through "runas", a
// declined prompt, and the copy's events.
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
#include "redirecting_sender_win.h"
#include "registry_test_support_win.h"
#include "test_support_win.h"

namespace lite_installer {
namespace {

using Holder = Installer::ElevatedProcessHolder;

// Plain substring check, used to look for a line in the text the copy writes to its log file.
bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The same installer is asked twice, so the answer follows the OS version override in force at
// each call, not at construction. At 5.1 the check refuses and logs exactly one line from
// ElevatedCopyStarter::NeedStart; at 6.0 it agrees and logs nothing.
TEST(NeedStartThisProcessAsAdmin, AdministratorRestartsElevatedFromVistaOn) {
  Installer installer(CommandLine(L"lite.exe"), nullptr, nullptr, nullptr, /*start_tasks=*/false);
  {
    base::ScopedOsVersionOverride xp({5, 1, 2600, 0});
    test::ScopedLogCapture log;
    EXPECT_FALSE(installer.NeedStartThisProcessAsAdmin());
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0].function, "ElevatedCopyStarter::NeedStart");
    EXPECT_EQ(log.lines()[0].message, "Windows version is not suitable for elevated restart.");
  }
  {
    base::ScopedOsVersionOverride vista({6, 0, 6002, 0});
    test::ScopedLogCapture log;
    EXPECT_TRUE(installer.NeedStartThisProcessAsAdmin());
    EXPECT_TRUE(log.lines().empty());
  }
}

// Both a visible and a hidden owner are checked. Each is a parentless tool window, topmost only
// when visible, with a zero-sized rectangle at the monitor's centre: a 1920x1080 monitor at the
// origin gives left = right = 960 and top = bottom = 540.
TEST(CreatePromptOwnerWindow, SitsInvisiblySmallAtTheMonitorCentre) {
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
    EXPECT_EQ(rect.left, (monitor.rcMonitor.left + monitor.rcMonitor.right) / 2);
    EXPECT_EQ(rect.top, (monitor.rcMonitor.top + monitor.rcMonitor.bottom) / 2);
    EXPECT_EQ(rect.right, rect.left);
    EXPECT_EQ(rect.bottom, rect.top);
    ::DestroyWindow(window);
  }
}

// Starts this test program as the elevated copy through StartThisProcessAsAdmin, with statistics
// URLs kept in urls_ rather than sent.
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
    // Zeroing the shared block keeps values written by an earlier test from reaching this test's
    // copy.
    std::memset(SharedDelayedParams(), 0, sizeof(DelayedParams));
    // The copy is this test program in its elevated-copy role.
    own_ = CommandLine(test::SelfPath());
    // The child switch picks the role this test program plays when the installer starts it.
    own_.AppendSwitchASCII("child", "execute-as-admin");
    // RecordingSender appends each statistics URL to urls_, so a test can count and inspect the
    // requests a start makes.
    installer_ =
        std::make_unique<Installer>(own_, nullptr, nullptr, nullptr, false,
                                    std::make_unique<StatReporter>(std::make_unique<test::RecordingSender>(&urls_)));
  }
  // The installer goes first, so its holder lets go of any copy before the ShellExecuteEx override
  // and the environment are undone.
  void TearDown() override {
    installer_.reset();
    // Clears the fake that some tests install, so the next test starts with no override.
    SetShellExecuteExForTesting(nullptr);
    ::SetEnvironmentVariableW(L"KORVEL_ELEVATED_LOG", nullptr);
    ::SetEnvironmentVariableW(L"KORVEL_STANDIN_BEHAVIOUR", nullptr);
    std::memset(SharedDelayedParams(), 0, sizeof(DelayedParams));
  }

  // Whole text of the log the copy writes to the file named by KORVEL_ELEVATED_LOG.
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
  // Statistics are switched on, yet urls_ stays empty below: a successful start sends no request.
  installer_->choices().send_statistics = 1;
  ASSERT_TRUE(installer_->StartThisProcessAsAdmin());
  ASSERT_NE(installer_->elevation().holder(), nullptr);
  EXPECT_FALSE(installer_->elevation().uac_declined());
  EXPECT_TRUE(urls_.empty());

  // These values are written after the start but before the release; the copy reads the block only
  // after go, so they still reach its setup line.
  DelayedParamsValues values;
  values.archive_path = test::SelfDirectory() + L"standin\\standin_setup.exe";
  values.download_time = L"9";
  values.send_statistics = 1;
  values.install_kvpin = 1;
  ASSERT_TRUE(Holder::WriteDelayedParams(values));
  // Releases the copy and waits for it; the holder's exit code is the copy's own exit code, 0 when
  // setup ran.
  EXPECT_TRUE(installer_->RunModuleInElevatedProcess());
  EXPECT_EQ(installer_->elevation().holder()->exit_code(), 0u);

  const CommandLine setup = CommandLine::FromString(base::Utf8ToWide(test::ReadFileBytes(record_)));
  EXPECT_EQ(setup.GetProgram(), test::SelfDirectory() + L"standin\\standin_setup.exe");
  // A progress window of 0 and the lite source are added on the way; download time 9 comes from
  // the block, and install_kvpin = 1 leaves out the disable switch.
  EXPECT_EQ(setup.GetSwitchValue(switches::kProgressWindow), L"0");
  EXPECT_EQ(setup.GetSwitchValue(switches::kHistogramDownloadTime), L"9");
  EXPECT_EQ(setup.GetSwitchValue(switches::kSource), L"lite");
  EXPECT_TRUE(setup.HasSwitch(switches::kVerboseLogging));
  EXPECT_TRUE(setup.HasSwitch(switches::kSendStatistics));
  EXPECT_FALSE(setup.HasSwitch(switches::kDisableKvpin));
  // The copy's own switches stay with the copy.
  EXPECT_FALSE(setup.HasSwitch(switches::kRunAsAdmin));
  // These three switches exist only to start the copy; finding them here would mean the copy's
  // command line leaked into setup's.
  EXPECT_FALSE(setup.HasSwitch(switches::kParentInstallerProcessId));
  EXPECT_FALSE(setup.HasSwitch(switches::kSetupCmdLine));
  // The copy's own log confirms RunModule succeeded inside it.
  EXPECT_TRUE(Contains(Log(), "RunModule results: success=1 error_code=0")) << Log();
}

// An installer that goes away before releasing its copy tells it to cancel, and the copy ends by itself.
TEST_F(StartThisProcessAsAdminTest, CopyNeverReleasedCancels) {
  // Dropping the holder without go makes it cancel; the copy logs the wait result it ended on, and
  // the record file never appears because setup never ran.
  ASSERT_TRUE(installer_->StartThisProcessAsAdmin());
  installer_->elevation().SetHolder(nullptr);
  EXPECT_TRUE(Contains(Log(), "Installer started as admin has been unexpectedly synced, wr=1")) << Log();
  EXPECT_FALSE(test::FileExists(record_));
}

// What ShellExecuteExW was asked, and the answer it gives.
struct FakeShellExecute {
  // Static fields keep the last call's arguments, because the fake is installed as a bare function
  // pointer with nowhere else to put them. inst_app is the failure code the fake reports back in
  // hInstApp.
  static inline INT_PTR inst_app = 0;
  static inline std::wstring verb, file, parameters;
  static inline ULONG mask = 0;
  static inline HWND owner = nullptr;
  static inline bool owner_visible_topmost = false;
  // Always fails. The owner's visibility and styles are read during the call, because the starter
  // destroys the owner window once the start has failed.
  static BOOL WINAPI Fail(SHELLEXECUTEINFOW* info) {
    verb = info->lpVerb;
    file = info->lpFile;
    parameters = info->lpParameters;
    mask = info->fMask;
    owner = info->hwnd;
    // Masking with both bits and comparing with both requires the owner to be topmost and a tool
    // window at once.
    owner_visible_topmost =
        ::IsWindowVisible(owner) && (::GetWindowLongPtrW(owner, GWL_EXSTYLE) & (WS_EX_TOPMOST | WS_EX_TOOLWINDOW)) ==
                                        (WS_EX_TOPMOST | WS_EX_TOOLWINDOW);
    info->hInstApp = reinterpret_cast<HINSTANCE>(inst_app);
    return FALSE;
  }
};

// A declined prompt is counted and remembered for setup; any other failure is only counted.
TEST_F(StartThisProcessAsAdminTest, FailedStartIsCountedAndOnlyADeclineIsRemembered) {
  // Two failures: access denied stands for a declined prompt, file-not-found for any other
  // failure.
  SetShellExecuteExForTesting(&FakeShellExecute::Fail);
  for (const INT_PTR inst_app : {static_cast<INT_PTR>(SE_ERR_ACCESSDENIED), static_cast<INT_PTR>(SE_ERR_FNF)}) {
    SCOPED_TRACE(inst_app);
    urls_.clear();
    // Reset each pass, so the second pass cannot inherit the first pass's decline.
    installer_->elevation().set_uac_declined(false);
    FakeShellExecute::inst_app = inst_app;
    EXPECT_FALSE(installer_->StartThisProcessAsAdmin());

    // Only access denied is remembered as a decline; either failure leaves no holder.
    EXPECT_EQ(installer_->elevation().uac_declined(), inst_app == SE_ERR_ACCESSDENIED);
    EXPECT_EQ(installer_->elevation().holder(), nullptr);
    // Exactly one statistics request per failed start, and it reads as a declined prompt from the
    // lite installer whatever the failure was.
    ASSERT_EQ(urls_.size(), 1u);
    EXPECT_NE(urls_[0].find(L"clicked_button=uac_declined"), std::wstring::npos) << base::WideToUtf8(urls_[0]);
    EXPECT_NE(urls_[0].find(L"dialog_window=liteinstall"), std::wstring::npos) << base::WideToUtf8(urls_[0]);

    EXPECT_EQ(FakeShellExecute::verb, L"runas");
    // SEE_MASK_NOCLOSEPROCESS asks ShellExecuteExW for the process handle a successful start would
    // give the holder.
    EXPECT_EQ(FakeShellExecute::mask, static_cast<ULONG>(SEE_MASK_NOCLOSEPROCESS));
    EXPECT_EQ(FakeShellExecute::file, test::SelfPath());
    EXPECT_TRUE(FakeShellExecute::owner_visible_topmost);
    EXPECT_FALSE(::IsWindow(FakeShellExecute::owner)) << "the prompt's owner goes with the failure";
    // The parameters are prefixed with a program name so FromString parses them all as switches.
    const CommandLine copy = CommandLine::FromString(L"copy.exe" + FakeShellExecute::parameters);
    // The 26-character prefix shows the role switch comes first, right after the program.
    EXPECT_EQ(FakeShellExecute::parameters.substr(0, 26), L" --child=execute-as-admin ");
    EXPECT_TRUE(copy.HasSwitch(switches::kRunAsAdmin));
    // The parent id is this process, the one the copy waits on.
    EXPECT_EQ(copy.GetSwitchValue(switches::kParentInstallerProcessId), std::to_wstring(::GetCurrentProcessId()));
    const CommandLine setup = CommandLine::FromString(copy.GetSwitchValue(switches::kSetupCmdLine));
    EXPECT_EQ(setup.GetProgram(), L"fake_browser_arc");
    EXPECT_TRUE(setup.HasSwitch(switches::kVerboseLogging));
  }
}

// The data files' paths are fixed before the install thread starts: the elevated copy's setup
// command line, made on the window thread while the install thread writes the files, names the seeds.
TEST_F(StartThisProcessAsAdminTest, SetupCommandLineNamesTheSeedsWhileTheirFilesAreBeingWritten) {
  // Accepts and drops every statistics request.
  class DiscardingSender : public install_util::AsyncHttpRequestSender {
   public:
    bool SendUrlAsync(const std::wstring&) override { return true; }
  };
  // Its first data file is written only once the test releases it; no archive, no summary.
  class BlockedInstaller : public Installer {
   public:
    BlockedInstaller(const CommandLine& own, const BrandPackageInfo* brand, HANDLE entered, HANDLE release)
        : Installer(own, nullptr, brand, nullptr, false,
                    std::make_unique<StatReporter>(std::make_unique<DiscardingSender>())),
          entered_(entered),
          release_(release) {}
    using Installer::ExtractResourceToFile;
    // Signals that the install thread is inside the write, then blocks for up to 60 s until the
    // test releases it, so the start below runs while the file is still unwritten.
    bool ExtractResourceToFile(int resource_id, const std::wstring& path) override {
      ::SetEvent(entered_);
      ::WaitForSingleObject(release_, 60000);
      return Installer::ExtractResourceToFile(resource_id, path);
    }
    std::wstring GetModulePath() override { return std::wstring(); }
    bool Download(const std::string&, installer::ByteSink*, std::string*, std::wstring*) override { return false; }

   private:
    HANDLE entered_;
    HANDLE release_;
  };

  // Brand data in the temp directory, so the seed files' paths land there.
  const BrandPackageInfo brand(temp_.path());
  const base::ScopedHandle entered(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
  const base::ScopedHandle release(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
  BlockedInstaller installer(own_, &brand, entered.Get(), release.Get());
  // After entered is set, the install thread is held inside its first write.
  installer.InstallAsync();
  ASSERT_EQ(::WaitForSingleObject(entered.Get(), 60000), WAIT_OBJECT_0);
  SetShellExecuteExForTesting(&FakeShellExecute::Fail);
  FakeShellExecute::inst_app = SE_ERR_ACCESSDENIED;
  // A declined start still hands ShellExecuteExW the full parameters, which is all this test
  // needs.
  EXPECT_FALSE(installer.StartThisProcessAsAdmin());
  ::SetEvent(release.Get());
  // Releases the install thread and waits for it to finish before reading the parameters.
  EXPECT_TRUE(installer.WaitForInstallAsync());

  const CommandLine copy = CommandLine::FromString(L"copy.exe" + FakeShellExecute::parameters);
  const CommandLine setup = CommandLine::FromString(copy.GetSwitchValue(switches::kSetupCmdLine));
  // Both seed files are named in their final place, showing the paths were fixed before their
  // contents existed.
  EXPECT_EQ(setup.GetSwitchValue(switches::kVariationsResourceFile), temp_.path() + L"variations_resource");
  EXPECT_EQ(setup.GetSwitchValue(switches::kAbtConfigResourceFile), temp_.path() + L"abt_config_resource");
}

// The go and cancel events let only this user's processes in; an event of that name that already
// exists was made by someone else, so no copy is started to wait on it.
TEST_F(StartThisProcessAsAdminTest, EventsAreTheUsersOwnAndAForeignOneStopsTheStart) {
  {
    // A freshly made go event; its DACL must hold exactly one allow entry, for this process's
    // user.
    const base::ScopedHandle go = Holder::CreateNamedEvent(Holder::kGoEventName);
    ASSERT_TRUE(go.IsValid());
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    // GetSecurityInfo allocates the descriptor, freed below with LocalFree; dacl points into it,
    // so it stays valid only while the descriptor lives.
    ASSERT_EQ(::GetSecurityInfo(go.Get(), SE_KERNEL_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl, nullptr,
                                &descriptor),
              static_cast<DWORD>(ERROR_SUCCESS));
    const std::unique_ptr<void, decltype(&::LocalFree)> free_descriptor(descriptor, &::LocalFree);
    ASSERT_NE(dacl, nullptr) << "a null DACL lets everyone in";
    ASSERT_EQ(dacl->AceCount, 1);
    void* ace = nullptr;
    ASSERT_TRUE(::GetAce(dacl, 0, &ace));
    const auto* allowed = static_cast<const ACCESS_ALLOWED_ACE*>(ace);
    EXPECT_EQ(allowed->Header.AceType, ACCESS_ALLOWED_ACE_TYPE);
    HANDLE token_handle = nullptr;
    ASSERT_TRUE(::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token_handle));
    const base::ScopedHandle token(token_handle);
    // 64 pointer-sized slots give an aligned buffer large enough for TOKEN_USER with its SID.
    std::vector<void*> user(64);
    DWORD size = 0;
    ASSERT_TRUE(::GetTokenInformation(token.Get(), TokenUser, user.data(), user.size() * sizeof(void*), &size));
    // SidStart is the first DWORD of the SID stored inside the ACE, so its address is the SID.
    EXPECT_TRUE(
        ::EqualSid(reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid, const_cast<DWORD*>(&allowed->SidStart)));
  }

  // An event of the go name made beforehand with default security: CreateNamedEvent then fails.
  const base::ScopedHandle foreign(::CreateEventA(nullptr, FALSE, FALSE, Holder::kGoEventName));
  ASSERT_TRUE(foreign.IsValid());
  EXPECT_FALSE(Holder::CreateNamedEvent(Holder::kGoEventName).IsValid());
  SetShellExecuteExForTesting(&FakeShellExecute::Fail);
  // Cleared, so an empty verb afterwards proves the fake ShellExecuteExW was never called.
  FakeShellExecute::verb.clear();
  EXPECT_FALSE(installer_->StartThisProcessAsAdmin());
  EXPECT_TRUE(FakeShellExecute::verb.empty()) << "no prompt without the installer's own events";
  EXPECT_EQ(installer_->elevation().holder(), nullptr);
  // A start stopped before the prompt is neither a decline nor a held copy.
  EXPECT_FALSE(installer_->elevation().uac_declined());
}

}  // namespace
}  // namespace lite_installer
