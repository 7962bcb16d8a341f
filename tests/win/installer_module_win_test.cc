// The setup archive's acquisition against the local distribution server that CTest starts with
// faults by path (see module_server_fixture.py): /fail/ always answers 503, /cut5/ and /cut50/ cut
// their first answer after 5 % and 50 % of the archive. The installer's statistics go to the same
// server, which records them.
#include <windows.h>

#include <wininet.h>
// The JSON value's accessor, not the GDI function.
#undef GetObject

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/json_value.h"
#include "base/utf_string.h"
#include "base/windows_version.h"
#include "fixture_server_win.h"
#include "gtest_support/log_capture.h"
#include "install_util/async_http_request_sender_win.h"
#include "install_util/trust_verifier_win.h"
#include "installer/util/byte_sink.h"
#include "installer/util/endpoints.h"
#include "lite_installer/command_line.h"
#include "lite_installer/config/brand_package_info.h"
#include "lite_installer/config/distrib_info_params.h"
#include "lite_installer/install/archive_file_lock_win.h"
#include "lite_installer/install/installer.h"
#include "lite_installer/install/installer_ui.h"
#include "lite_installer/install/stat_reporter_win.h"
#include "lite_installer/switches.h"
#include "null_installer_ui.h"
#include "redirecting_sender_win.h"
#include "test_support_win.h"

namespace lite_installer {
namespace {

// One day in microseconds, 86,400 seconds times 1,000,000; the age cases below place file dates
// whole days before kTestNowUs, for example 31 × kDayUs for a file just past the thirty-day limit.
constexpr int64_t kDayUs = 86'400'000'000LL;
// A fixed "now" for the age rule: 2025-01-01, microseconds since 1601.
constexpr int64_t kTestNowUs = 13'379'000'000'000'000LL;

// A window that keeps what the download tells it, in call order, so a test can compare whole
// sequences; every other UI call falls through to NullInstallerUi.
class RecordingUi : public test::NullInstallerUi {
 public:
  void OnDownloadProgress(float fraction) override { progress.push_back(fraction); }
  void OnSlowDownload() override { ++slow; }
  // Each call becomes one (seconds, kind) pair; the first-attempt test expects exactly two of
  // them.
  void OnRemainingTime(int32_t seconds, int32_t kind) override { remaining.emplace_back(seconds, kind); }

  std::vector<float> progress;
  int slow = 0;
  std::vector<std::pair<int32_t, int32_t>> remaining;
};

// An Installer that sends its statistics through a RedirectingSender to the given origin and
// starts no tasks of its own; its hooks count retry pauses, note each attempt's starting byte
// count, can inject a download exception and can redirect the age rule to another file.
class TestInstaller : public Installer {
 public:
  TestInstaller(InstallerUi* ui, const BrandPackageInfo* brand, const DistribInfoParams* params,
                const std::string& origin)
      : Installer(CommandLine(L"lite.exe"), ui, brand, params, /*start_tasks=*/false,
                  std::make_unique<StatReporter>(std::make_unique<test::RedirectingSender>(origin))) {}

  // Counts every pause between attempts and, unless real_retry_delay is set, returns 10 instead of
  // the installer's own delay so six failing attempts finish quickly; the stop test needs the real
  // pause to land its stop inside it.
  DWORD GetRetryDelay() override {
    ++retry_delays;
    return real_retry_delay ? Installer::GetRetryDelay() : 10;
  }

  // Records how many bytes the sink already holds as each attempt begins: 0 for a fresh start, the
  // kept part when resuming, for example {0, cut50, 0} in the cut test.
  bool DownloadAttempt(const std::string& url, installer::ByteSink* sink, std::string* error, std::wstring* final_url,
                       uint32_t* content_length, installer::DownloadExceptionInfo* exception) override {
    counts_at_start.push_back(sink->count());
    bool result = false;
    // A nonzero code stands for an exception thrown while opening: the attempt hands back |raise|
    // and returns false without any request reaching the server, which is why the exception test
    // counts zero archive requests.
    if (raise.code != 0) {
      *exception = raise;
    } else {
      result = Installer::DownloadAttempt(url, sink, error, final_url, content_length, exception);
    }
    // Set after every attempt, successful or not, so a watching thread knows the first attempt has
    // ended and the pause has begun.
    if (attempt_done) ::SetEvent(attempt_done);
    return result;
  }

  // When creation_path is set, the age rule reads that file instead of the path the installer
  // passes, letting a test choose the file's version date and last write time.
  bool GetModuleCreationTime(const std::wstring& path, int64_t* time) override {
    return Installer::GetModuleCreationTime(creation_path.empty() ? path : creation_path, time);
  }

  using Installer::stat_reporter;
  using Installer::stop_event;

