// Whole installations of a test Installer against the local distribution server CTest starts (see
// module_server_fixture.py): the stand-in setup programs are served under /standin/<name>/, /fail/
// always answers 503. The statistics and the summary go to the same server, which records them.
// The stand-in runs the behaviour file of each test and leaves its run marker beside it. Without
// the server the tests are skipped.
#include <windows.h>

#include <objbase.h>
// The JSON value's accessor, not the GDI function.
#undef GetObject

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "base/json_value.h"
#include "base/utf_string.h"
#include "base/windows_version.h"
#include "fixture_server_win.h"
#include "gtest_support/log_capture.h"
#include "install_util/async_http_request_sender_win.h"
#include "installer/util/endpoints.h"
#include "lite_installer/command_line.h"
#include "lite_installer/config/brand_package_info.h"
#include "lite_installer/config/distrib_info_params.h"
#include "lite_installer/contract.h"
#include "lite_installer/elevation/delayed_params_win.h"
#include "lite_installer/elevation/elevated_copy_starter_win.h"
#include "lite_installer/elevation/elevated_process_holder_win.h"
#include "lite_installer/install/installer.h"
#include "lite_installer/install/stat_reporter_win.h"
#include "lite_installer/switches.h"
#include "null_installer_ui.h"
#include "redirecting_sender_win.h"
#include "registry_test_support_win.h"
#include "test_support_win.h"

namespace lite_installer {
namespace {

constexpr wchar_t kBrowserKey[] = L"Software\\Korvel\\KorvelBrowser";
constexpr wchar_t kMarkerName[] = L"korvel_standin_ran.txt";
// The exit code the stand-in setup ends with in these tests: a success code for the statistics.
constexpr int32_t kSetupExitCode = 3;

const wchar_t* const kDataFileValues[] = {L"InstallerData", L"ClidsFile", L"KorvelWebsiteIconFile",
                                          L"AbtConfigResourceFile", L"VariationsResourceFile"};

// The browser-key value, or nothing when it is absent.
std::optional<std::wstring> BrowserValue(const wchar_t* name) {
  DWORD type = 0;
  std::vector<BYTE> data;
  if (!test::GetRegistryValue(HKEY_CURRENT_USER, kBrowserKey, name, &type, &data, KEY_WOW64_32KEY)) {
    return std::nullopt;
  }
  std::wstring value(reinterpret_cast<const wchar_t*>(data.data()), data.size() / sizeof(wchar_t));
  while (!value.empty() && value.back() == L'\0') value.pop_back();
  return value;
}

class RecordingUi : public test::NullInstallerUi {
 public:
  RecordingUi() : finished_event(::CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
  void OnInstallFinished(int32_t unused) override {
    finished.push_back(unused);
    ::SetEvent(finished_event.Get());
  }
  void OnInstallError(int32_t code) override { errors.push_back(code); }
  void SetProgress(int32_t percent) override { progress.push_back(percent); }

  std::vector<int32_t> finished;
  std::vector<int32_t> errors;
  std::vector<int32_t> progress;
  base::ScopedHandle finished_event;
};

class TestInstaller : public Installer {
 public:
  TestInstaller(const CommandLine& command_line, InstallerUi* ui, const BrandPackageInfo* brand,
                const DistribInfoParams* params, const std::string& origin)
      : Installer(command_line, ui, brand, params, /*start_tasks=*/false,
                  std::make_unique<StatReporter>(std::make_unique<test::RedirectingSender>(origin))),
        origin_(origin) {
    elevation().set_uac_notifications_query_for_testing([] { return true; });
  }

  DWORD GetRetryDelay() override {
    ++retry_delays;
    return 10;
  }

  // The summary request goes to the test server too.
  bool Download(const std::string& url, installer::ByteSink* sink, std::string* error,
                std::wstring* final_url) override {
    const std::string host = installer::endpoints::kStorageHost;
    EXPECT_EQ(url.compare(0, host.size(), host), 0) << url;
    return Installer::Download(origin_ + url.substr(host.size()), sink, error, final_url);
  }

  bool RunModule(const std::wstring& module_path, const CommandLine& command_line) override {
    ++runs;
    for (const wchar_t* name : kDataFileValues) values_at_setup[name] = BrowserValue(name);
    return Installer::RunModule(module_path, command_line);
  }

  bool VerifyModule(const std::wstring& module_path) override {
    // The user cancels while the archive is being verified.
    if (stop_during_verification) {
      ::SetEvent(stop_event());
      ::SetEvent(verifying.Get());
    }
    return Installer::VerifyModule(module_path);
  }

  std::wstring GetModulePath() override {
    // What COM looks like on the thread the installation runs on (S_FALSE: already started).
    com_on_install_thread = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    if (SUCCEEDED(com_on_install_thread)) ::CoUninitialize();
    if (blocked) {
      ::SetEvent(blocked);
      // Deaf to the stop event, as a hung system call would be.
      ::WaitForSingleObject(never_set, INFINITE);
    }
    return Installer::GetModulePath();
  }

