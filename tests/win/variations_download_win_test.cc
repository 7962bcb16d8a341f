// The seed download against local distribution servers that CTest starts (see tests/CMakeLists.txt):
// all serve the cabinet fixture stored.cab as the seed; "full" sends every seed header, "bare" the
// signature only (and an empty Last-Modified), "unsigned" everything but the signature. Without the servers the tests
// are skipped.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "base/utf_string.h"
#include "fixture_server_win.h"
#include "gtest_support/log_capture.h"
#include "installer/util/variations_download_win.h"
#include "installer/util/variations_seed.h"
#include "test_support_win.h"

namespace installer {
namespace {

constexpr char kSeedPath[] = "/content/get/experiments/browser.proto";
// Header values the local servers send, compared as opaque text.
constexpr char kServerSignature[] = "a29ydmVsLWxvY2FsLXNlZWQ=";
constexpr char kServerLastModified[] = "Mon, 01 Jan 2024 00:00:00 GMT";

// "http://127.0.0.1:PORT" of the tasks server |name|; empty without it.
std::string ServerOrigin(const wchar_t* name) { return test::FixtureServer(L"KORVEL_TASKS_SERVER_DIR", name).origin(); }

// True when a line from DownloadAndSaveVariations has the given severity and its message either
// equals the text or starts with the text followed by " - " and some detail.
bool Logged(const test::ScopedLogCapture& log, base::LogSeverity severity, const std::string& message) {
  for (const test::CapturedLine& line : log.lines()) {
    if (line.severity == severity && line.function == "installer::DownloadAndSaveVariations" &&
        (line.message == message || line.message.rfind(message + " - ", 0) == 0)) {
      return true;
    }
  }
  return false;
}

class VariationsDownloadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    full_ = ServerOrigin(L"full");
    bare_ = ServerOrigin(L"bare");
    unsigned_ = ServerOrigin(L"unsigned");
    const std::wstring fixtures = test::EnvironmentVariable(L"KORVEL_TASKS_FIXTURE_DIR");
    KORVEL_NEEDS_SERVERS(!full_.empty() && !bare_.empty() && !unsigned_.empty() && !fixtures.empty());
    seed_ = test::ReadFileBytes(fixtures + L"\\stored.cab");
    ASSERT_GT(seed_.size(), 32768u);  // more than one block
    // temp_.path() already ends with a separator, so the file name is appended directly.
    path_ = temp_.path() + L"seed.json";
  }

  test::ScopedTempDir temp_;
  std::string full_, bare_, unsigned_;
  std::string seed_;
  std::wstring path_;
};

TEST_F(VariationsDownloadTest, SavesBodyAndHeadersForBothSeedAddresses) {
  VariationsSeed expected;
  expected.body = seed_;
  expected.signature = kServerSignature;
  expected.last_modified = kServerLastModified;
  expected.country = "us";
  // The seed path with a query and a different path on the same server must both save the same
  // seed. The older, longer file is replaced entirely, which the full equality check confirms.
  for (const std::string& url : {full_ + kSeedPath + "?brand=acme", full_ + "/ab/get?uid=1"}) {
    test::ScopedLogCapture log;
    test::WriteFileBytes(path_, "an older seed that is longer than nothing");
    ASSERT_TRUE(DownloadAndSaveVariations(url, path_, nullptr)) << url;
    EXPECT_EQ(test::ReadFileBytes(path_), SerializeVariationsSeed(expected)) << url;
    EXPECT_TRUE(Logged(log, base::LOG_INFO, "Variations are saved in " + base::WideToUtf8(path_))) << url;
  }
}

TEST_F(VariationsDownloadTest, MissingOptionalHeadersAreSavedEmpty) {
  // The bare server sends the signature only, so last_modified and country are expected to stay at
  // their defaults.
  ASSERT_TRUE(DownloadAndSaveVariations(bare_ + kSeedPath, path_, nullptr));
  VariationsSeed expected;
  expected.body = seed_;
  expected.signature = kServerSignature;
  EXPECT_EQ(test::ReadFileBytes(path_), SerializeVariationsSeed(expected));
}

// No file is written without a signature, and a failed download leaves an existing file alone.
TEST_F(VariationsDownloadTest, FailuresLeaveTheFileAlone) {
  const struct {
    std::string url;
    std::string message;
  } cases[] = {
      {unsigned_ + kSeedPath, "Failed to get variations seed signature"},
      {full_ + "/no/such/seed", "Failed to download variations seed: final_query_info-404-"},
  };
  // Each case rewrites "kept" first, then checks that the failed download left it byte for byte.
  // The error text is matched only as a prefix.
  for (const auto& c : cases) {
    test::ScopedLogCapture log;
    test::WriteFileBytes(path_, "kept");
    EXPECT_FALSE(DownloadAndSaveVariations(c.url, path_, nullptr)) << c.url;
    EXPECT_EQ(test::ReadFileBytes(path_), "kept") << c.url;
    bool found = false;
    for (const test::CapturedLine& line : log.lines()) {
      if (line.severity == base::LOG_ERROR && line.function == "installer::DownloadAndSaveVariations" &&
          line.message.rfind(c.message, 0) == 0) {
        found = true;
      }
    }
    EXPECT_TRUE(found) << c.message;
  }
  ::DeleteFileW(path_.c_str());
  // With no file present beforehand, a download rejected for lacking a signature creates none.
  EXPECT_FALSE(DownloadAndSaveVariations(unsigned_ + kSeedPath, path_, nullptr));
  EXPECT_FALSE(test::FileExists(path_));
}

TEST_F(VariationsDownloadTest, SaveReplacesAndReportsAnUnwritablePath) {
  VariationsSeed seed;
  seed.signature = "s";
  // A 5000-byte file is longer than the serialized seed, so the equality check below shows that no
  // tail of the old content survives.
  test::WriteFileBytes(path_, std::string(5000, 'x'));
  ASSERT_TRUE(SaveVariations(path_, seed));
  EXPECT_EQ(test::ReadFileBytes(path_), SerializeVariationsSeed(seed));

  test::ScopedLogCapture log;
  const std::wstring unwritable = temp_.path() + L"missing\\seed.json";
  // The parent folder "missing" does not exist, so saving fails and logs exactly one line from
  // SaveVariations.
  EXPECT_FALSE(SaveVariations(unwritable, seed));
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_EQ(log.lines()[0].function, "installer::SaveVariations");
  EXPECT_EQ(
      log.lines()[0].message.rfind("Failed to save downloaded variations update to " + base::WideToUtf8(unwritable), 0),
      0u);
}

}  // namespace
}  // namespace installer
