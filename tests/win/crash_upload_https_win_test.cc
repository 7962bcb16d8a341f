// A crash's upload over TLS, to the HTTPS listeners of the crash servers CTest starts (see
// crash_reporter_test_support_win.h), as the release flavour's crash host takes it: the report the
// server's /submit checks accept, in the test builds' framing and in the release builds' chunked one.
#include <windows.h>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/json_value.h"
#include "crash/http_body.h"
#include "crash/http_transport_win.h"
#include "crash/scoped_crash_reporter_win.h"
#include "crash_reporter_test_support_win.h"
#include "fixture_server_win.h"

namespace upload_file_minicrashpad {
namespace {

// The newest crash upload |server| recorded, which came over TLS.
base::JsonValue NewestUpload(const CrashServer& server) {
  std::vector<base::JsonValue> uploads = server.Uploads();
  if (uploads.empty()) {
    ADD_FAILURE() << "no upload in " << server.origin();
    return base::JsonValue();
  }
  EXPECT_EQ(test::RecordText(uploads.back(), "scheme"), "https");
  return std::move(uploads.back());
}

// That the newest upload |server| recorded over TLS is |reporter|'s report, framed by |framing|,
// and accepted.
void ExpectAccepted(const CrashServer& server, const ScopedCrashReporter& reporter, const char* framing) {
  const base::JsonValue upload = NewestUpload(server);
  EXPECT_EQ(test::RecordText(upload, "crash.report_id"), FormatCrashGuid(reporter.impl()->report_id()));
  EXPECT_EQ(test::RecordText(upload, "crash.error"), "");
  EXPECT_TRUE(upload.FindPath("crash.valid") && upload.FindPath("crash.valid")->GetBool());
  EXPECT_EQ(test::RecordText(upload, "crash.framing"), framing);
  EXPECT_EQ(test::RecordText(upload, "crash.content_encoding"), "gzip");
  EXPECT_EQ(test::RecordTexts(upload, "crash.annotations"), reporter.impl()->annotations());
}

class CrashReporterHttpsTest : public CrashReporterTest {
 protected:
  void SetUp() override {
    KORVEL_NEEDS_SERVERS(accepting_.running() && capturing_.running());
    ASSERT_FALSE(accepting_.https_origin().empty() || capturing_.https_origin().empty())
        << "the crash servers were started without their HTTPS listeners";
    CrashReporterTest::SetUp();
  }

  const CrashServer accepting_{L"accepting"};
  const CrashServer capturing_{L"capturing"};
};

// The test builds announce the body's length; over TLS the report arrives whole and is taken.
TEST_F(CrashReporterHttpsTest, ReportWithItsLengthIsAccepted) {
  ScopedCrashReporter reporter(accepting_.https_origin(), kVersion);
  reporter.SetAnnotation("ptype", "installer");
  FakeCrash crash;
  reporter.impl()->HandleException(&crash.pointers);

  ExpectAccepted(accepting_, reporter, "length");
  EXPECT_FALSE(test::FileExists(reporter.impl()->dump_path()));
}

// What the transport hands to WinHttpWriteData. Wine's WinHTTP sends a request announced without a
// length with "Content-Length: 0" added and never puts what WinHttpWriteData is then given on the
// wire (measured, over TLS as over plain HTTP: the server waits for the first chunk until it gives
// up, and closing the request waits for that answer). So the chunks are taken here, the exchange is
// ended once the final chunk is in, and the capturing server gives up on the body after a second.
struct ChunkCapture {
  static inline std::string bytes;
  static BOOL WINAPI Write(HINTERNET, LPCVOID data, DWORD length, LPDWORD written) {
    const std::string_view piece(static_cast<const char*>(data), length);
    bytes.append(piece);
    if (piece == "0\r\n\r\n") {
      ::SetLastError(ERROR_WINHTTP_OPERATION_CANCELLED);
      return FALSE;
    }
    *written = length;
    return TRUE;
  }
};

// The release builds' report: a gzip body in chunks. Its request reaches the server over TLS with
// the chunked framing announced; its chunks, posted over TLS as they were written, pass the
// server's checks.
TEST_F(CrashReporterHttpsTest, ChunkedReportAsReleaseBuildsSendItIsAccepted) {
  ScopedCrashReporter reporter(capturing_.https_origin(), kVersion);
  reporter.SetAnnotation("ptype", "installer");
  reporter.impl()->set_chunked_for_testing();
  ChunkCapture::bytes.clear();
  HttpTransportWin::SetWriteDataForTesting(&ChunkCapture::Write);
  FakeCrash crash;
  reporter.impl()->HandleException(&crash.pointers);
  HttpTransportWin::SetWriteDataForTesting(nullptr);
  // Not sent, so kept for a later report.
  EXPECT_TRUE(test::FileExists(reporter.impl()->dump_path()));

  const base::JsonValue announced = NewestUpload(capturing_);
  const std::map<std::string, std::string> headers = test::RecordTexts(announced, "headers");
  EXPECT_EQ(headers.count("Transfer-Encoding") ? headers.at("Transfer-Encoding") : "", "chunked");
  EXPECT_EQ(test::RecordText(announced, "crash.framing"), "chunked");
  EXPECT_EQ(test::RecordText(announced, "crash.content_encoding"), "gzip");
  const std::string& chunks = ChunkCapture::bytes;
  ASSERT_GT(chunks.size(), 1000u);
  EXPECT_EQ(chunks.substr(chunks.size() - 7), "\r\n0\r\n\r\n");

  // The same request again, its chunks announced by length so that Wine sends them; the server
  // reads the chunked framing, which wins over a length beside it.
  HttpTransportWin replay;
  replay.SetUrl(accepting_.https_origin() + test::RecordText(announced, "path") + "?" +
                test::RecordText(announced, "query"));
  for (const char* name : {"Content-Type", "Content-Encoding", "Transfer-Encoding"}) {
    replay.SetHeader(name, headers.count(name) ? headers.at(name) : "");
  }
  replay.SetHeader("Content-Length", std::to_string(chunks.size()));
  replay.SetBodyStream(std::make_unique<StringHttpBodyStream>(chunks));
  replay.SetTimeout(60);
  std::string answer;
  ASSERT_TRUE(replay.ExecuteSynchronously(&answer));
  EXPECT_EQ(answer, FormatCrashGuid(reporter.impl()->report_id()) + "\n");

  ExpectAccepted(accepting_, reporter, "chunked");
}

}  // namespace
}  // namespace upload_file_minicrashpad