  using Installer::stop_event;

  int retry_delays = 0;
  int runs = 0;
  bool stop_during_verification = false;
  base::ScopedHandle verifying{::CreateEventW(nullptr, TRUE, FALSE, nullptr)};
  HRESULT com_on_install_thread = E_FAIL;
  std::map<std::wstring, std::optional<std::wstring>> values_at_setup;
  // Owned by the test, so that they outlive the installer and its thread.
  HANDLE blocked = nullptr;
  HANDLE never_set = nullptr;

 private:
  std::string origin_;
};

using Vars = std::map<std::string, std::string>;

// The function a captured line that starts with |message| names; empty when none does.
std::string FunctionThatLogged(const test::ScopedLogCapture& log, const std::string& message) {
  for (const test::CapturedLine& line : log.lines()) {
    if (line.message.rfind(message, 0) == 0) return line.function;
  }
  return std::string();
}

constexpr char kInstallBrowser[] = "Installer::InstallBrowser";

class InstallerFlowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    KORVEL_NEEDS_SERVERS(server_.running());
    origin_ = server_.origin();
    tag_ = std::to_string(::GetTickCount()) + "x" + std::to_string(::GetCurrentProcessId()) + "x" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name();
    params_.SetRawText("banerid=" + tag_);
    behaviour_ = temp_.path() + L"behaviour.txt";
    test::WriteFileBytes(behaviour_, "exit_code=" + std::to_string(kSetupExitCode) + "\n");
    ASSERT_TRUE(::SetEnvironmentVariableW(L"KORVEL_STANDIN_BEHAVIOUR", behaviour_.c_str()));
    for (const wchar_t* name : kDataFileValues)
      test::DeleteRegistryValue(HKEY_CURRENT_USER, kBrowserKey, name, KEY_WOW64_32KEY);
  }
  void TearDown() override { ::SetEnvironmentVariableW(L"KORVEL_STANDIN_BEHAVIOUR", nullptr); }

  // A brand whose setup address is the stand-in variant |standin| (or another |path_prefix|).
  std::unique_ptr<BrandPackageInfo> Brand(const std::string& path_prefix) {
    auto brand = std::make_unique<BrandPackageInfo>(temp_.path());
    brand->ApplyBrandInfo("{\"brand_id\": \"acme\", \"install\": {\"setup_url\": \"" + origin_ + path_prefix + tag_ +
                          "/browser-setup.arc\"}}");
    return brand;
  }
  std::unique_ptr<TestInstaller> MakeInstaller(const BrandPackageInfo* brand, InstallerUi* ui = nullptr,
                                               const CommandLine& command_line = CommandLine(L"lite.exe")) {
    auto installer = std::make_unique<TestInstaller>(command_line, ui, brand, &params_, origin_);
    installer->set_browser_window_poll_for_testing(20);
    return installer;
  }

  std::vector<base::JsonValue> Records() const { return server_.Records(); }
  static Vars ToVars(const base::JsonValue& object) {
    Vars vars;
    for (const auto& [key, value] : object.GetObject()) vars[key] = value.GetString();
    return vars;
  }
  // This test's statistics events, in the order the server read them.
  std::vector<Vars> Events() const { return server_.Events(tag_); }
  // "action/stage" of each event, with "setup" for the setup events whatever the old version says.
  std::vector<std::string> EventNames() const {
    std::vector<std::string> names;
    for (const Vars& event : Events()) {
      const auto stage = event.find("stage");
      std::string action = event.at("action");
      if (action == "update") action = "setup";
      names.push_back(action + (stage == event.end() ? "" : "/" + stage->second));
    }
    return names;
  }
  // The summary requests of the run |installation_id|: their query parameters.
  std::vector<Vars> Summaries(const std::string& installation_id) const {
    std::vector<Vars> summaries;
    for (const base::JsonValue& record : Records()) {
      const base::JsonValue* path = record.FindPath("path");
      const base::JsonValue* ui = record.FindPath("params.ui");
      if (path && path->GetString() == installer::endpoints::kSummaryPath && ui && ui->GetString() == installation_id) {
        summaries.push_back(ToVars(*record.FindPath("params")));
      }
    }
    return summaries;
  }

  std::wstring Marker() const { return temp_.path() + kMarkerName; }

