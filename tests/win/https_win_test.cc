// The release flavour's requests over TLS: the downloader, a statistics event and the installation
// summary against the HTTPS listener of the distribution server CTest starts
// (KORVEL_FAULT_SERVER_DIR; its faults are listed in downloader_win_test.cc). The listener's
// certificate comes from the build tree's test root, which the prefix trusts; WinINet reaches it as
// "https://localhost:PORT" (see fixture_server_win.h).
#include <windows.h>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "base/json_value.h"
#include "base/utf_string.h"
#include "fixture_server_win.h"
#include "install_util/async_http_request_sender_win.h"
#include "installer/util/byte_sink.h"
#include "installer/util/downloader_win.h"
#include "installer/util/install_stat_params.h"
#include "lite_installer/command_line.h"
#include "lite_installer/install/installer.h"
#include "test_support_win.h"

namespace {

const test::FixtureServer& Server() {
  static const test::FixtureServer server(L"KORVEL_FAULT_SERVER_DIR");
  return server;
}

std::string Pattern(size_t size) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i % 251);
  return bytes;
}

class HttpsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Server().running()) << "needs the distribution server CTest starts (KORVEL_FAULT_SERVER_DIR)";
    ASSERT_FALSE(Server().https_origin().empty()) << "the server was started without its HTTPS listener";
    tag_ = std::to_string(::GetTickCount()) + "x" + std::to_string(::GetCurrentProcessId()) + "x" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name();
  }

  // The one request the HTTPS listener recorded with this test's tag in its path or query.
  base::JsonValue HttpsRecord(const std::string& path_start) const {
    std::vector<base::JsonValue> found;
    for (base::JsonValue& record : Server().RecordsHolding(tag_)) {
      if (test::RecordText(record, "path").rfind(path_start, 0) == 0) found.push_back(std::move(record));
    }
    EXPECT_EQ(found.size(), 1u) << path_start;
    if (found.empty()) return base::JsonValue();
    EXPECT_EQ(test::RecordText(found[0], "scheme"), "https");
    return std::move(found[0]);
  }

  std::string tag_;
};

// The bodies of the plain listener arrive the same over TLS, whole or not, and a redirect's target
// keeps the scheme.
TEST_F(HttpsTest, DownloaderOverTls) {
  test::ScopedTempDir dir;
  const std::wstring target = dir.path() + L"body.bin";
  installer::Downloader downloader;
  ASSERT_TRUE(downloader.DownloadToFile(Server().https_origin() + "/_pattern/300000?" + tag_, target, nullptr))
      << downloader.error();
  EXPECT_EQ(test::ReadFileBytes(target), Pattern(300000));
  EXPECT_EQ(downloader.content_length(), 300000u);
  EXPECT_EQ(test::RecordText(HttpsRecord("/_pattern/"), "headers.User-Agent"), "Korvel.Browser lite installer");

  struct Case {
    const char* path;
    const char* error;  // empty for a whole body
    const char* final_path;
  };
  const Case cases[] = {
      {"/fchunked/_pattern/100000", "", ""},
      {"/nolength/_pattern/100000", "", ""},
      {"/fredirect/_pattern/100000", "", "/_hop/3-3/fredirect/_pattern/100000"},
      {"/fcut/_pattern/100000", "internet_read-12031", ""},
      {"/fcut0/_pattern/100000", "internet_read-12031", ""},
      {"/f404/_pattern/100000", "final_query_info-404-0", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    std::string body;
    const bool whole = downloader.DownloadToString(Server().https_origin() + c.path, nullptr, &body);
    EXPECT_EQ(downloader.error(), c.error);
    EXPECT_EQ(whole, c.error[0] == '\0');
    EXPECT_EQ(body, whole ? Pattern(100000) : "");
    EXPECT_EQ(downloader.final_url(), *c.final_path ? base::Utf8ToWide(Server().https_origin() + c.final_path) : L"");
  }
}

// A statistics event and the summary, as the release flavour sends them to its HTTPS hosts: the
// collector takes both.
TEST_F(HttpsTest, StatisticsEventAndSummaryOverTls) {
  const std::string event =
      "/installstats/send/dtype=stred/pid=457/cid=72992/path=extended_stat/vars=-tag=" + tag_ + "/*";
  install_util::AsyncHttpRequestSender sender;
  sender.SendUrl(base::Utf8ToWide(Server().https_origin() + event));
  // The sender does not wait for the answer; the server records the request once it has read it.
  ASSERT_TRUE(test::WaitUntil([&] { return !Server().RecordsHolding(tag_).empty(); }, 10000));
  const base::JsonValue event_record = HttpsRecord("/installstats/");
  EXPECT_EQ(test::RecordText(event_record, "path"), event);
  EXPECT_EQ(test::RecordText(event_record, "vars.tag"), tag_);
  EXPECT_EQ(test::RecordList(event_record, "collector_problems"), std::vector<std::string>{});

  lite_installer::Installer installer(lite_installer::CommandLine(L"lite_installer.exe"), nullptr, nullptr, nullptr,
                                      /*start_tasks=*/false);
  installer::StringByteSink sink;
  std::string error;
  std::wstring final_url;
  EXPECT_TRUE(installer.Download(
      installer::GetSummaryUrl(Server().https_origin(), tag_, installer::InstallationResult::kSuccess, 12000000, 0, 0),
      &sink, &error, &final_url))
      << error;
  const base::JsonValue summary = HttpsRecord("/get/browser/install");
  EXPECT_EQ(test::RecordTexts(summary, "params"),
            (std::map<std::string, std::string>{{"ui", tag_}, {"result", "success"}, {"time", "12"}}));
  EXPECT_EQ(test::RecordList(summary, "collector_problems"), std::vector<std::string>{});
}

}  // namespace
