// The statistics sender against the local distribution server. CTest starts the servers (a
// Windows program cannot start a Linux one) and names their directories in the environment; each
// directory holds the server's port and its request record. Without them the tests are skipped.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "gtest_support/log_capture.h"
#include "install_util/async_http_request_sender_win.h"
#include "test_support_win.h"

namespace install_util {
namespace {

struct ServerDir {
  std::wstring dir;
  std::wstring origin;  // http://127.0.0.1:PORT
};

bool GetServer(const wchar_t* variable, ServerDir* server) {
  const wchar_t* dir = _wgetenv(variable);
  if (!dir || !*dir) return false;
  server->dir = dir;
  std::string port = test::ReadFileBytes(server->dir + L"\\port");
  if (port.empty()) return false;
  server->origin = L"http://127.0.0.1:" + std::wstring(port.begin(), port.end());
  return true;
}

// The recorded request paths that contain |tag|, in the order the server read them.
std::vector<std::string> RecordedPaths(const ServerDir& server, const std::string& tag) {
  std::vector<std::string> paths;
  for (const std::string& line : test::SplitLines(test::ReadFileBytes(server.dir + L"\\record.jsonl"))) {
    const std::string key = "\"path\": \"";
    const size_t start = line.find(key);
    if (start == std::string::npos) continue;
    const size_t end = line.find('"', start + key.size());
    const std::string path = line.substr(start + key.size(), end - start - key.size());
    if (path.find(tag) != std::string::npos) paths.push_back(path);
  }
  return paths;
}

std::vector<std::string> WaitForPaths(const ServerDir& server, const std::string& tag, size_t count) {
  std::vector<std::string> paths;
  for (int i = 0; i < 300; ++i) {  // a bound for a broken sender, not a speed check
    paths = RecordedPaths(server, tag);
    if (paths.size() >= count) break;
    ::Sleep(100);
  }
  return paths;
}

std::string EventPath(const std::string& tag, int n) {
  return "/installstats/send/dtype=stred/pid=457/cid=72992/path=extended_stat/vars=-tag=" + tag +
         ",-n=" + std::to_string(n) + "/*";
}

std::wstring Wide(const std::string& ascii) { return std::wstring(ascii.begin(), ascii.end()); }

class AsyncHttpRequestSenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!GetServer(L"KORVEL_STATS_SERVER_DIR", &server_) || !GetServer(L"KORVEL_STATS_HANG_SERVER_DIR", &hang_))
      GTEST_SKIP() << "needs the servers CTest starts";
    tag_ = std::to_string(::GetTickCount()) + "x" + std::to_string(::GetCurrentProcessId()) + "x" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name();
  }

  ServerDir server_;
  ServerDir hang_;
  std::string tag_;
};

TEST_F(AsyncHttpRequestSenderTest, QueuedUrlsArriveInOrderWithTheInstallerHeaders) {
  AsyncHttpRequestSender sender;
  // A refused connection is logged and the queue moves on.
  EXPECT_TRUE(sender.SendUrlAsync(L"http://127.0.0.1:1" + Wide(EventPath(tag_, 0))));
  for (int n = 1; n <= 3; ++n) EXPECT_TRUE(sender.SendUrlAsync(server_.origin + Wide(EventPath(tag_, n))));

  const std::vector<std::string> paths = WaitForPaths(server_, tag_, 3);
  EXPECT_EQ(paths, (std::vector<std::string>{EventPath(tag_, 1), EventPath(tag_, 2), EventPath(tag_, 3)}));

  const std::string record = test::ReadFileBytes(server_.dir + L"\\record.jsonl");
  const size_t line = record.find(EventPath(tag_, 1));
  ASSERT_NE(line, std::string::npos);
  const std::string first = record.substr(line, record.find('\n', line) - line);
  EXPECT_NE(first.find("\"User-Agent\": \"Korvel.Browser installer\""), std::string::npos) << first;
  EXPECT_NE(first.find("\"Accept\": \"*/*\""), std::string::npos) << first;
  EXPECT_NE(first.find("\"Sec-CH-UA-Platform\": \"\\\"Windows\\\"\""), std::string::npos) << first;
}

// The server reads each request and never answers: every request still ends within the limits, so
// the queue keeps moving.
TEST_F(AsyncHttpRequestSenderTest, SilentServerDoesNotStallTheQueue) {
  AsyncHttpRequestSender sender;
  for (int n = 1; n <= 3; ++n) EXPECT_TRUE(sender.SendUrlAsync(hang_.origin + Wide(EventPath(tag_, n))));
  EXPECT_EQ(WaitForPaths(hang_, tag_, 3),
            (std::vector<std::string>{EventPath(tag_, 1), EventPath(tag_, 2), EventPath(tag_, 3)}));
}

// Destroying the sender finishes the request being sent and drops the queued ones.
TEST_F(AsyncHttpRequestSenderTest, DestructionDropsQueuedUrls) {
  auto sender = std::make_unique<AsyncHttpRequestSender>();
  for (int n = 1; n <= 4; ++n) EXPECT_TRUE(sender->SendUrlAsync(hang_.origin + Wide(EventPath(tag_, n))));
  ASSERT_EQ(WaitForPaths(hang_, tag_, 1).size(), 1u);
  sender.reset();  // returns once the request in flight has given up

  // Requests go out one at a time, so once a later request has been read nothing earlier is still
  // on its way.
  const std::string marker = tag_ + "marker";
  AsyncHttpRequestSender().SendUrl(hang_.origin + Wide(EventPath(marker, 0)));
  ASSERT_EQ(WaitForPaths(hang_, marker, 1).size(), 1u);
  const std::vector<std::string> sent = RecordedPaths(hang_, tag_ + ",");
  EXPECT_EQ(sent, std::vector<std::string>{EventPath(tag_, 1)});
}

HINTERNET WINAPI OpenUrlWithAccessViolation(HINTERNET, LPCWSTR, LPCWSTR, DWORD, DWORD, DWORD_PTR) {
  volatile int* volatile nowhere = nullptr;
  return reinterpret_cast<HINTERNET>(static_cast<uintptr_t>(*nowhere));
}

// A fault inside the system's open is reported and costs only that request.
TEST_F(AsyncHttpRequestSenderTest, AFaultWhileOpeningIsReportedAndTheNextUrlStillGoesOut) {
  AsyncHttpRequestSender sender;
  const std::wstring faulty = server_.origin + Wide(EventPath(tag_, 1));
  {
    test::ScopedLogCapture log;
    sender.set_open_url_function_for_testing(&OpenUrlWithAccessViolation);
    sender.SendUrl(faulty);
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0].severity, base::LOG_WARNING);
    const std::string expected =
        "An attempt to open url " + std::string(faulty.begin(), faulty.end()) + " generated an exception 3221225477";
    EXPECT_EQ(log.lines()[0].message.rfind(expected, 0), 0u) << log.lines()[0].message;
  }
  sender.set_open_url_function_for_testing(&::InternetOpenUrlW);
  EXPECT_TRUE(sender.SendUrlAsync(server_.origin + Wide(EventPath(tag_, 2))));
  EXPECT_EQ(WaitForPaths(server_, tag_, 1), std::vector<std::string>{EventPath(tag_, 2)});
}

}  // namespace
}  // namespace install_util