  base::ScopedOsVersionOverride windows10_{{10, 0, 19045, 0}};
  test::ScopedTempDir temp_;
  const test::FixtureServer server_{L"KORVEL_MODULE_SERVER_DIR"};
  std::string origin_;
  std::string tag_;
  std::wstring behaviour_;
  DistribInfoParams params_;
};

const std::vector<std::string> kSuccessfulRun = {"installer_started",        "download/started",
                                                 "download_attempt",         "download/finished",
                                                 "setup/setup_exe_launched", "setup/setup_exe_exited"};

TEST_F(InstallerFlowTest, CleanInstallation) {
  const auto brand = Brand("/standin/standin_setup/");
  auto installer = MakeInstaller(brand.get());
  test::ScopedLogCapture log;
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(installer->InstallSync(), kSetupExitCode);
  const int64_t elapsed_us =
      std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started).count();
  EXPECT_EQ(installer->result(), kSetupExitCode);
  EXPECT_EQ(installer->runs, 1);
  EXPECT_EQ(test::SplitLines(test::ReadFileBytes(Marker())).size(), 1u);
  const std::string module_path = base::WideToUtf8(installer->module_path());
  EXPECT_TRUE(log.Logged("Verification succeeded: " + module_path));
  EXPECT_EQ(FunctionThatLogged(log, "Verification succeeded: "), kInstallBrowser);
  // The archive is gone once setup has run.
  EXPECT_FALSE(test::FileExists(installer->module_path()));

  ASSERT_EQ(EventNames(), kSuccessfulRun);
  const std::vector<Vars> events = Events();
  EXPECT_EQ(events[0].at("resolution").find('x') != std::string::npos, true);
  EXPECT_FALSE(events[0].at("dpi").empty());
  EXPECT_EQ(events[2].at("status"), "success");
  EXPECT_EQ(events[2].at("attempt_number"), "1");
  EXPECT_EQ(events[3].at("new_ver"), "25.2.5.956");
  EXPECT_EQ(events[4].at("uac"), "0");
  EXPECT_EQ(events[5].count("error"), 0u);  // 3 is one of setup's success codes
  EXPECT_EQ(events[5].at("setup_time"), std::to_string(installer->durations().setup_us / 1000000));

  const std::string id = installer->installation_id();
  ASSERT_EQ(id.size(), 36u);
  const std::vector<Vars> summaries = Summaries(id);
  ASSERT_EQ(summaries.size(), 1u);
  EXPECT_EQ(summaries[0].at("result"), "success");
  EXPECT_EQ(summaries[0].at("time"), std::to_string(installer->durations().install_us / 1000000));
  // The run's own times lie within what this test measured around it.
  EXPECT_GT(installer->durations().setup_us, 0);
  EXPECT_LE(installer->durations().setup_us, installer->durations().install_us);
  EXPECT_LE(installer->durations().install_us, elapsed_us);
  EXPECT_LE(installer->durations().download_us, elapsed_us);

  // Setup found every data file named in the registry; afterwards only the seed paths stay.
  const std::wstring temp = temp_.path();
  EXPECT_EQ(installer->values_at_setup[L"InstallerData"], temp + contract::kMasterPreferencesFileName);
  EXPECT_EQ(installer->values_at_setup[L"ClidsFile"], temp + contract::kClidsFileName);
  for (const wchar_t* name : kDataFileValues) EXPECT_TRUE(installer->values_at_setup[name].has_value());
  for (const wchar_t* name : {L"InstallerData", L"ClidsFile", L"KorvelWebsiteIconFile", L"DistribInfoParams"}) {
    EXPECT_FALSE(BrowserValue(name).has_value()) << base::WideToUtf8(name);
  }
  EXPECT_TRUE(BrowserValue(L"AbtConfigResourceFile").has_value());
  EXPECT_TRUE(BrowserValue(L"VariationsResourceFile").has_value());
}

TEST_F(InstallerFlowTest, DownloadFailedOnEveryAttempt) {
  const auto brand = Brand("/fail/");
  RecordingUi ui;
  auto installer = MakeInstaller(brand.get(), &ui);
  EXPECT_EQ(installer->InstallSync(), 401);
  EXPECT_EQ(installer->retry_delays, 6);
  EXPECT_EQ(installer->runs, 0);
  EXPECT_EQ(ui.errors, std::vector<int32_t>{2});
  // Nothing keeps the window waiting: there is no browser.
  EXPECT_EQ(ui.finished, std::vector<int32_t>{1});

  std::vector<std::string> expected = {"installer_started", "download/started"};
  for (int i = 0; i < 6; ++i) {
    expected.push_back("download/error");
    expected.push_back("download_attempt");
  }
  EXPECT_EQ(EventNames(), expected);
  const std::vector<Vars> summaries = Summaries(installer->installation_id());
  ASSERT_EQ(summaries.size(), 1u);
  EXPECT_EQ(summaries[0].at("result"), "failed");
  EXPECT_EQ(summaries[0].count("install_time"), 0u);
  // A failure cleans nothing up.
  EXPECT_TRUE(BrowserValue(L"InstallerData").has_value());
}

