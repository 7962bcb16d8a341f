// Every kind of request the installer makes, against the local distribution server CTest starts
// with one fault on each request's path (KORVEL_TABLE_SERVER_DIR, see tests/CMakeLists.txt): what
// each ends with, and the bound it ends within, which comes from the limit in the code that holds
// it. One row per behaviour. The rows run at once, each on a thread of its own, so that the whole
// table takes about as long as its longest bound.
#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/scoped_handle_win.h"
#include "base/windows_version.h"
#include "crash/scoped_crash_reporter_win.h"
#include "crash_reporter_test_support_win.h"
#include "fixture_server_win.h"
#include "install_util/async_http_request_sender_win.h"
#include "installer/util/byte_sink.h"
#include "installer/util/downloader_win.h"
#include "installer/util/install_stat_params.h"
#include "installer/util/variations_download_win.h"
#include "lite_installer/command_line.h"
#include "lite_installer/config/brand_package_info.h"
#include "lite_installer/config/distrib_info_params.h"
#include "lite_installer/graphics_runtime_win.h"
#include "lite_installer/install/async_install_tasks_win.h"
#include "lite_installer/install/download_urls.h"
#include "lite_installer/install/installer.h"
#include "lite_installer/install/stat_reporter_win.h"
#include "lite_installer/ui/background_slides_pack_win.h"
#include "lite_installer/ui/resource_bitmap_win.h"
#include "redirecting_sender_win.h"
#include "test_support_win.h"

namespace lite_installer {
namespace {

using installer::Downloader;

const test::FixtureServer& Server() {
  static const test::FixtureServer server(L"KORVEL_TABLE_SERVER_DIR");
  return server;
}

// The setup archive's download as the installer runs it, with the pause between attempts cut short
// (its length is not what the table is about) and the statistics kept rather than sent.
class ArchiveInstaller : public Installer {
 public:
  ArchiveInstaller(const BrandPackageInfo* brand, std::vector<std::wstring>* events)
      : Installer(CommandLine(L"lite_installer.exe"), nullptr, brand, nullptr, /*start_tasks=*/false,
                  std::make_unique<StatReporter>(std::make_unique<test::RecordingSender>(events))) {}
  DWORD GetRetryDelay() override { return 10; }
};

class NetworkFaultTableTest : public upload_file_minicrashpad::CrashReporterTest {
 public:
  void SetUp() override {
    KORVEL_NEEDS_SERVERS(Server().running());
    CrashReporterTest::SetUp();
    ASSERT_TRUE(runtime_.gdiplus_started());
  }

  // The archive download from |path| on the test server: GetModule's code and the result.
  std::string DownloadArchive(const std::string& path) {
    BrandPackageInfo brand(temp_.path());
    brand.ApplyBrandInfo("{\"brand_id\": \"acme\", \"install\": {\"setup_url\": \"" + Server().Url(path) + "\"}}");
    std::vector<std::wstring> events;
    ArchiveInstaller installer(&brand, &events);
    const std::wstring module = installer.GetModulePath();
    const int code = installer.GetModule(module, nullptr);
    ::DeleteFileW(module.c_str());
    return "code " + std::to_string(code) + ", result " + std::to_string(installer.result());
  }

  using CrashReporterTest::temp_;

