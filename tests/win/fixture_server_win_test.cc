// The reader of a fixture server's directory, on a directory written here as the server writes it.
#include "fixture_server_win.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "base/utf_string.h"
#include "test_support_win.h"

namespace {

constexpr wchar_t kVariable[] = L"KORVEL_TEST_FIXTURE_SERVER_DIR";

std::vector<std::string> Paths(const std::vector<base::JsonValue>& records) {
  std::vector<std::string> paths;
  for (const base::JsonValue& record : records) paths.push_back(test::RecordText(record, "path"));
  return paths;
}

class FixtureServerTest : public ::testing::Test {
 protected:
  void SetUp() override { ::CreateDirectoryW((dir_.path() + L"sub").c_str(), nullptr); }

  test::ScopedTempDir dir_;
  // Without the trailing backslash, as CTest names the directories.
  const test::ScopedEnvironmentVariable variable_{kVariable, dir_.path().substr(0, dir_.path().size() - 1).c_str()};
};

TEST_F(FixtureServerTest, ReadsThePortAndTheRecordOfTheNamedDirectory) {
  test::WriteFileBytes(dir_.path() + L"sub\\port", "18452");
  // The last line is still being written.
  test::WriteFileBytes(
      dir_.path() + L"sub\\record.jsonl",
      "{\"path\": \"/installstats/send/vars=-banner_id=T1,-action=a/*\", \"query\": \"\", "
      "\"vars\": {\"banner_id\": \"T1\", \"action\": \"a\"}}\n"
      "{\"path\": \"/ab/get\", \"query\": \"uid=T1x\"}\n"
      "{\"path\": \"/installstats/send/vars=-banner_id=T2/*\", \"query\": \"\", \"vars\": {\"banner_id\": \"T2\"}}\n"
      "{\"path\": \"/browser/T1/browser-setup.arc\", \"query\": \"\"}\n"
      "{\"path\": \"/T1/half");

  const test::FixtureServer server(kVariable, L"sub");
  ASSERT_TRUE(server.running());
  EXPECT_EQ(server.dir(), dir_.path() + L"sub");
  EXPECT_EQ(server.Url("/a?b=1"), "http://127.0.0.1:18452/a?b=1");
  EXPECT_EQ(server.WideUrl("/a"), L"http://127.0.0.1:18452/a");
  EXPECT_EQ(server.Records().size(), 4u);
  EXPECT_EQ(Paths(server.RecordsHolding("T1")),
            (std::vector<std::string>{"/installstats/send/vars=-banner_id=T1,-action=a/*", "/ab/get",
                                      "/browser/T1/browser-setup.arc"}));
  EXPECT_EQ(server.Events("T1"), (std::vector<std::map<std::string, std::string>>{{{"banner_id", "T1"}, {"action", "a"}}}));
  EXPECT_EQ(server.Events("T"), (std::vector<std::map<std::string, std::string>>{}));
}

// Without the variable a test skips quietly; a server that was meant to run but left no usable port
// is a failure, not a skip that hides it.
TEST_F(FixtureServerTest, AMissingServerIsAFailureOnlyWhenItWasMeantToRun) {
  {
    const test::ScopedEnvironmentVariable unset(kVariable, nullptr);
    const test::FixtureServer server(kVariable);
    EXPECT_FALSE(server.running());
    EXPECT_EQ(server.origin(), "");
  }
  for (const char* port : {"", "18x", "123456"}) {
    SCOPED_TRACE(port);
    if (*port) test::WriteFileBytes(dir_.path() + L"port", port);
    EXPECT_NONFATAL_FAILURE(EXPECT_FALSE(test::FixtureServer(kVariable).running()), "did not start");
  }
}

}  // namespace