TEST_F(InstallerFlowTest, TamperedArchiveNeverRuns) {
  const auto brand = Brand("/standin/standin_setup_tampered/");
  RecordingUi ui;
  auto installer = MakeInstaller(brand.get(), &ui);
  test::ScopedLogCapture log;
  EXPECT_EQ(installer->InstallSync(), 402);
  EXPECT_EQ(installer->runs, 0);
  EXPECT_FALSE(test::FileExists(Marker()));
  EXPECT_TRUE(log.Logged("Module verification failed: " + base::WideToUtf8(installer->module_path())));
  EXPECT_EQ(FunctionThatLogged(log, "Module verification failed: "), kInstallBrowser);
  EXPECT_FALSE(test::FileExists(installer->module_path()));
  EXPECT_EQ(ui.errors, std::vector<int32_t>{1});
  EXPECT_EQ(EventNames(), (std::vector<std::string>{"installer_started", "download/started", "download_attempt",
                                                    "download/finished", "verification/error"}));
  const std::vector<Vars> summaries = Summaries(installer->installation_id());
  ASSERT_EQ(summaries.size(), 1u);
  EXPECT_EQ(summaries[0].at("result"), "failed");
}

// Setup that ran and ended with 8: the window hears its error kind, the statistics its exit code.
TEST_F(InstallerFlowTest, SetupEndingWith8IsExplainedAndCounted) {
  test::WriteFileBytes(behaviour_, "exit_code=8\n");
  SetSetupErrorKind(SetupErrorKind::kNone);
  const auto brand = Brand("/standin/standin_setup/");
  RecordingUi ui;
  auto installer = MakeInstaller(brand.get(), &ui);
  EXPECT_EQ(installer->InstallSync(), 8);
  const SetupErrorKind kind = GetSetupErrorKind();
  SetSetupErrorKind(SetupErrorKind::kNone);
  EXPECT_EQ(kind, SetupErrorKind::kSetupExitCode8);
  EXPECT_EQ(installer->runs, 1);
  EXPECT_EQ(ui.errors, std::vector<int32_t>{6});
  ASSERT_EQ(EventNames(), kSuccessfulRun);
  EXPECT_EQ(Events().back().at("error"), "8");
  const std::vector<Vars> summaries = Summaries(installer->installation_id());
  ASSERT_EQ(summaries.size(), 1u);
  EXPECT_EQ(summaries[0].at("result"), "failed");
}

// A path too long for the elevated copy's block ends the run after the verification: setup never
// runs, the window hears of a failure, and the result stays 400.
TEST_F(InstallerFlowTest, ParametersTheElevatedCopyCannotTakeEndTheRun) {
  CommandLine own(L"lite.exe");
  own.AppendSwitchNative(switches::kClidsFile, temp_.path() + std::wstring(kDelayedPathCapacity, L'c'));
  const auto brand = Brand("/standin/standin_setup/");
  RecordingUi ui;
  auto installer = MakeInstaller(brand.get(), &ui, own);
  installer->elevation().SetHolder(Installer::ElevatedProcessHolder::Create());
  test::ScopedLogCapture log;
  EXPECT_EQ(installer->InstallSync(), 400);
  EXPECT_TRUE(log.Logged("Unexpected error in CreateDelayedParamsMapping()"));
  EXPECT_EQ(FunctionThatLogged(log, "Unexpected error in CreateDelayedParamsMapping()"), kInstallBrowser);
  EXPECT_EQ(installer->runs, 0);
  EXPECT_FALSE(test::FileExists(Marker()));
  EXPECT_EQ(ui.errors, std::vector<int32_t>{1});
  EXPECT_EQ(EventNames(), (std::vector<std::string>{"installer_started", "download/started", "download_attempt",
                                                    "download/finished", "setup/setup_exe_launched"}));
}

TEST_F(InstallerFlowTest, LockModeHoldsTheArchiveFromItsCreation) {
  params_.SetRawText("banerid=" + tag_ + "&setup_arc_permanent_lock=1");
  const auto brand = Brand("/standin/standin_setup/");
  auto installer = MakeInstaller(brand.get());
  EXPECT_EQ(installer->InstallSync(), kSetupExitCode);
  EXPECT_EQ(test::SplitLines(test::ReadFileBytes(Marker())).size(), 1u);
  EXPECT_FALSE(test::FileExists(installer->module_path()));
  ASSERT_EQ(EventNames(), kSuccessfulRun);
  // The version is read from the archive while the lock holds it.
  EXPECT_EQ(Events()[3].at("new_ver"), "25.2.5.956");
  const std::vector<Vars> summaries = Summaries(installer->installation_id());
  ASSERT_EQ(summaries.size(), 1u);
  EXPECT_EQ(summaries[0].at("result"), "success");
}

// Ends the wait for the browser if a run keeps waiting where it should not.
struct Watchdog {
  explicit Watchdog(HANDLE stop) : stop_event(stop) {
    thread.Reset(::CreateThread(nullptr, 0, &Main, this, 0, nullptr));
  }
  ~Watchdog() {
    ::SetEvent(done.Get());
    ::WaitForSingleObject(thread.Get(), INFINITE);
  }
  static DWORD WINAPI Main(void* param) {
    auto* self = static_cast<Watchdog*>(param);
    if (::WaitForSingleObject(self->done.Get(), 90000) == WAIT_TIMEOUT) {
      self->fired = true;
      ::SetEvent(self->stop_event);
    }
    return 0;
  }
  HANDLE stop_event;
  base::ScopedHandle done{::CreateEventW(nullptr, TRUE, FALSE, nullptr)};
  base::ScopedHandle thread;
  volatile bool fired = false;
};

