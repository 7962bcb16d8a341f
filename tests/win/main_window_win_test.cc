// The installer's window shown for real on the test's thread (the test program carries its template,
// pictures, faces and strings), with an installer that downloads nothing: its archive appears at
// once (or its download fails), it passes verification and its setup waits for the test. A driver
// on a timer of the window's thread reads the controls, clicks, sends setup's messages and answers
// the notices, as a user and setup would.
#include <windows.h>

#include <commctrl.h>
#include <shellapi.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/critical_section_win.h"
#include "base/scoped_handle_win.h"
#include "base/windows_version.h"
#include "install_util/async_http_request_sender_win.h"
#include "lite_installer/command_line.h"
#include "lite_installer/config/brand_package_info.h"
#include "lite_installer/config/distrib_info_params.h"
#include "lite_installer/elevation/elevated_copy_starter_win.h"
#include "lite_installer/exit_codes.h"
#include "lite_installer/graphics_runtime_win.h"
#include "lite_installer/install/installer.h"
#include "lite_installer/install/setup_archive_download_win.h"
#include "lite_installer/install/stat_reporter_win.h"
#include "lite_installer/ui/arrow_key_focus_hook_win.h"
#include "lite_installer/ui/lite_main_window_win.h"
#include "lite_installer/ui/main_window_messages_win.h"
#include "lite_installer/ui/notice_dialog_win.h"
#include "lite_installer/ui/window_strings_win.h"
#include "test_support_win.h"

namespace lite_installer {
namespace {

// Statistics addresses kept instead of sent; the window's thread and the install thread both send.
class LockedRecordingSender : public install_util::AsyncHttpRequestSender {
 public:
  struct Record {
    base::CriticalSection lock;
    std::vector<std::wstring> urls;
  };
  explicit LockedRecordingSender(Record* record) : record_(record) {}
  bool SendUrlAsync(const std::wstring& url) override {
    base::ScopedCriticalSection hold(&record_->lock);
    record_->urls.push_back(url);
    return true;
  }

 private:
  Record* const record_;
};

// An installation without network or setup: the archive is there at once (or its download fails with
// |download_failure|), it passes verification, and setup runs until the test releases it (or the
// window stops the installation, unless setup is deaf to that).
class FakeInstaller : public Installer {
 public:
  FakeInstaller(const CommandLine& command_line, InstallerUi* ui, const BrandPackageInfo* brand,
                const DistribInfoParams* params, LockedRecordingSender::Record* record)
      : Installer(command_line, ui, brand, params, /*start_tasks=*/false,
                  std::make_unique<StatReporter>(std::make_unique<LockedRecordingSender>(record))) {
    elevation().set_uac_notifications_query_for_testing([] { return true; });
    set_browser_window_poll_for_testing(10);
  }
  ~FakeInstaller() override {
    ::SetEvent(release_setup.Get());
    install_thread().End(kExitNothingRan);
  }

  int GetModule(const std::wstring& path, ArchiveFileLock*) override {
    if (download_failure != 0) return download_failure;
    test::WriteFileBytes(path, "MZ archive");
    return SetupArchiveDownload::kOk;
  }
  bool VerifyModule(const std::wstring&) override { return true; }
  bool RunModule(const std::wstring&, const CommandLine&) override {
    ::SetEvent(setup_started.Get());
    const HANDLE events[] = {release_setup.Get(), stop_event()};
    ::WaitForMultipleObjects(deaf_setup ? 1 : 2, events, FALSE, INFINITE);
    return true;
  }
  // The summary request is the installation's last step.
  bool Download(const std::string&, installer::ByteSink*, std::string* error, std::wstring*) override {
    ::SetEvent(summary_sent.Get());
    *error = "offline";
    return false;
  }

