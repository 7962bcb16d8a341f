// The crash upload's WinHTTP transport against local distribution servers CTest starts (see
// crash_reporter_test_support_win.h): its user agent, its chunked framing, and its failures.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "crash/http_body.h"
#include "crash/http_transport_win.h"
#include "crash/module_version_win.h"
#include "crash_reporter_test_support_win.h"
#include "gtest_support/log_capture.h"

namespace upload_file_minicrashpad {
namespace {

// What the transport would hand to WinHttpWriteData.
struct CapturedWrites {
  static inline std::string bytes;
  static inline int calls = 0;
  static BOOL WINAPI Write(HINTERNET, LPCVOID data, DWORD length, LPDWORD written) {
    bytes.append(static_cast<const char*>(data), length);
    ++calls;
    *written = length;
    return TRUE;
  }
};

// A body that gives a few bytes and then fails.
class FailingBody final : public HttpBodyStream {
 public:
  int64_t GetBytesBuffer(uint8_t* buffer, size_t max_length) override {
    if (given_) return -1;
    given_ = true;
    std::memset(buffer, 'x', max_length < 10 ? max_length : 10);
    return max_length < 10 ? static_cast<int64_t>(max_length) : 10;
  }

 private:
  bool given_ = false;
};

// The Windows part is there only when kernel32.dll's version resource marks it a 32-bit NT file
// (Wine's does not).
TEST(HttpTransportWin, UserAgentNamesTheClientWinHttpAndWindows) {
  const std::string agent = HttpTransportWin::UserAgent();
  std::smatch match;
  ASSERT_TRUE(std::regex_match(
      agent, match,
      std::regex(std::string(R"(Crashpad/0\.8\.0 WinHTTP/\d+\.\d+\.\d+\.\d+( Windows_NT/\d+\.\d+\.\d+\.\d+ \()") +
                 (sizeof(void*) == 8 ? "x64" : "x86(; WoW64)?") + R"(\))?)")))
      << agent;
  wchar_t system[MAX_PATH];
  ASSERT_NE(::GetSystemDirectoryW(system, MAX_PATH), 0u);
  VS_FIXEDFILEINFO kernel32 = {};
  ASSERT_TRUE(GetModuleVersionAndType(std::wstring(system) + L"\\kernel32.dll", &kernel32));
  EXPECT_EQ(match[1].matched, kernel32.dwFileOS == VOS_NT_WINDOWS32) << agent;
}

// Without a Content-Length the body goes out in chunks, one per read of up to 32 KiB, each written
// with one call, then the final chunk. (Under Wine the chunks never reach the server; what the
// transport writes is what counts here.)
TEST(HttpTransportWin, BodyWithoutLengthIsWrittenAsChunks) {
  const CrashServer server(L"capturing");
  KORVEL_NEEDS_SERVERS(server.running());
  const std::string big(32768, 'a');
  struct Case {
    std::string body;
    std::string written;
    int calls;
  } cases[] = {
      {"", "0\r\n\r\n", 1},
      {"hello", "5\r\nhello\r\n0\r\n\r\n", 2},
      {big, "8000\r\n" + big + "\r\n0\r\n\r\n", 2},
      {big + "tail", "8000\r\n" + big + "\r\n4\r\ntail\r\n0\r\n\r\n", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body.size());
    CapturedWrites::bytes.clear();
    CapturedWrites::calls = 0;
    HttpTransportWin::SetWriteDataForTesting(&CapturedWrites::Write);
    HttpTransportWin transport;
    transport.SetUrl(server.Url("/submit"));
    transport.SetHeader("Content-Type", "application/octet-stream");
    transport.SetBodyStream(std::make_unique<StringHttpBodyStream>(c.body));
    // The server waits a second for chunks that never come, then refuses the upload.
    transport.SetTimeout(10);
    transport.ExecuteSynchronously(nullptr);
    HttpTransportWin::SetWriteDataForTesting(nullptr);
    EXPECT_EQ(CapturedWrites::bytes, c.written);
    EXPECT_EQ(CapturedWrites::calls, c.calls);
  }
}

// Every failure is false with one error line naming the failing step.
TEST(HttpTransportWin, FailuresNameTheFailingStep) {
  const CrashServer failing(L"failing");
  const CrashServer redirecting(L"redirecting");
  KORVEL_NEEDS_SERVERS(failing.running());
  struct Case {
    std::string url;
    bool failing_body;
    std::string line;  // the start of the error line
    bool chunked = false;
  } cases[] = {
      {failing.Url("/submit"), false, "HTTP status 500"},
      {redirecting.Url("/submit"), false, "HTTP status 302"},
      // Nothing listens on port 1.
      {"http://127.0.0.1:1/submit", false, "WinHttpSendRequest: "},
      {"no address at all", false, "WinHttpCrackUrl: "},
      {failing.Url("/submit"), true, "Reading the request body failed"},
      {failing.Url("/submit"), true, "Reading the request body failed", /*chunked=*/true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    HttpTransportWin transport;
    transport.SetUrl(c.url);
    if (!c.chunked) transport.SetHeader("Content-Length", c.failing_body ? "100" : "4");
    if (c.failing_body) {
      transport.SetBodyStream(std::make_unique<FailingBody>());
    } else {
      transport.SetBodyStream(std::make_unique<StringHttpBodyStream>("body"));
    }
    transport.SetTimeout(10);
    test::ScopedLogCapture log;
    std::string answer = "untouched";
    EXPECT_FALSE(transport.ExecuteSynchronously(&answer));
    EXPECT_EQ(answer, "untouched");
    std::vector<std::string> errors;
    for (const test::CapturedLine& line : log.lines()) {
      if (line.severity == base::LOG_ERROR) errors.push_back(line.message);
    }
    ASSERT_EQ(errors.size(), 1u) << testing::PrintToString(errors);
    EXPECT_EQ(errors[0].rfind(c.line, 0), 0u) << errors[0];
    // The system's text with the code, or (where WinHTTP has no message table, as under Wine) why
    // there is none.
    if (c.line.back() == ' ') {
      EXPECT_TRUE(std::regex_search(
          errors[0], std::regex(R"(: (.+ \(0x[0-9a-f]+\)|error 0x[0-9a-f]+ while retrieving error 0x[0-9a-f]+)$)")))
          << errors[0];
    }
  }
}

}  // namespace
}  // namespace upload_file_minicrashpad