  bool real_retry_delay = false;
  int retry_delays = 0;
  // One entry per attempt, so its size is also the number of attempts made.
  std::vector<uint32_t> counts_at_start;
  // A code of 0 means no exception is injected and the real attempt runs.
  installer::DownloadExceptionInfo raise;
  // Optional event; null means attempts signal nothing.
  HANDLE attempt_done = nullptr;
  std::wstring creation_path;
};

// One recorded statistics event: its decoded variables.
using EventVars = std::map<std::string, std::string>;

// Each test gets a tag from the tick count, the process id and the test's name, so its archive
// paths on the shared server and the statistics picked out by Events() cannot mix with another
// test's or an earlier run's.
class InstallerModuleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Every test here talks to the fixture server started by CTest, so a server that is not
    // running ends the setup here.
    KORVEL_NEEDS_SERVERS(server_.running());
    tag_ = std::to_string(::GetTickCount()) + "x" + std::to_string(::GetCurrentProcessId()) + "x" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name();
    // The bytes the server serves at every archive address: what a finished download must equal.
    archive_ = test::ReadFileBytes(server_.dir() + L"\\browser-setup.arc");
    // A large archive keeps the 5 % and 50 % cut points well apart and both above zero; with
    // 100,001 bytes, for example, they would be 5,000 and 50,000.
    ASSERT_GT(archive_.size(), 100000u);
    // The tag rides in the distribution parameters; Events() asks the server for the events under
    // this same tag.
    params_.SetRawText("banerid=" + tag_);
  }

  // A brand whose plain setup address is |path_prefix| + this test's tag on the test server.
  std::unique_ptr<BrandPackageInfo> Brand(const std::string& path_prefix, const std::string& extra_install = "") {
    // Brand files live in this test's temporary directory; |extra_install| is spliced in before
    // "setup_url", so it must end with ", ".
    auto brand = std::make_unique<BrandPackageInfo>(temp_.path());
    brand->ApplyBrandInfo("{\"brand_id\": \"acme\", \"install\": {" + extra_install + "\"setup_url\": \"" +
                          SetupUrl(path_prefix) + "\"}}");
    return brand;
  }
  // For example origin + "/fail/" + tag + "/browser-setup.arc"; the server's fault depends on the
  // first path segment.
  std::string SetupUrl(const std::string& path_prefix) const {
    return server_.origin() + path_prefix + tag_ + "/browser-setup.arc";
  }

  // All installers share params_, so their statistics carry this test's tag; |ui| may be null.
  std::unique_ptr<TestInstaller> MakeInstaller(const BrandPackageInfo* brand, InstallerUi* ui = nullptr) {
    return std::make_unique<TestInstaller>(ui, brand, &params_, server_.origin());
  }

  // The statistics events of this test, in the order the server read them.
  std::vector<EventVars> Events() const { return server_.Events(tag_); }
  // "action/stage" of each event, for comparing sequences.
  std::vector<std::string> EventNames() const {
    std::vector<std::string> names;
    for (const EventVars& event : Events()) {
      const auto stage = event.find("stage");
      // Events without a stage give just the action, such as "download_attempt"; an event without
      // "action" makes at() throw and fails the test.
      names.push_back(event.at("action") + (stage == event.end() ? "" : "/" + stage->second));
    }
    return names;
  }
  std::vector<EventVars> AttemptEvents() const {
    std::vector<EventVars> attempts;
    for (const EventVars& event : Events()) {
      if (event.at("action") == "download_attempt") attempts.push_back(event);
    }
    return attempts;
  }

  // Requests for the archive at this test's address under |path_prefix|.
  int ArchiveRequests(const std::string& path_prefix) const {
    const std::string path = path_prefix + tag_ + "/browser-setup.arc";
    int count = 0;
    for (const base::JsonValue& record : server_.RecordsHolding(path)) {
      if (test::RecordText(record, "path") == path) ++count;
    }
    return count;
  }

  // Windows 10 22H2: the brand configuration chooses the addresses.
  base::ScopedOsVersionOverride windows10_{{10, 0, 19045, 0}};
  test::ScopedTempDir temp_;
  const test::FixtureServer server_{L"KORVEL_MODULE_SERVER_DIR"};
  std::string tag_;
  std::string archive_;
  DistribInfoParams params_;
};