  int download_failure = 0;
  bool deaf_setup = false;
  base::ScopedHandle setup_started{::CreateEventW(nullptr, TRUE, FALSE, nullptr)};
  base::ScopedHandle release_setup{::CreateEventW(nullptr, TRUE, FALSE, nullptr)};
  base::ScopedHandle summary_sent{::CreateEventW(nullptr, TRUE, FALSE, nullptr)};
};

// The elevation prompt, declined every time it is asked for.
int g_elevation_prompts = 0;
BOOL WINAPI DeclinedPrompt(SHELLEXECUTEINFOW* info) {
  ++g_elevation_prompts;
  info->hInstApp = reinterpret_cast<HINSTANCE>(static_cast<INT_PTR>(SE_ERR_ACCESSDENIED));
  return FALSE;
}

// Windows 8 and 8.1 ask the user themselves: the installer's choice stays off there (the test
// program, without the Windows 10 entry in its manifest, is told it runs on Windows 8).
bool MakeDefaultHonoured() {
  const base::WindowsVersion version = base::GetWindowsVersion();
  return version != base::VERSION_WIN8 && version != base::VERSION_WIN8_1;
}

bool IsSet(HANDLE event) { return ::WaitForSingleObject(event, 0) == WAIT_OBJECT_0; }

std::wstring Text(HWND window) {
  wchar_t text[512] = {};
  ::GetWindowTextW(window, text, 512);
  return text;
}

// A notice over the window.
HWND FindNotice(HWND main_window) { return test::FindVisibleDialog(main_window); }

// Delivers the messages already posted to |window| (the installer's news) before the test looks.
void DeliverPosted(HWND window) {
  MSG message;
  while (::PeekMessageW(&message, window, WM_APP, WM_APP + 200, PM_REMOVE)) ::DispatchMessageW(&message);
}

// Steps run in turn from a timer of the window's thread: a wait is tried on every tick until it
// holds; an action runs once (a notice it opens runs its own loop, in which the next steps go on).
class Driver {
 public:
  // Ticks before the driver gives up and closes the window, failing the test.
  static constexpr int kMaxTicks = 3000;

  void Wait(const char* what, std::function<bool()> condition) { steps_.push_back({what, std::move(condition), {}}); }
  void Act(const char* what, std::function<void()> action) { steps_.push_back({what, {}, std::move(action)}); }

  INT_PTR Run(MainWindow* window) {
    window_ = window;
    // The dialog shows itself once its start's messages are handled (unless a notice came first).
    steps_.insert(steps_.begin(),
                  Step{"the window shows",
                       [this] { return ::IsWindowVisible(this->window()) || FindNotice(this->window()); },
                       {}});
    current_ = this;
    const UINT_PTR timer = ::SetTimer(nullptr, 0, 10, &Tick);
    const INT_PTR result = window->DoModal(nullptr);
    ::KillTimer(nullptr, timer);
    current_ = nullptr;
    EXPECT_EQ(next_, steps_.size()) << "the window ended before: " << (next_ < steps_.size() ? steps_[next_].what : "");
    return result;
  }

  HWND window() const { return window_->window(); }
  HWND control(int id) const { return ::GetDlgItem(window(), id); }

 private:
  struct Step {
    const char* what;
    std::function<bool()> condition;
    std::function<void()> action;
  };

  static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
    Driver* driver = current_;
    if (!driver || !driver->window_->window() || driver->gave_up_) return;
    // A window that never gets where a step waits, or never ends after the last one, fails the test
    // and is closed rather than left to hang it.
    if (++driver->ticks_ > kMaxTicks) {
      driver->gave_up_ = true;
      if (driver->next_ < driver->steps_.size()) {
        ADD_FAILURE() << "never happened: " << driver->steps_[driver->next_].what;
        driver->next_ = driver->steps_.size();
      } else {
        ADD_FAILURE() << "the window did not end";
      }
      if (HWND notice = FindNotice(driver->window())) {
        ::PostMessageW(notice, WM_COMMAND, NoticeDialog::kCloseButtonId, 0);
      }
      ::PostMessageW(driver->window(), WM_SYSCOMMAND, SC_CLOSE, 0);
      return;
    }
    if (driver->next_ >= driver->steps_.size()) return;
    Step& step = driver->steps_[driver->next_];
    if (step.action) {
      ++driver->next_;
      step.action();
    } else if (step.condition()) {
      ++driver->next_;
    }
  }