 private:
  // Windows 10: the brand's setup address is the one address, tried six times.
  base::ScopedOsVersionOverride windows10_{{10, 0, 19045, 0}};
  GraphicsRuntime runtime_;
};

constexpr DWORD kArchiveBound = kAttemptsForSingleDownloadUrl * Downloader::kStallTimeoutMs;
constexpr DWORD kStatisticsBound = 3 * install_util::AsyncHttpRequestSender::kTimeoutMs;
constexpr DWORD kCrashUploadBound =
    static_cast<DWORD>(upload_file_minicrashpad::ScopedCrashReporter::kUploadTimeoutSeconds * 1000);

struct Row {
  const char* kind;
  const char* fault;     // as the server records it
  const char* path;      // where the request goes; the fault's prefix starts it
  int faulted_requests;  // how many requests the server must have seen with the fault
  DWORD bound_ms;
  const char* expected;
  std::function<std::string(NetworkFaultTableTest*, const Row&)> run;
};

struct RowRun {
  NetworkFaultTableTest* test;
  const Row* row;
  std::string outcome;
  DWORD took_ms = 0;
  static DWORD WINAPI Main(void* param) {
    auto* self = static_cast<RowRun*>(param);
    const DWORD start = ::GetTickCount();
    self->outcome = self->row->run(self->test, *self->row);
    self->took_ms = ::GetTickCount() - start;
    return 0;
  }
};

TEST_F(NetworkFaultTableTest, EveryRequestKindEndsWithinItsBound) {
  const Row rows[] = {
      // A connection reset mid-body fails the attempt; after six the download gives up with its code.
      {"setup archive", "reset:/treset/:5000", "/treset/browser-setup.arc", kAttemptsForSingleDownloadUrl,
       kArchiveBound, "code 2, result 401",
       [](NetworkFaultTableTest* test, const Row& row) { return test->DownloadArchive(row.path); }},
      // An empty body that announced a length is no success, whatever the length.
      {"setup archive", "cut:/tcut0/:0", "/tcut0/browser-setup.arc", kAttemptsForSingleDownloadUrl, kArchiveBound,
       "code 2, result 401",
       [](NetworkFaultTableTest* test, const Row& row) { return test->DownloadArchive(row.path); }},
      // A slide whose server stalls after its headers is given up after the slide's own limit; the
      // pack keeps what it had.
      {"slide", "stall:/browser/installer/table/", "/browser/installer/table/", 1,
       BackgroundSlidesPack::Options().time_limit_ms, "slides 1",
       [](NetworkFaultTableTest*, const Row& row) {
         BackgroundSlidesPack::Options options;
         options.max_failures_in_a_row = 1;
         BackgroundSlidesPack pack({ResourceBitmap::FromResourcePair(0, 2336, 1.0)}, Server().Url(row.path), true, 0.5,
                                   options);
         if (!pack.WaitForDownloadsToEnd(2 * row.bound_ms)) return std::string("still fetching");
         return "slides " + std::to_string(pack.count());
       }},
      // The variations seed: nothing written.
      {"seed", "stall:/content/", "/content/get/experiments/browser.proto", 1, Downloader::kStallTimeoutMs,
       "false, no file",
       [](NetworkFaultTableTest* test, const Row& row) {
         const std::wstring path = test->temp_.path() + L"seed.json";
         const bool saved = installer::DownloadAndSaveVariations(Server().Url(row.path), path, nullptr);
         return std::string(saved ? "true" : "false") + (test::FileExists(path) ? ", a file" : ", no file");
       }},
      // The configuration bundle: the installer's end (the tasks' destruction) waits no longer than
      // the stalled download's limit, and leaves no bundle.
      {"bundle", "stall:/configs/", "/configs/all_zip", 1, Downloader::kStallTimeoutMs, "ended, no file",
       [](NetworkFaultTableTest* test, const Row& row) {
         BrandPackageInfo brand(test->temp_.path());
         brand.ApplyBrandInfo("{\"brand_id\": \"table\"}");
         DistribInfoParams params;
         params.SetRawText("vup=0&abtup=0&scup=1");
         auto tasks = std::make_unique<AsyncInstallTasks>(&brand, &params, Server().origin());
         const std::wstring bundle = tasks->server_config_bundle_path();
         if (!test::WaitUntil([&] { return !Server().RecordsHolding(row.path).empty(); }, row.bound_ms)) {
           return std::string("never asked");
         }
         tasks.reset();
         return std::string("ended") + (test::FileExists(bundle) ? ", a file" : ", no file");
       }},
      // A statistics event to a server that reads it and never answers: sent, and the sender is free
      // again within its own limits.
      {"statistics event", "hang:/installstats/",
       "/installstats/send/dtype=stred/pid=457/cid=72992/path=extended_stat/vars=-action=table/*", 1, kStatisticsBound,
       "sent",
       [](NetworkFaultTableTest*, const Row& row) {
         install_util::AsyncHttpRequestSender sender;
         sender.SendUrl(Server().WideUrl(row.path));
         return std::string("sent");
       }},
      // The summary, the run's last step: it fails within the stall limit and only that is logged.
      {"summary", "hang:/get/browser/install", "/get/browser/install", 1, Downloader::kStallTimeoutMs,
       "failed: internet_",
       [](NetworkFaultTableTest*, const Row&) {
         Installer installer(CommandLine(L"lite_installer.exe"), nullptr, nullptr, nullptr, /*start_tasks=*/false);
         installer::StringByteSink sink;
         std::string error;
         std::wstring final_url;
         const bool sent = installer.Download(
             installer::GetSummaryUrl(Server().origin(), "table", installer::InstallationResult::kSuccess, 0, 0, 0),
             &sink, &error, &final_url);
         return sent ? std::string("sent") : "failed: " + error.substr(0, 9);
       }},
      // A crash report the collector reads and never answers: the crashed process goes on to its end
      // within the upload's limit, and the dump stays for a later report.
      {"crash upload", "hang:/submit", "/submit", 1, kCrashUploadBound, "dump kept",
       [](NetworkFaultTableTest*, const Row&) {
         upload_file_minicrashpad::ScopedCrashReporter reporter(Server().origin(), upload_file_minicrashpad::kVersion);
         FakeCrash crash;
         reporter.impl()->HandleException(&crash.pointers);
         return std::string(test::FileExists(reporter.impl()->dump_path()) ? "dump kept" : "dump gone");
       }},
  };

  std::vector<RowRun> runs;
  for (const Row& row : rows) runs.push_back({this, &row, std::string(), 0});
  std::vector<base::ScopedHandle> threads;
  std::vector<HANDLE> handles;
  for (RowRun& run : runs) {
    threads.emplace_back(::CreateThread(nullptr, 0, &RowRun::Main, &run, 0, nullptr));
    ASSERT_TRUE(threads.back().IsValid());
    handles.push_back(threads.back().Get());
  }
  // Each row's own bound is checked below; this only keeps a row that never ends from holding the test.
  ASSERT_EQ(::WaitForMultipleObjects(static_cast<DWORD>(handles.size()), handles.data(), TRUE, 2 * kArchiveBound),
            WAIT_OBJECT_0);

  for (const RowRun& run : runs) {
    const Row& row = *run.row;
    SCOPED_TRACE(std::string(row.kind) + " with " + row.fault);
    EXPECT_EQ(run.outcome.substr(0, std::string(row.expected).size()), row.expected) << run.outcome;
    // Generous: the rows share two cores with Wine and the server.
    EXPECT_LT(run.took_ms, row.bound_ms + row.bound_ms / 2 + 10000) << "bound " << row.bound_ms << " ms";
    int faulted = 0;
    for (const base::JsonValue& record : Server().Records()) {
      if (test::RecordText(record, "path").rfind(row.path, 0) == 0 && test::RecordText(record, "fault") == row.fault) {
        ++faulted;
      }
    }
    EXPECT_EQ(faulted, row.faulted_requests);
    printf("%-17s %-36s %-20s %6lu ms (bound %lu ms)\n", row.kind, row.fault, run.outcome.c_str(), run.took_ms,
           row.bound_ms);
  }
}

}  // namespace
}  // namespace lite_installer