// A single clean attempt: the file holds the archive, the result is 400 and three events arrive in
// order.
TEST_F(InstallerModuleTest, DownloadsOnTheFirstAttemptAndReportsIt) {
  const auto brand = Brand("/ok/");
  RecordingUi ui;
  auto installer = MakeInstaller(brand.get(), &ui);
  // The module path is created ahead of the download inside the temporary directory, and its file
  // name begins with "kb".
  const std::wstring path = installer->GetModulePath();
  ASSERT_EQ(path.compare(0, temp_.path().size() + 2, temp_.path() + L"kb"), 0) << base::WideToUtf8(path);
  ASSERT_TRUE(test::FileExists(path));

  test::ScopedLogCapture log;
  // GetModule returns 0 on success; the failing tests below see 1 or 2 and a result of 401.
  EXPECT_EQ(installer->GetModule(path, nullptr), 0);
  EXPECT_EQ(test::ReadFileBytes(path), archive_);
  EXPECT_EQ(installer->result(), 400);
  // Exactly one attempt, beginning with an empty file, and no pause.
  EXPECT_EQ(installer->counts_at_start, std::vector<uint32_t>{0});
  EXPECT_EQ(installer->retry_delays, 0);

  // The installer appends "?from_installer=true" to the brand's setup address, and this fuller
  // address is what is logged and reported.
  const std::string url = SetupUrl("/ok/") + "?from_installer=true";
  EXPECT_TRUE(log.Logged("Try to download module:" + base::WideToUtf8(path)));
  // Wine runs x64: the 64-bit address is wanted but the brand has none.
  EXPECT_TRUE(log.Logged("Setup url x64 empty!"));
  EXPECT_TRUE(log.Logged("Selected download urls:\n" + url));
  EXPECT_TRUE(log.Logged("Module downloaded: " + base::WideToUtf8(path)));

  EXPECT_EQ(EventNames(), (std::vector<std::string>{"download/started", "download_attempt", "download/finished"}));
  const std::vector<EventVars> events = Events();
  const EventVars& attempt = events[1];
  EXPECT_EQ(attempt.at("status"), "success");
  EXPECT_EQ(attempt.at("attempt_number"), "1");
  EXPECT_EQ(attempt.at("downloaded_size"), std::to_string(archive_.size()));
  EXPECT_EQ(attempt.at("total_size"), std::to_string(archive_.size()));
  EXPECT_EQ(attempt.at("url"), url);
  EXPECT_EQ(attempt.at("x64"), "1");
  EXPECT_EQ(attempt.count("error"), 0u);
  // The archive served here is the installer itself, so its version becomes the new version.
  EXPECT_EQ(events[2].at("new_ver"), "25.2.5.956");
  EXPECT_EQ(events[2].at("install_type"), "normal");
  // The download time is reported in whole seconds, truncated: 2,700,000 µs would be reported as
  // "2".
  EXPECT_EQ(events[2].at("download_time"), std::to_string(installer->durations().download_us / 1000000));

  // The window hears of the progress, and of the time left with the setup's reserve added.
  ASSERT_FALSE(ui.progress.empty());
  EXPECT_EQ(ui.progress.front(), 0.0f);
  EXPECT_EQ(ui.progress.back(), 1.0f);
  EXPECT_EQ(ui.remaining, (std::vector<std::pair<int32_t, int32_t>>{{239, 0}, {240, 2}}));
}