  static inline Driver* current_ = nullptr;
  MainWindow* window_ = nullptr;
  std::vector<Step> steps_;
  size_t next_ = 0;
  int ticks_ = 0;
  bool gave_up_ = false;
};

class MainWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetShellExecuteExForTesting(&DeclinedPrompt);
    g_elevation_prompts = 0;
    brand_ = std::make_unique<BrandPackageInfo>(temp_.path());
    brand_->ApplyBrandInfo("{\"brand_id\": \"korvel\"}");
    brand_->FillDefaults("en");
  }
  void TearDown() override { SetShellExecuteExForTesting(nullptr); }

  // A window over |distribution| (the distribution parameters' text) whose installer is a FakeInstaller
  // prepared by |prepare|.
  std::unique_ptr<LiteMainWindow> MakeWindow(const std::string& distribution,
                                             std::function<void(FakeInstaller*)> prepare = nullptr) {
    params_.SetRawText(distribution);
    {
      base::ScopedCriticalSection hold(&record_.lock);
      record_.urls.clear();
    }
    MainWindow::Environment environment;
    environment.command_line = &command_line_;
    environment.create_installer = [this, prepare](InstallerUi* ui) {
      auto installer = std::make_unique<FakeInstaller>(command_line_, ui, brand_.get(), &params_, &record_);
      installer_ = installer.get();
      if (prepare) prepare(installer.get());
      return std::unique_ptr<Installer>(std::move(installer));
    };
    environment.default_browser_supported = [] { return true; };
    environment.open_address = [this](const std::wstring& address) { opened_.push_back(address); };
    environment.notice_actions = [](NoticeAction) {};
    environment.slide_base_url = std::string();
    return std::make_unique<LiteMainWindow>(*brand_, &params_, /*start_early=*/true, std::move(environment));
  }

  // Statistics sent so far that hold |part|.
  int Sent(const std::wstring& part) {
    base::ScopedCriticalSection hold(&record_.lock);
    return static_cast<int>(std::count_if(record_.urls.begin(), record_.urls.end(), [&part](const std::wstring& url) {
      return url.find(part) != std::wstring::npos;
    }));
  }

  std::wstring String(int id) const { return WindowString(kEnglishLanguageId, id); }

  void ClickInstallAndWaitForSetup(Driver* driver) {
    driver->Act("Install clicked",
                [driver] { ::SendMessageW(driver->control(MainWindow::kInstallId), BM_CLICK, 0, 0); });
    driver->Wait("setup started", [this] { return IsSet(installer_->setup_started.Get()); });
  }

  GraphicsRuntime runtime_;
  test::ScopedTempDir temp_;
  std::unique_ptr<BrandPackageInfo> brand_;
  DistribInfoParams params_;
  CommandLine command_line_ = CommandLine::FromString(L"lite_installer.exe --do-not-launch-browser");
  LockedRecordingSender::Record record_;
  FakeInstaller* installer_ = nullptr;
  std::vector<std::wstring> opened_;
};

TEST_F(MainWindowTest, InstallClickHandsOverTheChoicesAndShowsTheProgressScreen) {
  const auto window = MakeWindow("");
  Driver driver;
  driver.Act("first screen checked, send-statistics box unticked", [&] {
    for (int id : {MainWindow::kInstallId, MainWindow::kTitleId, MainWindow::kSendStatisticsId, MainWindow::kDefaultId,
                   MainWindow::kPrivacyLinkId, MainWindow::kLicenceLinkId}) {
      EXPECT_TRUE(::IsWindowVisible(driver.control(id))) << id;
    }
    EXPECT_FALSE(::IsWindowVisible(driver.control(MainWindow::kProgressBarId)));
    EXPECT_EQ(Text(driver.control(MainWindow::kInstallId)), String(415));
    EXPECT_EQ(Text(driver.window()), String(400));
    // The setup waits for the click: nothing has started yet.
    EXPECT_FALSE(IsSet(installer_->setup_started.Get()));
    ::SendMessageW(driver.control(MainWindow::kSendStatisticsId), BM_CLICK, 0, 0);
  });
  ClickInstallAndWaitForSetup(&driver);
  driver.Act("progress screen checked, setup ends", [&] {
    for (int id : {MainWindow::kInstallId, MainWindow::kTitleId, MainWindow::kSendStatisticsId, MainWindow::kDefaultId,
                   MainWindow::kPrivacyLinkId, MainWindow::kLicenceLinkId, MainWindow::kLicenceTextId}) {
      EXPECT_EQ(driver.control(id), nullptr) << id;
    }
    EXPECT_TRUE(::IsWindowVisible(driver.control(MainWindow::kProgressBarId)));
    EXPECT_TRUE(::IsWindowVisible(driver.control(MainWindow::kMinimizeId)));
    DeliverPosted(driver.window());
    EXPECT_EQ(Text(driver.control(MainWindow::kStageLabelId)), String(412) + L" 0%");
    EXPECT_EQ(installer_->choices().send_statistics, 0);
    EXPECT_EQ(installer_->choices().make_default, MakeDefaultHonoured());
    EXPECT_NE(installer_->choices().install_button_time, 0);
    ::SetEvent(installer_->release_setup.Get());
  });
  // Setup succeeded and the browser is not started: the installer finishes at 100 and the window closes.
  EXPECT_EQ(driver.Run(window.get()), MainWindow::kResultFinished);
  EXPECT_EQ(Sent(L"clicked_button=install"), 1);
  EXPECT_EQ(Sent(L"chosen_checkbox=sendstat"), 1);
  EXPECT_EQ(Sent(L"checkbox_default=1"), 1);
  EXPECT_EQ(Sent(L"checkbox_sendstat=0"), 1);
}

