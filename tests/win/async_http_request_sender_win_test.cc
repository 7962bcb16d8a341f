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

#include "base/scoped_handle_win.h"
#include "fixture_server_win.h"
#include "gtest_support/log_capture.h"
#include "install_util/async_http_request_sender_win.h"
#include "test_support_win.h"

namespace install_util {
namespace {

// The recorded request paths that contain |tag|, in the order the server read them.
std::vector<std::string> RecordedPaths(const test::FixtureServer& server, const std::string& tag) {
  std::vector<std::string> paths;
  for (const base::JsonValue& record : server.RecordsHolding(tag)) paths.push_back(test::RecordText(record, "path"));
  return paths;
}

std::vector<std::string> WaitForPaths(const test::FixtureServer& server, const std::string& tag, size_t count) {
  std::vector<std::string> paths;
  test::WaitUntil(
      [&] {
        paths = RecordedPaths(server, tag);
        return paths.size() >= count;
      },
      30000);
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
    KORVEL_NEEDS_SERVERS(server_.running() && hang_.running());
    tag_ = std::to_string(::GetTickCount()) + "x" + std::to_string(::GetCurrentProcessId()) + "x" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name();
  }

  const test::FixtureServer server_{L"KORVEL_STATS_SERVER_DIR"};
  const test::FixtureServer hang_{L"KORVEL_STATS_HANG_SERVER_DIR"};
  std::string tag_;
};

TEST_F(AsyncHttpRequestSenderTest, QueuedUrlsArriveInOrderWithTheInstallerHeaders) {
  AsyncHttpRequestSender sender;
  // A refused connection is logged and the queue moves on.
  EXPECT_TRUE(sender.SendUrlAsync(L"http://127.0.0.1:1" + Wide(EventPath(tag_, 0))));
  for (int n = 1; n <= 3; ++n) EXPECT_TRUE(sender.SendUrlAsync(server_.WideUrl(EventPath(tag_, n))));

  const std::vector<std::string> paths = WaitForPaths(server_, tag_, 3);
  EXPECT_EQ(paths, (std::vector<std::string>{EventPath(tag_, 1), EventPath(tag_, 2), EventPath(tag_, 3)}));

  const std::vector<base::JsonValue> records = server_.RecordsHolding(EventPath(tag_, 1));
  ASSERT_FALSE(records.empty());
  const std::pair<const char*, const char*> expected_headers[] = {
      {"User-Agent", "Korvel.Browser installer"}, {"Accept", "*/*"}, {"Sec-CH-UA-Platform", "\"Windows\""}};
  for (const auto& [name, value] : expected_headers) {
    EXPECT_EQ(test::RecordText(records[0], std::string("headers.") + name), value) << name;
  }
}

// The server reads each request and never answers: every request still ends within the limits, so
// the queue keeps moving.
TEST_F(AsyncHttpRequestSenderTest, SilentServerDoesNotStallTheQueue) {
  AsyncHttpRequestSender sender;
  for (int n = 1; n <= 3; ++n) EXPECT_TRUE(sender.SendUrlAsync(hang_.WideUrl(EventPath(tag_, n))));
  EXPECT_EQ(WaitForPaths(hang_, tag_, 3),
            (std::vector<std::string>{EventPath(tag_, 1), EventPath(tag_, 2), EventPath(tag_, 3)}));
}

// Destroying the sender finishes the request being sent and drops the queued ones.
TEST_F(AsyncHttpRequestSenderTest, DestructionDropsQueuedUrls) {
  auto sender = std::make_unique<AsyncHttpRequestSender>();
  for (int n = 1; n <= 4; ++n) EXPECT_TRUE(sender->SendUrlAsync(hang_.WideUrl(EventPath(tag_, n))));
  ASSERT_EQ(WaitForPaths(hang_, tag_, 1).size(), 1u);
  sender.reset();  // returns once the request in flight has given up

  // Requests go out one at a time, so once a later request has been read nothing earlier is still
  // on its way.
  const std::string marker = tag_ + "marker";
  AsyncHttpRequestSender().SendUrl(hang_.WideUrl(EventPath(marker, 0)));
  ASSERT_EQ(WaitForPaths(hang_, marker, 1).size(), 1u);
  const std::vector<std::string> sent = RecordedPaths(hang_, tag_ + ",");
  EXPECT_EQ(sent, std::vector<std::string>{EventPath(tag_, 1)});
}

struct RacingPost {
  AsyncHttpRequestSender* sender;
  HANDLE go;
  std::wstring url;
};

DWORD WINAPI PostWhenReleased(void* parameter) {
  auto* post = static_cast<RacingPost*>(parameter);
  ::WaitForSingleObject(post->go, INFINITE);
  return post->sender->SendUrlAsync(post->url) ? 0 : 1;
}

// Threads that post their first address at the same moment share one worker: the silent server
// reads one request at a time, never two at once.
TEST_F(AsyncHttpRequestSenderTest, ThreadsPostingAtOnceStartOneWorker) {
  constexpr int kThreads = 8;
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    const std::string tag = tag_ + "r" + std::to_string(round);
    AsyncHttpRequestSender sender;
    base::ScopedHandle go(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    std::vector<RacingPost> posts;
    for (int n = 0; n < kThreads; ++n) posts.push_back({&sender, go.Get(), hang_.WideUrl(EventPath(tag, n))});
    std::vector<base::ScopedHandle> threads;
    for (RacingPost& post : posts)
      threads.emplace_back(::CreateThread(nullptr, 0, &PostWhenReleased, &post, 0, nullptr));
    ::SetEvent(go.Get());
    for (const base::ScopedHandle& thread : threads) {
      ASSERT_EQ(::WaitForSingleObject(thread.Get(), 30000), WAIT_OBJECT_0);
      DWORD code = 1;
      ::GetExitCodeThread(thread.Get(), &code);
      EXPECT_EQ(code, 0u);
    }
    ASSERT_EQ(WaitForPaths(hang_, tag + ",", 1).size(), 1u);
    // Well within the first request's time-out: a second worker would have sent its own by now.
    ::Sleep(AsyncHttpRequestSender::kTimeoutMs / 2);
    EXPECT_EQ(RecordedPaths(hang_, tag + ",").size(), 1u);
  }
}

HINTERNET WINAPI OpenUrlWithAccessViolation(HINTERNET, LPCWSTR, LPCWSTR, DWORD, DWORD, DWORD_PTR) {
  volatile int* volatile nowhere = nullptr;
  return reinterpret_cast<HINTERNET>(static_cast<uintptr_t>(*nowhere));
}

// A fault inside the system's open is reported and costs only that request.
TEST_F(AsyncHttpRequestSenderTest, AFaultWhileOpeningIsReportedAndTheNextUrlStillGoesOut) {
  AsyncHttpRequestSender sender;
  const std::wstring faulty = server_.WideUrl(EventPath(tag_, 1));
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
  EXPECT_TRUE(sender.SendUrlAsync(server_.WideUrl(EventPath(tag_, 2))));
  EXPECT_EQ(WaitForPaths(server_, tag_, 1), std::vector<std::string>{EventPath(tag_, 2)});
}

}  // namespace
}  // namespace install_util