// The new browser's hidden window, as a running browser would have it.
class BrowserMessageWindow {
 public:
  BrowserMessageWindow() {
    WNDCLASSW window_class = {};
    window_class.lpfnWndProc = ::DefWindowProcW;
    window_class.hInstance = ::GetModuleHandleW(nullptr);
    window_class.lpszClassName = L"KorvelBrowser_MessageWindow";
    ::RegisterClassW(&window_class);
    window_ = ::CreateWindowExW(0, window_class.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                window_class.hInstance, nullptr);
  }
  ~BrowserMessageWindow() { Close(); }
  bool IsValid() const { return window_ != nullptr; }
  void Close() {
    if (window_) ::DestroyWindow(window_);
    window_ = nullptr;
  }

 private:
  HWND window_ = nullptr;
};

TEST_F(InstallerFlowTest, DoNotLaunchBrowserFinishesWithoutWaitingForIt) {
  const auto brand = Brand("/standin/standin_setup/");
  RecordingUi ui;
  auto installer = MakeInstaller(brand.get(), &ui, CommandLine::FromString(L"lite.exe --do-not-launch-browser"));
  // At the real pace: a run that entered the wait would now wait for the browser's window.
  installer->set_browser_window_poll_for_testing(Installer::kBrowserWindowPollMs);
  BrowserMessageWindow browser;
  ASSERT_TRUE(browser.IsValid());
  bool watchdog_fired = false;
  {
    Watchdog watchdog(installer->stop_event());
    EXPECT_EQ(installer->InstallSync(), kSetupExitCode);
    watchdog_fired = watchdog.fired;
  }
  EXPECT_FALSE(watchdog_fired);
  EXPECT_EQ(ui.progress, (std::vector<int32_t>{40, 100}));
  EXPECT_EQ(ui.finished, std::vector<int32_t>{1});
  EXPECT_TRUE(ui.errors.empty());
  const std::vector<Vars> summaries = Summaries(installer->installation_id());
  ASSERT_EQ(summaries.size(), 1u);
  EXPECT_EQ(summaries[0].at("result"), "success");
}

// Window mode: the install thread downloads, waits for the Install click, runs setup and then waits
// while the new browser's window exists.
TEST_F(InstallerFlowTest, InstallThreadWaitsForTheClickAndForTheBrowser) {
  const auto brand = Brand("/standin/standin_setup/");
  RecordingUi ui;
  auto installer = MakeInstaller(brand.get(), &ui);
  BrowserMessageWindow browser;
  ASSERT_TRUE(browser.IsValid());
  installer->InstallAsync();
  installer->ContinueInstallation();
  test::WaitUntil([&] { return test::FileExists(Marker()); }, 60000);
  ASSERT_TRUE(test::FileExists(Marker()));
  // Setup has run and its end is reported; from there on the browser window keeps the installation
  // waiting, through many rounds of its look for the window.
  test::WaitUntil([&] { return EventNames() == kSuccessfulRun; }, 60000);
  ASSERT_EQ(EventNames(), kSuccessfulRun);
  ::Sleep(25 * 20);
  EXPECT_EQ(::WaitForSingleObject(ui.finished_event.Get(), 0), static_cast<DWORD>(WAIT_TIMEOUT));
  browser.Close();
  ASSERT_EQ(::WaitForSingleObject(ui.finished_event.Get(), 60000), WAIT_OBJECT_0);
  EXPECT_TRUE(installer->WaitForInstallAsync());
  EXPECT_EQ(installer->result(), kSetupExitCode);
  EXPECT_EQ(ui.finished, std::vector<int32_t>{1});
  EXPECT_GT(installer->choices().installation_start_time, 0);
  EXPECT_EQ(EventNames(), kSuccessfulRun);
  const std::vector<Vars> summaries = Summaries(installer->installation_id());
  ASSERT_EQ(summaries.size(), 1u);
  EXPECT_EQ(summaries[0].at("result"), "success");
}

// A cancel that comes while the archive is verified still keeps setup from starting.
TEST_F(InstallerFlowTest, StopDuringVerificationStartsNoSetup) {
  const auto brand = Brand("/standin/standin_setup/");
  RecordingUi ui;
  auto installer = MakeInstaller(brand.get(), &ui);
  installer->stop_during_verification = true;
  test::ScopedLogCapture log;
  installer->InstallAsync();
  installer->ContinueInstallation();
  ASSERT_EQ(::WaitForSingleObject(installer->verifying.Get(), 60000), WAIT_OBJECT_0);
  EXPECT_TRUE(installer->WaitForInstallAsync());
  EXPECT_EQ(installer->runs, 0);
  EXPECT_FALSE(test::FileExists(Marker()));
  EXPECT_TRUE(log.Logged("Installation was stopped before setup was started."));
  EXPECT_TRUE(ui.errors.empty()) << "a stop the window asked for is no error to show";
}