TEST_F(MainWindowTest, SetupAndImportMessagesMoveTheBarAndTheStageLabel) {
  const auto window = MakeWindow("");
  const MainWindowMessages messages = MainWindowMessages::Register();
  Driver driver;
  ClickInstallAndWaitForSetup(&driver);
  driver.Act("messages sent", [&] {
    struct Case {
      UINT message;  // 0: the installer's own progress
      WPARAM value;
      int position;  // the bar afterwards
      int stage;     // the label's word
    } const cases[] = {
        {0, 40, 40, 412},
        {0, 41, 41, 413},
        {messages.set_install_progress, 5, 75, 413},
        {messages.set_install_progress, 6, 75, 413},  // other stages leave the bar
        {messages.set_install_progress, 7, 79, 413},
        {messages.set_install_progress, 0, 79, 413},
        {messages.set_import_progress, 50, 90, 413},
        {0, 91, 91, 414},
        {messages.set_import_progress, 100, 100, 414},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.message << " " << c.value);
      if (c.message) {
        EXPECT_EQ(::SendMessageW(driver.window(), c.message, c.value, 0), 0);
      } else {
        window->SetProgress(static_cast<int32_t>(c.value));
      }
      DeliverPosted(driver.window());
      EXPECT_EQ(::SendMessageW(driver.control(MainWindow::kProgressBarId), PBM_GETPOS, 0, 0), c.position);
      EXPECT_EQ(Text(driver.control(MainWindow::kStageLabelId)),
                String(c.stage) + L" " + std::to_wstring(c.position) + L"%");
    }
    ::SendMessageW(driver.window(), messages.close_window, 0, 0);
  });
  EXPECT_EQ(driver.Run(window.get()), MainWindow::kResultFinished);
}

// The close button on the progress screen asks first: "Proceed" keeps the installation going,
// "Stop" and the notice's cross cancel it.
TEST_F(MainWindowTest, ClosingDuringTheInstallationAsksForConfirmation) {
  const struct {
    int answer;
    INT_PTR result;
  } cases[] = {
      {NoticeDialog::kFirstButtonId, MainWindow::kResultFinished},
      {NoticeDialog::kSecondButtonId, MainWindow::kResultClosedByUser},
      {NoticeDialog::kCloseButtonId, MainWindow::kResultClosedByUser},
  };
  const MainWindowMessages messages = MainWindowMessages::Register();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    const auto window = MakeWindow("");
    Driver driver;
    ClickInstallAndWaitForSetup(&driver);
    driver.Act("close clicked", [&] { ::SendMessageW(driver.control(MainWindow::kCloseId), BM_CLICK, 0, 0); });
    driver.Wait("the confirmation asks", [&] { return FindNotice(driver.window()) != nullptr; });
    driver.Act("answered", [&] {
      HWND notice = FindNotice(driver.window());
      EXPECT_EQ(Text(::GetDlgItem(notice, NoticeDialog::kTitleId)), String(422));
      ::SendMessageW(::GetDlgItem(notice, c.answer), BM_CLICK, 0, 0);
    });
    if (c.result == MainWindow::kResultFinished) {
      driver.Act("still installing, then setup asks to close", [&] {
        EXPECT_TRUE(::IsWindowVisible(driver.window()));
        EXPECT_FALSE(installer_->IsCancelled());
        EXPECT_FALSE(IsSet(installer_->release_setup.Get()));
        ::SendMessageW(driver.window(), messages.close_window, 0, 0);
      });
    }
    EXPECT_EQ(driver.Run(window.get()), c.result);
    EXPECT_EQ(installer_->IsCancelled(), c.result != MainWindow::kResultFinished);
    EXPECT_EQ(Sent(L"clicked_button=cancel"), c.result != MainWindow::kResultFinished ? 1 : 0);
    // close_window stopped the installer and waited for it.
    if (c.result == MainWindow::kResultFinished) {
      EXPECT_TRUE(IsSet(installer_->summary_sent.Get()));
    }
  }
}