// A server path that always answers 503 uses up all six attempts on the single address.
TEST_F(InstallerModuleTest, SixFailedAttemptsOnTheOnlyAddress) {
  const auto brand = Brand("/fail/");
  auto installer = MakeInstaller(brand.get());
  test::ScopedTempDir dir;
  const std::wstring path = dir.path() + L"module.arc";
  base::ScopedHandle file(
      ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  ASSERT_TRUE(file.IsValid());
  CommandLine command_line(L"lite_installer.exe");
  // Asking for the 32-bit download means the empty 64-bit address is never looked at, hence no
  // "x64 empty" line and no "x64" variable below.
  command_line.AppendSwitch(switches::kDownloadX32);

  test::ScopedLogCapture log;
  // DownloadModule returns 2 once every attempt has failed.
  EXPECT_EQ(installer->DownloadModule(file.Get(), command_line), 2);
  EXPECT_TRUE(log.Logged("Max download attempts failed"));
  EXPECT_FALSE(log.Logged("Setup url x64 empty!"));
  EXPECT_EQ(ArchiveRequests("/fail/"), 6);
  // The pause follows every failed attempt, the last one too.
  EXPECT_EQ(installer->retry_delays, 6);

  // After "download/started", each failed attempt sends an error event and then its attempt event:
  // 13 events in all.
  std::vector<std::string> expected_names = {"download/started"};
  for (int i = 0; i < 6; ++i) {
    expected_names.push_back("download/error");
    expected_names.push_back("download_attempt");
  }
  EXPECT_EQ(EventNames(), expected_names);
  const std::vector<EventVars> events = Events();
  for (int n = 1; n <= 6; ++n) {
    // Attempt n occupies events 2n−1 and 2n; for n = 6 that is events 11 and 12.
    const EventVars& error = events[2 * n - 1];
    const EventVars& attempt = events[2 * n];
    EXPECT_EQ(attempt.at("attempt_number"), std::to_string(n));
    EXPECT_EQ(attempt.at("status"), "failed");
    // The statistics format turns "-" into "_" inside values.
    EXPECT_EQ(attempt.at("error"), "final_query_info_503_0");
    EXPECT_EQ(attempt.count("x64"), 0u);
    // The error event carries the same error as the attempt, prefixed by the attempt number.
    EXPECT_EQ(error.at("error"), "attempt_" + std::to_string(n) + "_final_query_info_503_0");
  }
}

// The lines that end a failed download name the error the last attempt ended with, not whatever the
// logging and the statistics in between left as the thread's last error.
TEST_F(InstallerModuleTest, AFailedDownloadLogsTheErrorOfItsLastAttempt) {
  // Built without Brand(), because the address must point at a port with no server rather than at
  // the fixture server.
  auto brand = std::make_unique<BrandPackageInfo>(temp_.path());
  // Nothing listens on port 1: every attempt fails to connect.
  brand->ApplyBrandInfo("{\"brand_id\": \"acme\", \"install\": {\"setup_url\": "
                        "\"http://127.0.0.1:1/" + tag_ + "/browser-setup.arc\"}}");
  auto installer = MakeInstaller(brand.get());
  test::ScopedLogCapture log;
  const std::wstring path = installer->GetModulePath();
  EXPECT_EQ(installer->GetModule(path, nullptr), 2);
  const std::vector<EventVars> attempts = AttemptEvents();
  ASSERT_EQ(attempts.size(), 6u);
  // The statistics format turns "-" into "_" inside values.
  EXPECT_EQ(attempts.back().at("error"), "internet_open_url_" + std::to_string(ERROR_INTERNET_CANNOT_CONNECT));
  // Each final line must continue, after its text, with " - ", then the connection error code and
  // a comma.
  const std::string detail = " - " + std::to_string(ERROR_INTERNET_CANNOT_CONNECT) + ", ";
  for (const std::string& line : {std::string("Max download attempts failed"),
                                  "Module was not downloaded: " + base::WideToUtf8(path)}) {
    const std::vector<std::string> messages = log.messages();
    const auto found = std::find_if(messages.begin(), messages.end(),
                                    [&](const std::string& m) { return m.rfind(line + " - ", 0) == 0; });
    ASSERT_NE(found, messages.end()) << line;
    EXPECT_EQ(found->substr(line.size(), detail.size()), detail) << *found;
  }
  ::DeleteFileW(path.c_str());
}

// The server cuts the first answer at 5 % or 50 % of the archive; only the larger remainder is
// kept for resuming.
TEST_F(InstallerModuleTest, PartialFileKeptOnlyFromATenth) {
  struct Case {
    const char* prefix;
    uint32_t cut;
    // Bytes the sink held as each attempt began, and the error of each failed attempt (with "_" for
    // "-", as the statistics send it).
    std::vector<uint32_t> counts_at_start;
    std::vector<std::string> errors;
  };
  const uint32_t size = static_cast<uint32_t>(archive_.size());
  // With a 200,000-byte archive, for example, cut5 is 10,000 and cut50 is 100,000: the first
  // attempt's reported downloaded size.
  const uint32_t cut5 = size * 5 / 100;
  const uint32_t cut50 = size * 50 / 100;
  const Case cases[] = {
      // Too little to keep: emptied, and the next attempt starts from byte 0.
      {"/cut5/", cut5, {0, 0}, {"internet_read_"}},
      // Kept: the next attempt asks to resume after it. Wine cannot position a request, so the
      // downloader empties the file itself and the third attempt starts over.
      {"/cut50/", cut50, {0, cut50, 0}, {"internet_read_", "internet_set_file_pointer_12016"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.prefix);
    const auto brand = Brand(c.prefix);
    auto installer = MakeInstaller(brand.get());
    const std::wstring path = installer->GetModulePath();
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(installer->GetModule(path, nullptr), 0);
    EXPECT_EQ(test::ReadFileBytes(path), archive_);
    // Shows whether each retry started from zero or from the kept bytes.
    EXPECT_EQ(installer->counts_at_start, c.counts_at_start);

    std::vector<EventVars> attempts = AttemptEvents();
    std::vector<EventVars> mine;
    for (const EventVars& attempt : attempts) {
      // Both cases share this test's tag, so the server returns the attempts of both; the address
      // prefix picks this case's attempts.
      if (attempt.at("url").find(c.prefix) != std::string::npos) mine.push_back(attempt);
    }
    // One attempt event per failure plus the final successful one.
    ASSERT_EQ(mine.size(), c.errors.size() + 1);
    EXPECT_EQ(mine[0].at("downloaded_size"), std::to_string(c.cut));
    EXPECT_EQ(mine[0].at("total_size"), std::to_string(size));
    for (size_t i = 0; i < c.errors.size(); ++i) {
      EXPECT_EQ(mine[i].at("attempt_number"), std::to_string(i + 1));
      EXPECT_EQ(mine[i].at("status"), "failed");
      // Only the start of each error is fixed; "internet_read_" is followed by further detail.
      EXPECT_EQ(mine[i].at("error").rfind(c.errors[i], 0), 0u) << mine[i].at("error");
    }
    EXPECT_EQ(mine.back().at("status"), "success");
    EXPECT_EQ(mine.back().at("attempt_number"), std::to_string(mine.size()));
    ::DeleteFileW(path.c_str());
  }
}

// Runs beside GetModule: waits up to 60 s for the first attempt to end, returning 1 if it never
// does, sleeps so the installer is inside its real retry pause, then sets the installer's stop
// event.
DWORD WINAPI StopAfterFirstAttempt(void* param) {
  auto* installer = static_cast<TestInstaller*>(param);
  if (::WaitForSingleObject(installer->attempt_done, 60000) != WAIT_OBJECT_0) return 1;
  ::Sleep(300);  // into the pause
  ::SetEvent(installer->stop_event());
  return 0;
}

// A stop during the first pause ends the download at once: one request, one pause, no "max
// attempts" line, and the failure logged right after "Installation stopped".
TEST_F(InstallerModuleTest, StopDuringThePauseEndsTheDownload) {
  const auto brand = Brand("/fail/");
  auto installer = MakeInstaller(brand.get());
  installer->real_retry_delay = true;
  // Manual-reset and initially unset, so the set made after the first attempt stays visible to the
  // waiting thread.
  base::ScopedHandle attempt_done(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
  installer->attempt_done = attempt_done.Get();
  // Started before GetModule; it blocks until the first attempt has ended.
  base::ScopedHandle stopper(::CreateThread(nullptr, 0, &StopAfterFirstAttempt, installer.get(), 0, nullptr));
  ASSERT_TRUE(stopper.IsValid());

  test::ScopedLogCapture log;
  const std::wstring path = installer->GetModulePath();
  EXPECT_EQ(installer->GetModule(path, nullptr), 2);
  // The thread uses the installer and its event, so the test waits for it to finish before either
  // goes out of scope.
  ASSERT_EQ(::WaitForSingleObject(stopper.Get(), 60000), WAIT_OBJECT_0);
  EXPECT_EQ(installer->counts_at_start.size(), 1u);
  EXPECT_EQ(installer->retry_delays, 1);
  EXPECT_EQ(installer->result(), 401);
  const std::vector<std::string> messages = log.messages();
  const auto stopped = std::find(messages.begin(), messages.end(), "Installation stopped");
  ASSERT_NE(stopped, messages.end());
  ASSERT_NE(stopped + 1, messages.end());
  EXPECT_EQ((stopped + 1)->rfind("Module was not downloaded: " + base::WideToUtf8(path), 0), 0u);
  EXPECT_FALSE(log.Logged("Max download attempts failed"));
  EXPECT_EQ(ArchiveRequests("/fail/"), 1);
  EXPECT_EQ(EventNames(), (std::vector<std::string>{"download/started", "download/error", "download_attempt"}));
}

// An exception thrown while opening ends the whole download after one attempt: no retry, no second
// address, no attempt event, and an error-level log line naming the code in decimal with its
// module and procedure run together.
TEST_F(InstallerModuleTest, ExceptionWhileOpeningEndsTheDownloadWithoutAnAttemptEvent) {
  struct Case {
    installer::DownloadExceptionInfo exception;
    int code;
    const char* log_line;
  } cases[] = {
      {{0xC06D007E, "cplib.dll", "CryptoProInit"},
       3,
       "Exception with code=3228369022dll_name=cplib.dllproc_name=CryptoProInit"},
      {{0xC06D007E, "other.dll", "CryptoProInit"},
       2,
       "Exception with code=3228369022dll_name=other.dllproc_name=CryptoProInit"},
      {{0xC0000005, "", ""}, 2, "Exception with code=3221225477"},
  };
  // The brand has a 64-bit address too, to show that an exception does not fall back to another
  // address.
  const auto brand = Brand("/ok/", "\"setup_url64\": \"" + SetupUrl("/ok64/") + "\", ");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.log_line);
    auto installer = MakeInstaller(brand.get());
    installer->raise = c.exception;
    test::ScopedLogCapture log;
    const std::wstring path = installer->GetModulePath();
    // Only the case naming cplib.dll with CryptoProInit returns 3; the other dll and the code
    // without names return 2.
    EXPECT_EQ(installer->GetModule(path, nullptr), c.code);
    EXPECT_EQ(installer->result(), 401);
    // Neither another attempt nor the second address.
    EXPECT_EQ(installer->counts_at_start.size(), 1u);
    EXPECT_EQ(installer->retry_delays, 0);
    bool found = false;
    for (const test::CapturedLine& line : log.lines()) {
      if (line.message.rfind(c.log_line, 0) == 0) {
        found = true;
        EXPECT_EQ(line.severity, base::LOG_ERROR);
        EXPECT_EQ(line.message.substr(0, std::string(c.log_line).size() + 3), std::string(c.log_line) + " - ");
      }
    }
    EXPECT_TRUE(found);
    ::DeleteFileW(path.c_str());
  }
  // The three cases share the tag; each sends only its "download/started".
  EXPECT_EQ(EventNames(), (std::vector<std::string>{"download/started", "download/started", "download/started"}));
  // The injected exception replaces the real attempt, so neither address was ever requested.
  EXPECT_EQ(ArchiveRequests("/ok/") + ArchiveRequests("/ok64/"), 0);
}

// Once a cancellation is counted, the six attempts still go out but no error or attempt events are
// sent after "download/started".
TEST_F(InstallerModuleTest, NoAttemptEventsOnceCancelled) {
  const auto brand = Brand("/fail/");
  auto installer = MakeInstaller(brand.get());
  installer->IncrementCancellationCount();
  const std::wstring path = installer->GetModulePath();
  EXPECT_EQ(installer->GetModule(path, nullptr), 2);
  EXPECT_EQ(ArchiveRequests("/fail/"), 6);
  EXPECT_EQ(EventNames(), std::vector<std::string>{"download/started"});
}

// GetModule hands the finished archive to the lock; once locked, reading still works but any
// writer is refused with a sharing violation.
TEST_F(InstallerModuleTest, ArchiveHeldByTheLockRefusesWritersOnceLocked) {
  const auto brand = Brand("/ok/");
  auto installer = MakeInstaller(brand.get());
  const std::wstring path = installer->GetModulePath();
  ArchiveFileLock lock;
  EXPECT_EQ(installer->GetModule(path, &lock), 0);
  ASSERT_TRUE(lock.IsValid());
  EXPECT_EQ(lock.path(), path);
  ASSERT_TRUE(lock.Lock());
  EXPECT_EQ(test::ReadFileBytes(path), archive_);
  base::ScopedHandle writer(::CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                          OPEN_EXISTING, 0, nullptr));
  EXPECT_FALSE(writer.IsValid());
  EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
}