// Closing the window while setup runs (setup asks for it on its way out): setup gets a moment to
// end and the run reports what it did; past that moment the install thread stops waiting for setup
// (which goes on), sends its summary and ends, instead of holding the close until it is terminated.
TEST_F(InstallerFlowTest, StopWhileSetupRunsEndsTheThreadWithItsSummary) {
  struct Case {
    const char* behaviour;
    bool setup_ends;
  };
  for (const Case& c : {Case{"delay_ms=1000\nexit_code=0\n", true}, Case{"delay_ms=180000\nexit_code=0\n", false}}) {
    SCOPED_TRACE(c.behaviour);
    ::DeleteFileW(Marker().c_str());
    test::WriteFileBytes(behaviour_, c.behaviour);
    const auto brand = Brand("/standin/standin_setup/");
    RecordingUi ui;
    auto installer = MakeInstaller(brand.get(), &ui);
    installer->InstallAsync();
    installer->ContinueInstallation();
    test::WaitUntil([&] { return test::FileExists(Marker()); }, 60000);
    ASSERT_TRUE(test::FileExists(Marker()));
    test::ScopedLogCapture log;
    EXPECT_TRUE(installer->WaitForInstallAsync());
    EXPECT_EQ(log.Logged("Stopped waiting for setup due to stop event."), !c.setup_ends);
    // The summary went out whole, stop or no stop.
    for (const auto& line : log.lines())
      EXPECT_EQ(line.message.rfind("Cannot report installation status:", 0), std::string::npos) << line.message;
    const auto summaries = Summaries(installer->installation_id());
    ASSERT_EQ(summaries.size(), 1u);
    EXPECT_EQ(summaries[0].at("result"), c.setup_ends ? "success" : "failed");
    if (c.setup_ends) {
      EXPECT_EQ(installer->result(), 0);
      continue;
    }
    // The stand-in is still waiting out its delay: end it.
    const std::string marker = test::ReadFileBytes(Marker());
    const base::ScopedHandle setup(
        ::OpenProcess(PROCESS_TERMINATE, FALSE, std::stoul(marker.substr(marker.find('=') + 1))));
    ASSERT_TRUE(setup.IsValid());
    ::TerminateProcess(setup.Get(), 0);
  }
}

// The install thread runs with COM started (the window's notices open addresses through the shell);
// a thread that cannot start is an error the window is told about, not a wait that never ends.
TEST_F(InstallerFlowTest, InstallThreadHasComAndAFailedStartIsReported) {
  const auto brand = Brand("/standin/standin_setup/");
  {
    auto installer = MakeInstaller(brand.get());
    installer->InstallAsync();
    EXPECT_TRUE(installer->WaitForInstallAsync());
    EXPECT_EQ(installer->com_on_install_thread, S_FALSE);
  }
  RecordingUi ui;
  auto installer = MakeInstaller(brand.get(), &ui);
  installer->install_thread().set_thread_start_for_testing(
      [](void*, unsigned, unsigned(__stdcall*)(void*), void*, unsigned, unsigned*) -> uintptr_t { return 0; });
  installer->InstallAsync();
  EXPECT_EQ(ui.errors, std::vector<int32_t>{1});
}

// A thread that does not stop in time ends the process with the run's result (here the ending is
// replaced by ending the thread alone, so that the test program lives on).
TEST_F(InstallerFlowTest, DestructorEndsTheProcessWhenTheInstallThreadDoesNotStop) {
  const auto brand = Brand("/standin/standin_setup/");
  base::ScopedHandle blocked(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
  base::ScopedHandle never_set(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
  auto installer = MakeInstaller(brand.get());
  installer->blocked = blocked.Get();
  installer->never_set = never_set.Get();
  installer->install_thread().set_exit_timeout_for_testing(200);
  static UINT ended_with;
  ended_with = 0;
  installer->install_thread().set_hung_thread_handler_for_testing([](HANDLE thread, UINT exit_code) {
    ended_with = exit_code;
    ::TerminateThread(thread, 0);
  });
  installer->InstallAsync();
  ASSERT_EQ(::WaitForSingleObject(blocked.Get(), 60000), WAIT_OBJECT_0);
  test::ScopedLogCapture log;
  installer.reset();
  EXPECT_TRUE(log.Logged("Failed to wait for install async exit. Terminate install_thread_"));
  EXPECT_TRUE(log.Logged("The process ends with code 400 while the install thread still runs."));
  EXPECT_EQ(ended_with, 400u);
  EXPECT_FALSE(test::FileExists(Marker()));
}

}  // namespace
}  // namespace lite_installer