// Setup asks the window to close while the user is still reading the confirmation: the question
// goes with the window, and the window ends as after a finished installation, cancelling nothing.
TEST_F(MainWindowTest, SetupsCloseRequestEndsAnOpenConfirmation) {
  const MainWindowMessages messages = MainWindowMessages::Register();
  const auto window = MakeWindow("");
  Driver driver;
  ClickInstallAndWaitForSetup(&driver);
  driver.Act("close clicked", [&] { ::SendMessageW(driver.control(MainWindow::kCloseId), BM_CLICK, 0, 0); });
  driver.Wait("the confirmation asks", [&] { return FindNotice(driver.window()) != nullptr; });
  driver.Act("setup asks to close", [&] { ::PostMessageW(driver.window(), messages.close_window, 0, 0); });
  EXPECT_EQ(driver.Run(window.get()), MainWindow::kResultFinished);
  EXPECT_FALSE(installer_->IsCancelled());
  EXPECT_EQ(Sent(L"clicked_button=cancel"), 0);
  EXPECT_EQ(FindNotice(nullptr), nullptr);
}

// A setup that ignores the stop: the window still closes after the (shortened) bound, and the
// process would end with the code of the window's end.
UINT g_hung_exit_code = 0;
HANDLE g_hung_release = nullptr;
void RecordHungThread(HANDLE, UINT exit_code) {
  g_hung_exit_code = exit_code;
  ::SetEvent(g_hung_release);
}

TEST_F(MainWindowTest, ClosingOverAHungInstallationEndsWithTheDocumentedCode) {
  const MainWindowMessages messages = MainWindowMessages::Register();
  const struct {
    bool close_window;  // else the close button, confirmed
    INT_PTR result;
    UINT exit_code;
  } cases[] = {
      {true, MainWindow::kResultFinished, static_cast<UINT>(kExitNothingRan)},
      {false, MainWindow::kResultClosedByUser, static_cast<UINT>(kExitUserCancelled)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.close_window);
    g_hung_exit_code = 0;
    auto window = MakeWindow("", [](FakeInstaller* installer) {
      installer->deaf_setup = true;
      installer->install_thread().set_exit_timeout_for_testing(200);
      installer->install_thread().set_hung_thread_handler_for_testing(&RecordHungThread);
      g_hung_release = installer->release_setup.Get();
    });
    Driver driver;
    ClickInstallAndWaitForSetup(&driver);
    if (c.close_window) {
      driver.Act("setup asks to close", [&] { ::SendMessageW(driver.window(), messages.close_window, 0, 0); });
    } else {
      driver.Act("close clicked", [&] { ::SendMessageW(driver.control(MainWindow::kCloseId), BM_CLICK, 0, 0); });
      driver.Wait("the confirmation asks", [&] { return FindNotice(driver.window()) != nullptr; });
      driver.Act("stop", [&] {
        ::SendMessageW(::GetDlgItem(FindNotice(driver.window()), NoticeDialog::kSecondButtonId), BM_CLICK, 0, 0);
      });
    }
    EXPECT_EQ(driver.Run(window.get()), c.result);
    window.reset();
    EXPECT_EQ(g_hung_exit_code, c.exit_code);
  }
}