// The versioned address is tried first only when the installer's file is under thirty days old;
// the age comes from the version resource's file date, or from the last write time when the
// resource is missing or its date is zero.
TEST_F(InstallerModuleTest, VersionedAddressFollowsTheThirtyDayRule) {
  // Files standing in for the installer's own file: without version information, and the installer
  // itself (whose version information has an empty date), and the installer with a date stamped in.
  test::ScopedTempDir dir;
  const std::wstring plain = dir.path() + L"plain.exe";
  test::WriteFileBytes(plain, "no resources");
  const std::wstring undated = dir.path() + L"undated.exe";
  const std::string installer_bytes = test::ReadFileBytes(test::SelfDirectory() + L"lite_installer.exe");
  test::WriteFileBytes(undated, installer_bytes);
  // The fixed file information follows the "VS_VERSION_INFO" key of the version resource (the
  // signature's bytes alone also occur in the code that checks for them).
  const std::wstring key = L"VS_VERSION_INFO";
  // The key is searched for as UTF-16 bytes, the form it has inside the resource.
  const size_t version_info =
      installer_bytes.find(std::string(reinterpret_cast<const char*>(key.c_str()), key.size() * sizeof(wchar_t)));
  ASSERT_NE(version_info, std::string::npos);
  const std::string signature("\xBD\x04\xEF\xFE", 4);
  const size_t fixed_info = installer_bytes.find(signature, version_info);
  ASSERT_NE(fixed_info, std::string::npos);
  // Makes a copy of the installer with |date_us| written into the fixed file information, the
  // higher 32 bits before the lower.
  auto dated_copy = [&](const std::wstring& name, int64_t date_us) {
    std::string bytes = installer_bytes;
    const uint64_t date = static_cast<uint64_t>(date_us);
    const uint32_t halves[2] = {static_cast<uint32_t>(date >> 32), static_cast<uint32_t>(date)};
    memcpy(&bytes[fixed_info + 44], halves, sizeof(halves));  // file date, most significant half first
    test::WriteFileBytes(dir.path() + name, bytes);
    return dir.path() + name;
  };
  const std::wstring dated_fresh = dated_copy(L"fresh.exe", kTestNowUs - kDayUs);
  const std::wstring dated_old = dated_copy(L"old.exe", kTestNowUs - 40 * kDayUs);
  // Sets only the last write time (creation and access are passed as null). Microseconds become
  // 100-ns FILETIME units by ×10, so 1 µs is 10 units, with the low half stored first.
  auto set_last_write = [](const std::wstring& path, int64_t time_us) {
    base::ScopedHandle file(
        ::CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(file.IsValid());
    const uint64_t units = static_cast<uint64_t>(time_us) * 10;
    const FILETIME time = {static_cast<DWORD>(units), static_cast<DWORD>(units >> 32)};
    ASSERT_TRUE(::SetFileTime(file.Get(), nullptr, nullptr, &time));
  };

  const std::string versioned = SetupUrl("/versioned/");
  const std::string plain_url = SetupUrl("/ok/") + "?from_installer=true";
  const std::string absent = "File version resource is absent in ";
  const std::string zero = "Version time is 0 in ";
  struct Case {
    std::wstring file;
    int64_t last_write_us;
    std::string version_url;
    std::string warning;  // empty: the version resource's date was used
    bool versioned_used;
  } cases[] = {
      {plain, kTestNowUs - 31 * kDayUs, versioned, absent, false},
      {plain, kTestNowUs - 29 * kDayUs, versioned, absent, true},
      {undated, kTestNowUs - 31 * kDayUs, versioned, zero, false},
      {undated, kTestNowUs - kDayUs, versioned, zero, true},
      {dated_fresh, kTestNowUs - 31 * kDayUs, versioned, "", true},
      {dated_old, kTestNowUs - kDayUs, versioned, "", false},
      {plain, kTestNowUs, server_.origin() + "/{version}/browser-setup.arc", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(base::WideToUtf8(c.file) + " " + c.version_url);
    set_last_write(c.file, c.last_write_us);
    const auto brand = Brand("/ok/", "\"setup_url_version\": \"" + c.version_url + "\", ");
    auto installer = MakeInstaller(brand.get());
    // Fixes "now" for the age rule at kTestNowUs, so the day counts above hold exactly.
    installer->set_clocks_for_testing([] { return kTestNowUs; }, nullptr);
    installer->creation_path = c.file;

    test::ScopedLogCapture log;
    // Without the versioned address the plain one gets all 6 attempts; with it they split 3 and 3,
    // the versioned address first.
    const DownloadUrlList urls = installer->archive_download().GetDownloadUrls(false);
    DownloadUrlList expected = {{plain_url, 6}};
    if (c.versioned_used) expected = {{c.version_url + "?from_installer=true", 3}, {plain_url, 3}};
    EXPECT_EQ(urls, expected);

    std::vector<std::string> expected_log;
    if (c.version_url.find('{') != std::string::npos) {
      expected_log = {"Wrong setup url:" + c.version_url};
    } else if (!c.warning.empty()) {
      expected_log = {c.warning + base::WideToUtf8(c.file), "Used the last write file time"};
    }
    std::vector<std::string> messages = log.messages();
    // Keeps each message up to its " - " detail, so only the fixed wording is compared.
    for (std::string& message : messages) message = message.substr(0, message.find(" - "));
    EXPECT_EQ(messages, expected_log);

    int64_t time = 0;
    // Only for dated files: the creation time read is the stamped date, not the last write time
    // set above.
    if (c.warning.empty() && c.version_url.find('{') == std::string::npos) {
      EXPECT_TRUE(installer->GetModuleCreationTime(c.file, &time));
      EXPECT_EQ(time, c.file == dated_fresh ? kTestNowUs - kDayUs : kTestNowUs - 40 * kDayUs);
    }
  }

  // Neither a date nor a file.
  const auto brand = Brand("/ok/");
  auto installer = MakeInstaller(brand.get());
  // A failed read leaves |time| untouched, so the 7 survives.
  int64_t time = 7;
  EXPECT_FALSE(installer->GetModuleCreationTime(dir.path() + L"missing.exe", &time));
  EXPECT_EQ(time, 7);
}

// On Windows 7 and XP the brand's addresses are ignored in favour of a fixed download-server
// address with all 6 attempts; back on the fixture's Windows 10 the brand's two addresses return,
// so the list is worked out anew on every call.
TEST_F(InstallerModuleTest, OlderSystemsGetTheirFixedAddress) {
  const auto brand = Brand("/ok/", "\"setup_url64\": \"" + SetupUrl("/ok64/") + "\", ");
  auto installer = MakeInstaller(brand.get());
  {
    base::ScopedOsVersionOverride windows7({6, 1, 7601, 0});
    EXPECT_EQ(installer->archive_download().GetDownloadUrls(true),
              (DownloadUrlList{{std::string(installer::endpoints::kDownloadCdn) +
                                    "/browser/win7/acme/browser-setup.arc?from_installer=true",
                                6}}));
  }
  {
    base::ScopedOsVersionOverride xp({5, 1, 2600, 0});
    EXPECT_EQ(installer->archive_download().GetDownloadUrls(false),
              (DownloadUrlList{{std::string(installer::endpoints::kDownloadCdn) +
                                    "/browser-partners/_xp_builds/browser-setup.arc?from_installer=true",
                                6}}));
  }
  EXPECT_EQ(installer->archive_download().GetDownloadUrls(true),
            (DownloadUrlList{{SetupUrl("/ok64/") + "?from_installer=true", 3},
                             {SetupUrl("/ok/") + "?from_installer=true", 3}}));
}

// The single download is the summary, the installation's last step: a stop does not cut it short.
TEST_F(InstallerModuleTest, SingleDownloadStartsAfreshAndGoesOutAfterAStop) {
  // Download() needs no brand: it fetches one address once, empties the sink of its stale bytes
  // first, and clears the error and final address on success.
  auto installer = MakeInstaller(nullptr);
  installer::StringByteSink sink;
  ASSERT_TRUE(sink.Write("stale", 5));
  std::string error = "x";
  std::wstring final_url = L"x";
  const std::string url = SetupUrl("/ok/");
  test::ScopedLogCapture log;
  EXPECT_TRUE(installer->Download(url, &sink, &error, &final_url));
  EXPECT_EQ(sink.bytes(), archive_);
  EXPECT_EQ(error, "");
  EXPECT_EQ(final_url, L"");
  EXPECT_TRUE(log.Logged("Attempt to download module: " + url));

  ::SetEvent(installer->stop_event());
  EXPECT_TRUE(installer->Download(url, &sink, &error, &final_url));
  EXPECT_EQ(sink.bytes(), archive_);
  // A single download reports no attempt.
  EXPECT_TRUE(Events().empty());
}

// With no brand there is no temporary file and no address, so DownloadModule returns 2 before any
// attempt.
TEST_F(InstallerModuleTest, NoAddressNoDownload) {
  auto installer = MakeInstaller(nullptr);
  test::ScopedLogCapture log;
  EXPECT_TRUE(installer->GetModulePath().empty());
  test::ScopedTempDir dir;
  const std::wstring path = dir.path() + L"module.arc";
  base::ScopedHandle file(
      ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  EXPECT_EQ(installer->DownloadModule(file.Get(), CommandLine(L"x.exe")), 2);
  std::vector<std::string> messages = log.messages();
  for (std::string& message : messages) message = message.substr(0, message.find(" - "));
  EXPECT_EQ(messages,
            (std::vector<std::string>{"Cannot obtain temp file.", "Setup url x64 empty!", "Setup url is empty."}));
  EXPECT_TRUE(installer->counts_at_start.empty());

  log.Clear();
  // A path inside directories that do not exist cannot be created: GetModule returns 1, with or
  // without a lock, and no attempt is made.
  const std::wstring unreachable = dir.path() + L"no\\such\\kb1.tmp";
  for (const bool with_lock : {false, true}) {
    ArchiveFileLock lock;
    EXPECT_EQ(installer->GetModule(unreachable, with_lock ? &lock : nullptr), 1);
    EXPECT_EQ(installer->result(), 401);
    EXPECT_TRUE(log.Logged("Cannot create file:" + base::WideToUtf8(unreachable)));
    EXPECT_TRUE(log.Logged("Module was not downloaded: " + base::WideToUtf8(unreachable)));
  }
  EXPECT_TRUE(installer->counts_at_start.empty());
}

// The setup archive's whole way before it may run: downloaded from the distribution server, then
// checked as the installer checks it. Of the stand-in setup program and its faulty variants
// (tools/standin_setup/README.md) only the good one passes.
TEST_F(InstallerModuleTest, DownloadedStandInsAreVerifiedAsTheyWereBuilt) {
  const std::wstring standins = test::SelfDirectory() + L"standin\\";
  const struct Case {
    const char* name;
    bool trusted;
  } cases[] = {
      {"standin_setup", true},
      {"standin_setup_untrusted_cert", false},
      {"standin_setup_pub_key_mismatch", false},
      {"standin_setup_tampered", false},
      {"standin_setup_unsigned", false},
      {"standin_setup_unknown_list_key", false},
      {"standin_setup_key_index_10", false},
      {"standin_setup_short_signature", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string served = test::ReadFileBytes(standins + base::Utf8ToWide(c.name) + L".exe");
    ASSERT_FALSE(served.empty());
    const auto brand = Brand(std::string("/standin/") + c.name + "/");
    auto installer = MakeInstaller(brand.get());
    const std::wstring path = installer->GetModulePath();
    ASSERT_EQ(installer->GetModule(path, nullptr), 0);
    EXPECT_EQ(test::ReadFileBytes(path), served);
    // The verifier is built from the trust data read out of the downloaded file itself.
    const install_util::KorvelTrustVerifier verifier(install_util::KorvelTrustVerifier::GetTrustJsonFromModule(path));
    EXPECT_EQ(verifier.VerifyModule(path, false), c.trusted);
    ::DeleteFileW(path.c_str());
  }
}

// A download cut half-way is retried; what finally lands on disk is the whole signed program again.
TEST_F(InstallerModuleTest, ARetriedDownloadOfTheStandInStillVerifies) {
  const auto brand = Brand("/standin_cut/");
  auto installer = MakeInstaller(brand.get());
  const std::wstring path = installer->GetModulePath();
  ASSERT_EQ(installer->GetModule(path, nullptr), 0);
  EXPECT_GE(installer->counts_at_start.size(), 2u);
  EXPECT_EQ(test::ReadFileBytes(path), test::ReadFileBytes(test::SelfDirectory() + L"standin\\standin_setup.exe"));
  const install_util::KorvelTrustVerifier verifier(install_util::KorvelTrustVerifier::GetTrustJsonFromModule(path));
  EXPECT_TRUE(verifier.VerifyModule(path, false));
  ::DeleteFileW(path.c_str());
}

}  // namespace
}  // namespace lite_installer