namespace lite_installer {
namespace {

// The "Shared" section of |image|, an executable mapped into this process: processes started from
// the same file see the same bytes there.
DelayedParams* SharedBlockOf(HMODULE image) {
  BYTE* const base = reinterpret_cast<BYTE*>(image);
  const auto* nt =
      reinterpret_cast<const IMAGE_NT_HEADERS*>(base + reinterpret_cast<IMAGE_DOS_HEADER*>(base)->e_lfanew);
  const IMAGE_SECTION_HEADER* section = IMAGE_FIRST_SECTION(nt);
  for (WORD i = 0; i < nt->FileHeader.NumberOfSections; ++i, ++section) {
    if (memcmp(section->Name, "Shared\0\0", IMAGE_SIZEOF_SHORT_NAME) == 0)
      return reinterpret_cast<DelayedParams*>(base + section->VirtualAddress);
  }
  return nullptr;
}

// While it lives, this program's shared block is that of |installer_exe|, whose image is mapped
// here: the installer processes started from that file see the same bytes.
class ScopedInstallerBlock {
 public:
  explicit ScopedInstallerBlock(const std::wstring& installer_exe)
      : image_(::LoadLibraryExW(installer_exe.c_str(), nullptr, DONT_RESOLVE_DLL_REFERENCES), &::FreeLibrary) {
    if (image_) block_ = SharedBlockOf(image_.get());
    if (block_) SetSharedDelayedParamsForTesting(block_);
  }
  ~ScopedInstallerBlock() { SetSharedDelayedParamsForTesting(nullptr); }
  ScopedInstallerBlock(const ScopedInstallerBlock&) = delete;
  ScopedInstallerBlock& operator=(const ScopedInstallerBlock&) = delete;
  bool IsValid() const { return block_ != nullptr; }