// Without a first screen the window opens on the progress screen and the installation goes on by
// itself; its end, or its failure (after the notice), closes the window.
TEST_F(MainWindowTest, WithoutAFirstScreenTheEndOfTheInstallationClosesTheWindow) {
  for (const bool fails : {false, true}) {
    SCOPED_TRACE(fails);
    const auto window = MakeWindow("first=1&def=1&stat=2", [fails](FakeInstaller* installer) {
      if (fails) installer->download_failure = SetupArchiveDownload::kDownloadFailed;
    });
    ASSERT_TRUE(window->first_screen_off());
    Driver driver;
    driver.Act("progress screen with the installation's title", [&] {
      // A failure may already have hidden the window behind its notice.
      EXPECT_TRUE(window->progress_shown());
      EXPECT_EQ(driver.control(MainWindow::kInstallId), nullptr);
      EXPECT_NE(::GetWindowLongW(driver.control(MainWindow::kProgressBarId), GWL_STYLE) & WS_VISIBLE, 0);
      EXPECT_EQ(Text(driver.control(MainWindow::kTitleId)), String(411));
    });
    if (fails) {
      driver.Wait("the error notice", [&] { return FindNotice(driver.window()) != nullptr; });
      driver.Act("notice closed", [&] {
        EXPECT_FALSE(::IsWindowVisible(driver.window()));
        ::SendMessageW(::GetDlgItem(FindNotice(driver.window()), NoticeDialog::kCloseButtonId), BM_CLICK, 0, 0);
      });
    } else {
      driver.Wait("setup started", [this] { return IsSet(installer_->setup_started.Get()); });
      driver.Act("setup ends", [this] { ::SetEvent(installer_->release_setup.Get()); });
    }
    EXPECT_EQ(driver.Run(window.get()), MainWindow::kResultFinished);
    // The presets, not the hidden boxes, chose.
    EXPECT_EQ(installer_->choices().make_default, MakeDefaultHonoured());
    EXPECT_EQ(installer_->choices().send_statistics, 0);
    EXPECT_EQ(Sent(L"clicked_button=install"), 0);
  }
}

// A failed download shows nothing while the user reads the first screen; the click shows its notice
// and the window closes after it.
TEST_F(MainWindowTest, AnErrorBeforeTheClickIsShownAfterIt) {
  const auto window = MakeWindow(
      "", [](FakeInstaller* installer) { installer->download_failure = SetupArchiveDownload::kDownloadFailed; });
  Driver driver;
  driver.Wait("the installation ended", [this] { return IsSet(installer_->summary_sent.Get()); });
  driver.Act("nothing changed, Install clicked", [&] {
    DeliverPosted(driver.window());
    EXPECT_TRUE(::IsWindowVisible(driver.window()));
    EXPECT_EQ(FindNotice(driver.window()), nullptr);
    EXPECT_TRUE(::IsWindowVisible(driver.control(MainWindow::kInstallId)));
    ::SendMessageW(driver.control(MainWindow::kInstallId), BM_CLICK, 0, 0);
  });
  driver.Wait("the error notice", [&] { return FindNotice(driver.window()) != nullptr; });
  driver.Act("notice read and closed", [&] {
    HWND notice = FindNotice(driver.window());
    EXPECT_EQ(::GetWindow(notice, GW_OWNER), driver.window());
    EXPECT_FALSE(::IsWindowVisible(driver.window()));
    EXPECT_EQ(Text(::GetDlgItem(notice, NoticeDialog::kTitleId)), String(433));
    ::SendMessageW(::GetDlgItem(notice, NoticeDialog::kCloseButtonId), BM_CLICK, 0, 0);
  });
  EXPECT_EQ(driver.Run(window.get()), MainWindow::kResultFinished);
  EXPECT_EQ(Sent(L"clicked_button=install"), 1);
}

// Escape only reports; a second Install click sends nothing more and changes nothing.
TEST_F(MainWindowTest, EscapeAndASecondInstallClickOnlyCountOnce) {
  const auto window = MakeWindow("");
  Driver driver;
  driver.Act("escape, then Install twice", [&] {
    ::SendMessageW(driver.window(), WM_COMMAND, MAKEWPARAM(MainWindow::kEscapeId, BN_CLICKED), 0);
    EXPECT_TRUE(::IsWindowVisible(driver.window()));
    EXPECT_TRUE(::IsWindowVisible(driver.control(MainWindow::kInstallId)));
    EXPECT_EQ(Sent(L"clicked_button=cancel"), 1);
    ::PostMessageW(driver.window(), WM_COMMAND, MAKEWPARAM(MainWindow::kInstallId, BN_CLICKED), 0);
    ::PostMessageW(driver.window(), WM_COMMAND, MAKEWPARAM(MainWindow::kInstallId, BN_CLICKED), 0);
  });
  driver.Wait("setup started", [this] { return IsSet(installer_->setup_started.Get()); });
  driver.Act("setup ends", [this] { ::SetEvent(installer_->release_setup.Get()); });
  EXPECT_EQ(driver.Run(window.get()), MainWindow::kResultFinished);
  EXPECT_EQ(Sent(L"clicked_button=install"), 1);
  EXPECT_EQ(Sent(L"install_browser_button_clicked"), 1);
  EXPECT_EQ(Sent(L"clicked_button=cancel"), 1);
}

// Setup's notices that end the installation: the window hides, the notice shows, the window ends with 1.
TEST_F(MainWindowTest, SetupsNoticesHideTheWindowAndEndIt) {
  const MainWindowMessages messages = MainWindowMessages::Register();
  const struct {
    UINT message;
    int title;
  } cases[] = {
      {messages.higher_version_exist, 456},
      {messages.corp_user_higher_version_exist, 502},
      {messages.corporate_browser_exists, 516},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    const auto window = MakeWindow("");
    Driver driver;
    driver.Act("setup tells", [&] { ::PostMessageW(driver.window(), c.message, 0, 0); });
    driver.Wait("the notice", [&] { return FindNotice(driver.window()) != nullptr; });
    driver.Act("read and closed", [&] {
      HWND notice = FindNotice(driver.window());
      EXPECT_FALSE(::IsWindowVisible(driver.window()));
      EXPECT_EQ(Text(::GetDlgItem(notice, NoticeDialog::kTitleId)), String(c.title));
      ::SendMessageW(::GetDlgItem(notice, NoticeDialog::kCloseButtonId), BM_CLICK, 0, 0);
    });
    EXPECT_EQ(driver.Run(window.get()), MainWindow::kResultFinished);
  }
}

// The shadow lies around the window, follows a drag, and hides with the minimised window.
TEST_F(MainWindowTest, TheShadowFollowsTheWindowAndHidesWhenItIsMinimised) {
  const auto window = MakeWindow("");
  Driver driver;
  const auto expect_around = [&](const char* when) {
    SCOPED_TRACE(when);
    HWND shadow = window->shadow()->window();
    ASSERT_NE(shadow, nullptr);
    RECT own = {};
    RECT around = {};
    ::GetWindowRect(driver.window(), &own);
    ::GetWindowRect(shadow, &around);
    const int d = window->shadow()->spread();
    EXPECT_EQ(around.left, own.left - d);
    EXPECT_EQ(around.top, own.top - d);
    EXPECT_EQ(around.right, own.right + d);
    EXPECT_EQ(around.bottom, own.bottom + d);
  };
  driver.Wait("the shadow shows", [&] { return ::IsWindowVisible(window->shadow()->window()); });
  driver.Act("dragged", [&] {
    expect_around("at the start");
    EXPECT_EQ(::GetWindow(window->shadow()->window(), GW_OWNER), driver.window());
    ::SendMessageW(driver.window(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    ::SendMessageW(driver.window(), WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(35, 25));
    ::SendMessageW(driver.window(), WM_LBUTTONUP, 0, MAKELPARAM(35, 25));
    expect_around("after the drag");
    ::SendMessageW(driver.window(), WM_COMMAND, MAKEWPARAM(MainWindow::kMinimizeId, BN_CLICKED), 0);
    EXPECT_TRUE(::IsIconic(driver.window()));
    EXPECT_FALSE(::IsWindowVisible(window->shadow()->window()));
    EXPECT_EQ(Sent(L"clicked_button=minimize"), 1);
    ::SendMessageW(driver.window(), WM_SYSCOMMAND, SC_CLOSE, 0);
  });
  EXPECT_EQ(driver.Run(window.get()), MainWindow::kResultSystemClose);
}

// Setup asks whether to open the browser already installed, and waits for the answer.
struct Question {
  HWND window;
  UINT message;
  LRESULT answer;
};
DWORD WINAPI AskFromAnotherThread(void* parameter) {
  auto* question = static_cast<Question*>(parameter);
  question->answer = ::SendMessageW(question->window, question->message, 0, 0);
  return 0;
}

TEST_F(MainWindowTest, UserBrowserExistsIsAnsweredOneOnlyByTheFirstButton) {
  const MainWindowMessages messages = MainWindowMessages::Register();
  for (const int button : {NoticeDialog::kFirstButtonId, NoticeDialog::kSecondButtonId, NoticeDialog::kCloseButtonId}) {
    SCOPED_TRACE(button);
    const auto window = MakeWindow("");
    Question question = {nullptr, messages.corp_user_browser_exists, -1};
    base::ScopedHandle asker;
    Driver driver;
    driver.Act("setup asks", [&] {
      question.window = driver.window();
      asker.Reset(::CreateThread(nullptr, 0, &AskFromAnotherThread, &question, 0, nullptr));
    });
    driver.Wait("the question's notice", [&] { return FindNotice(driver.window()) != nullptr; });
    driver.Act("answered", [&] {
      EXPECT_TRUE(::IsWindowVisible(driver.window()));
      ::SendMessageW(::GetDlgItem(FindNotice(driver.window()), button), BM_CLICK, 0, 0);
    });
    driver.Wait("setup has its answer", [&] { return ::WaitForSingleObject(asker.Get(), 0) == WAIT_OBJECT_0; });
    driver.Act("the window stays; closed", [&] {
      EXPECT_TRUE(::IsWindowVisible(driver.window()));
      ::SendMessageW(driver.control(MainWindow::kCloseId), BM_CLICK, 0, 0);
    });
    EXPECT_EQ(driver.Run(window.get()), MainWindow::kResultClosedByUser);
    EXPECT_EQ(question.answer, button == NoticeDialog::kFirstButtonId ? 1 : 0);
    EXPECT_EQ(Sent(L"clicked_button=close"), 1);
  }
}

// With elevation mode 1 the elevated copy is asked for as the window opens; with mode 0 at the click.
TEST_F(MainWindowTest, TheElevatedCopyIsAskedForAtTheStartOrAtTheClick) {
  for (const bool at_start : {true, false}) {
    SCOPED_TRACE(at_start);
    g_elevation_prompts = 0;
    const auto window = MakeWindow(at_start ? "uac=1" : "");
    ASSERT_EQ(window->elevation_mode(), at_start ? 1 : 0);
    ASSERT_TRUE(window->installer()->NeedStartThisProcessAsAdmin()) << "this test needs an administrator";
    Driver driver;
    driver.Act("before the click", [&] { EXPECT_EQ(g_elevation_prompts, at_start ? 1 : 0); });
    ClickInstallAndWaitForSetup(&driver);
    driver.Act("after the click; setup ends", [&] {
      EXPECT_EQ(g_elevation_prompts, 1);
      ::SetEvent(installer_->release_setup.Get());
    });
    EXPECT_EQ(driver.Run(window.get()), MainWindow::kResultFinished);
  }
}

TEST(ArrowKeyFocusHookTest, ArrowsMoveTheFocusOnTheSecondNotification) {
  HWND parent = ::CreateWindowExW(0, L"STATIC", L"", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100, nullptr, nullptr,
                                  ::GetModuleHandleW(nullptr), nullptr);
  HWND install = ::CreateWindowExW(0, L"Button", L"Install", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, 0, 80, 20, parent,
                                   nullptr, ::GetModuleHandleW(nullptr), nullptr);
  HWND licence = ::CreateWindowExW(0, L"Button", L"Licence", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, 40, 80, 20, parent,
                                   nullptr, ::GetModuleHandleW(nullptr), nullptr);
  ASSERT_TRUE(parent && install && licence);
  {
    ArrowKeyFocusHook hook(install, licence);
    EXPECT_TRUE(hook.installed());
    ::SetFocus(install);
    ASSERT_EQ(::GetFocus(), install);
    hook.OnKey(VK_RIGHT);  // no way further right from Install
    hook.OnKey(VK_RIGHT);
    EXPECT_EQ(::GetFocus(), install);
    hook.OnKey(VK_LEFT);
    EXPECT_EQ(::GetFocus(), install);
    hook.OnKey(VK_LEFT);
    EXPECT_EQ(::GetFocus(), licence);
    hook.OnKey(VK_DOWN);
    hook.OnKey(VK_DOWN);
    EXPECT_EQ(::GetFocus(), install);
    // A second hook on the thread is refused while the first lives.
    ArrowKeyFocusHook second(install, licence);
    EXPECT_FALSE(second.installed());
  }
  ArrowKeyFocusHook again(install, licence);
  EXPECT_TRUE(again.installed());
  ::DestroyWindow(parent);
}

}  // namespace
}  // namespace lite_installer