 private:
  const std::unique_ptr<HINSTANCE__, decltype(&::FreeLibrary)> image_;
  DelayedParams* block_ = nullptr;
};

// The real installer's command line, as the installer that starts the elevated copy has it.
CommandLine RealInstallerCommandLine() {
  return CommandLine::FromString(L"\"" + test::SelfDirectory() + L"lite_installer.exe\" --silent");
}

// The elevated path with the real installer as the elevated copy: this test plays the window's
// part through the Installer (start the copy with "runas", then install), and shares the delayed
// block with the copy through lite_installer.exe's image mapped here. The copy waits for the go,
// reads the block, runs the stand-in setup; its success is the run's (exit code 0).
TEST_F(InstallerFlowTest, RealElevatedCopyRunsSetupAfterTheGo) {
  const std::wstring installer_exe = test::SelfDirectory() + L"lite_installer.exe";
  const ScopedInstallerBlock block(installer_exe);
  ASSERT_TRUE(block.IsValid());

  const std::wstring record = temp_.path() + L"received.txt";
  test::WriteFileBytes(behaviour_, "exit_code=0\nrecord=" + base::WideToUtf8(record) + "\n");
  const auto brand = Brand("/standin/standin_setup/");
  auto installer = MakeInstaller(brand.get(), nullptr, RealInstallerCommandLine());
  ASSERT_TRUE(installer->StartThisProcessAsAdmin());
  // Setup ran in the copy, not here, and its success is the run's.
  EXPECT_EQ(installer->InstallSync(), 0);
  EXPECT_EQ(installer->runs, 0);

  EXPECT_EQ(test::SplitLines(test::ReadFileBytes(Marker())).size(), 1u);
  const CommandLine received = CommandLine::FromString(base::Utf8ToWide(test::ReadFileBytes(record)));
  EXPECT_EQ(received.GetProgram(), installer->module_path());
  EXPECT_EQ(received.GetSwitchValueASCII(switches::kSource), "lite");
  EXPECT_TRUE(received.HasSwitch(switches::kInstallerData));
  EXPECT_TRUE(received.HasSwitch(switches::kHistogramDownloadTime));
  const std::vector<Vars> summaries = Summaries(installer->installation_id());
  ASSERT_EQ(summaries.size(), 1u);
  EXPECT_EQ(summaries[0].at("result"), "success");
}

// Starts the real installer as the elevated copy through |installer| (made with
// RealInstallerCommandLine, as the window does) with its log in |copy_temp|, and returns the copy's
// process, found from the line it logs while it waits.
base::ScopedHandle StartRealElevatedCopy(Installer* installer, const test::ScopedTempDir& copy_temp) {
  // The copy inherits this process's environment: its log goes to a directory of this test.
  std::wstring copy_temp_dir = copy_temp.path();
  copy_temp_dir.pop_back();
  wchar_t saved_tmp[MAX_PATH] = L"";
  wchar_t saved_temp[MAX_PATH] = L"";
  ::GetEnvironmentVariableW(L"TMP", saved_tmp, MAX_PATH);
  ::GetEnvironmentVariableW(L"TEMP", saved_temp, MAX_PATH);
  ::SetEnvironmentVariableW(L"TMP", copy_temp_dir.c_str());
  ::SetEnvironmentVariableW(L"TEMP", copy_temp_dir.c_str());
  const bool started = installer->StartThisProcessAsAdmin();
  ::SetEnvironmentVariableW(L"TMP", *saved_tmp ? saved_tmp : nullptr);
  ::SetEnvironmentVariableW(L"TEMP", *saved_temp ? saved_temp : nullptr);
  EXPECT_TRUE(started);
  if (!started) return base::ScopedHandle();

  // The copy's process id, from the prefix of its waiting line ("<date> <time> <pid>:<tid> INFO: ...").
  const std::wstring log_path = copy_temp.path() + L"lite_installer.log";
  std::smatch waiting;
  const std::regex waiting_line(R"(\S+ \S+ (\d+):\d+ INFO: Start installer as admin)");
  std::string log;
  test::WaitUntil(
      [&] {
        log = test::ReadFileBytes(log_path);
        return std::regex_search(log, waiting, waiting_line);
      },
      30000);
  EXPECT_FALSE(waiting.empty()) << log;
  if (waiting.empty()) return base::ScopedHandle();
  return base::ScopedHandle(
      ::OpenProcess(SYNCHRONIZE | PROCESS_QUERY_INFORMATION | PROCESS_TERMINATE, FALSE, std::stoul(waiting[1].str())));
}

// The installer going away before it releases its copy tells the real copy to cancel: the copy ends
// by itself with -1 (the holder's bounded wait would have terminated it with 0) and never runs setup.
TEST_F(InstallerFlowTest, RealElevatedCopyCancelsWhenTheInstallerGoesAwayBeforeGo) {
  test::ScopedTempDir copy_temp;
  const auto brand = Brand("/standin/standin_setup/");
  auto installer = MakeInstaller(brand.get(), nullptr, RealInstallerCommandLine());
  const base::ScopedHandle copy = StartRealElevatedCopy(installer.get(), copy_temp);
  ASSERT_TRUE(copy.IsValid());

  installer.reset();
  EXPECT_EQ(test::WaitForExitCode(copy.Get(), 0), static_cast<DWORD>(-1)) << "the copy did not end by itself";
  const std::string log = test::ReadFileBytes(copy_temp.path() + L"lite_installer.log");
  EXPECT_NE(log.find("Installer started as admin has been unexpectedly synced, wr=1"), std::string::npos) << log;
  EXPECT_FALSE(test::FileExists(Marker()));
}

// Any process of the user can map the installer's image, write the shared block and set the go
// event by name. The waiting copy, which runs elevated, must not run what such a block names: it
// runs only a local file that it has pinned and verified itself.
TEST_F(InstallerFlowTest, RealElevatedCopyRunsNothingAnotherProcessSlipsIntoTheBlock) {
  const std::wstring installer_exe = test::SelfDirectory() + L"lite_installer.exe";
  const ScopedInstallerBlock block(installer_exe);
  ASSERT_TRUE(block.IsValid());

  const struct {
    std::wstring archive;
    std::string refusal;
  } cases[] = {
      {test::SelfDirectory() + L"standin\\standin_setup_tampered.exe", "Module verification failed: "},
      {test::SelfDirectory() + L"standin\\standin_setup_unsigned.exe", "Module verification failed: "},
      {L"\\\\127.0.0.1\\share\\standin_setup.exe", "is not a local file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(base::WideToUtf8(c.archive));
    test::ScopedTempDir copy_temp;
    const auto brand = Brand("/standin/standin_setup/");
    auto installer = MakeInstaller(brand.get(), nullptr, RealInstallerCommandLine());
    const base::ScopedHandle copy = StartRealElevatedCopy(installer.get(), copy_temp);
    ASSERT_TRUE(copy.IsValid());
    const test::ScopedProcessEnd end_copy(copy.Get());

    // Another process's doing: the block written and go set, with no archive verified by the installer.
    DelayedParamsValues values;
    values.archive_path = c.archive;
    values.install_kvpin = 1;
    ASSERT_TRUE(Installer::ElevatedProcessHolder::WriteDelayedParams(values));
    const base::ScopedHandle go(
        ::OpenEventA(EVENT_MODIFY_STATE, FALSE, Installer::ElevatedProcessHolder::kGoEventName));
    ASSERT_TRUE(go.IsValid());
    ASSERT_TRUE(::SetEvent(go.Get()));

    EXPECT_EQ(test::WaitForExitCode(copy.Get()), static_cast<DWORD>(-1));
    const std::string log = test::ReadFileBytes(copy_temp.path() + L"lite_installer.log");
    EXPECT_NE(log.find(c.refusal), std::string::npos) << log;
    EXPECT_EQ(log.find("Run: "), std::string::npos) << log;
    EXPECT_FALSE(test::FileExists(Marker())) << "the stand-in ran";
  }
}

}  // namespace
}  // namespace lite_installer
