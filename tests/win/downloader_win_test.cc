// The downloader against the local distribution server CTest starts (its directory and archive
// named by KORVEL_FAULT_SERVER_DIR and KORVEL_FAULT_SERVER_ARCHIVE): bodies of a known size from its
// "/_pattern/N" paths, and a fault on each path prefix (see tests/CMakeLists.txt):
//   /f404/, /f500/     answer 404 and 500
//   /fcut/             announces the whole body, sends 5000 bytes and closes
//   /fcut0/            announces the whole body and closes before its first byte
//   /freset/           announces the whole body, sends 5000 bytes and resets the connection
//   /fchunked/         sends the body in the chunked transfer coding, without a length
//   /fhang/            reads the request and never answers
//   /fstall/           sends the headers and then nothing
//   /flie/             announces 1000 bytes more than it sends and closes
//   /fredirect/        three redirects (302, 301, 302) before the resource
//   /nolength/         no Content-Length: the body ends with the connection
//   /content/          its seed ("body", signed "abc", no country) with a 3000-letter X-Long header
#include "installer/util/downloader_win.h"

#include <windows.h>

#include <delayimp.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/scoped_handle_win.h"
#include "base/temp_path.h"
#include "fixture_server_win.h"
#include "gtest_support/log_capture.h"
#include "installer/util/byte_sink.h"
#include "installer/util/file_byte_sink_win.h"
#include "test_support_win.h"

namespace installer {
namespace {

std::string Pattern(size_t size) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i % 251);
  return bytes;
}

const test::FixtureServer& Server() {
  static const test::FixtureServer server(L"KORVEL_FAULT_SERVER_DIR");
  return server;
}

std::string Url(const std::string& path) { return Server().Url(path); }
std::wstring WideUrl(const std::string& path) { return Server().WideUrl(path); }

// Every test here needs the server: without it they fail rather than pass unseen.
class DownloaderTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Server().running()) << "needs the distribution server CTest starts (KORVEL_FAULT_SERVER_DIR)";
  }
};

constexpr char kSeedPath[] = "/content/get/experiments/browser.proto";

// Files the downloader leaves in the temporary directory.
size_t TemporaryDownloadFiles() {
  WIN32_FIND_DATAW found;
  HANDLE search = ::FindFirstFileW((base::GetTempDirectory() + L"kdl*.tmp").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return 0;
  size_t count = 0;
  do {
    ++count;
  } while (::FindNextFileW(search, &found));
  ::FindClose(search);
  return count;
}

class Recorder : public DownloadProgressListener {
 public:
  void SetProgress(float fraction) override { progress.push_back(fraction); }
  void OnSlowDownload() override { ++slow; }
  void SetTimeLeft(int32_t seconds, TimeLeftKind kind) override { time_left.push_back({seconds, kind}); }
  std::vector<float> progress;
  int slow = 0;
  std::vector<std::pair<int32_t, int>> time_left;
};

TEST_F(DownloaderTest, DownloadsToStringAndToFileReplacingTheTarget) {
  Downloader downloader;
  std::string body;
  ASSERT_TRUE(downloader.DownloadToString(Url("/_pattern/100000"), nullptr, &body)) << downloader.error();
  EXPECT_EQ(body, Pattern(100000));
  EXPECT_EQ(downloader.content_length(), 100000u);
  EXPECT_EQ(downloader.final_url(), L"");
  EXPECT_EQ(downloader.error(), "");

  test::ScopedTempDir dir;
  const std::wstring target = dir.path() + L"target.bin";
  test::WriteFileBytes(target, "old contents");
  const size_t leftovers = TemporaryDownloadFiles();
  ASSERT_TRUE(downloader.DownloadToFile(Url("/_pattern/70000"), target, nullptr)) << downloader.error();
  EXPECT_EQ(test::ReadFileBytes(target), Pattern(70000));
  EXPECT_EQ(TemporaryDownloadFiles(), leftovers);
}

TEST_F(DownloaderTest, ResponseHeadersAfterTheBody) {
  Downloader downloader;
  StringByteSink sink;
  ASSERT_TRUE(downloader.OpenDownload(WideUrl(kSeedPath).c_str(), &sink));
  while (downloader.ReadChunk() != 0) {
  }
  EXPECT_TRUE(downloader.FinalizeDownload(nullptr));
  EXPECT_EQ(sink.bytes(), "body");
  EXPECT_EQ(downloader.GetResponseHeader("X-Seed-Signature"), "abc");
  EXPECT_EQ(downloader.GetResponseHeader("X-Long"), std::string(3000, 'v'));
  EXPECT_EQ(downloader.GetResponseHeader("X-Country"), "");
}

TEST_F(DownloaderTest, FailedResponsesNeverReachTheSinkOrTheTarget) {
  struct Case {
    const char* path;
    int status;
    const char* error_prefix;
  };
  const Case cases[] = {
      {"/f404/_pattern/100", 404, "final_query_info-404-"},
      {"/f500/_pattern/100", 500, "final_query_info-500-"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    Downloader downloader;
    StringByteSink sink;
    test::ScopedLogCapture log;
    ASSERT_TRUE(downloader.OpenDownload(WideUrl(c.path).c_str(), &sink));
    EXPECT_EQ(downloader.ReadChunk(), 0u);
    int status = 0;
    EXPECT_FALSE(downloader.FinalizeDownload(&status));
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(downloader.error().rfind(c.error_prefix, 0), 0u) << downloader.error();
    EXPECT_EQ(sink.count(), 0u);
    EXPECT_EQ(sink.bytes(), "");
    const std::vector<std::string> messages = log.messages();
    EXPECT_EQ(messages.back(), "Unsuccessful download: " + Url(c.path));

    test::ScopedTempDir dir;
    const std::wstring target = dir.path() + L"target.bin";
    const size_t leftovers = TemporaryDownloadFiles();
    EXPECT_FALSE(downloader.DownloadToFile(Url(c.path), target, nullptr));
    EXPECT_FALSE(test::FileExists(target));
    EXPECT_EQ(TemporaryDownloadFiles(), leftovers);
  }
}

TEST_F(DownloaderTest, UnreachableAndUnknownHosts) {
  struct Case {
    std::string url;
    const char* error_prefix;
  };
  // Port 1 on the loopback has nobody listening; ".invalid" never resolves.
  const Case cases[] = {
      {"http://127.0.0.1:1/file", "internet_open_url-"},
      {"http://korvel-no-such-host.invalid/file", "internet_open_url-"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    std::string error = "unset";
    std::wstring final_url = L"unset";
    DownloadExceptionInfo exception;
    StringByteSink sink;
    const std::wstring url(c.url.begin(), c.url.end());
    EXPECT_FALSE(DownloadWithProgress(url.c_str(), &sink, &error, &final_url, nullptr, nullptr, nullptr, &exception));
    EXPECT_EQ(error.rfind(c.error_prefix, 0), 0u) << error;
    EXPECT_GT(error.size(), strlen(c.error_prefix));
    EXPECT_EQ(final_url, L"");
    EXPECT_EQ(exception.code, 0u);
  }
}

TEST_F(DownloaderTest, RedirectChainFillsTheFinalUrl) {
  StringByteSink sink;
  std::wstring final_url;
  std::string error;
  uint32_t length = 0;
  EXPECT_TRUE(DownloadWithProgress(WideUrl("/fredirect/_pattern/100").c_str(), &sink, &error, &final_url, &length,
                                   nullptr, nullptr, nullptr))
      << error;
  EXPECT_EQ(final_url, WideUrl("/_hop/3-3/fredirect/_pattern/100"));
  EXPECT_EQ(sink.bytes(), Pattern(100));
  EXPECT_EQ(length, 100u);
}

TEST_F(DownloaderTest, ProgressReportsWithAndWithoutALength) {
  {
    Recorder recorder;
    StringByteSink sink;
    EXPECT_TRUE(DownloadWithProgress(WideUrl("/_pattern/200000").c_str(), &sink, nullptr, nullptr, nullptr, nullptr,
                                     &recorder, nullptr));
    ASSERT_GE(recorder.progress.size(), 3u);
    EXPECT_EQ(recorder.progress.front(), 0.0f);
    EXPECT_GT(recorder.progress[1], 0.0f);
    EXPECT_LT(recorder.progress[1], 1.0f);
    EXPECT_EQ(recorder.progress.back(), 1.0f);
    EXPECT_EQ(recorder.time_left, (std::vector<std::pair<int32_t, int>>{{-1, 0}, {0, 2}}));
    EXPECT_EQ(recorder.slow, 0);
  }
  {
    Recorder recorder;
    StringByteSink sink;
    EXPECT_TRUE(DownloadWithProgress(WideUrl("/nolength/_pattern/100000").c_str(), &sink, nullptr, nullptr, nullptr,
                                     nullptr, &recorder, nullptr));
    EXPECT_EQ(sink.bytes(), Pattern(100000));
    EXPECT_EQ(recorder.progress, (std::vector<float>{0.0f, 1.0f}));
    EXPECT_EQ(recorder.time_left, (std::vector<std::pair<int32_t, int>>{{-1, 0}, {0, 2}}));
  }
}

TEST_F(DownloaderTest, StopAndCancelEvents) {
  base::ScopedHandle event(::CreateEventW(nullptr, TRUE, TRUE, nullptr));
  StringByteSink sink;
  std::string error = "unset";
  uint32_t length = 7;
  EXPECT_FALSE(DownloadWithProgress(WideUrl("/_pattern/100000").c_str(), &sink, &error, nullptr, &length, event.Get(),
                                    nullptr, nullptr));
  EXPECT_EQ(error, "");
  EXPECT_EQ(length, 100000u);  // announced at the open, before the stop was seen

  Downloader downloader;
  std::string body = "untouched";
  EXPECT_FALSE(downloader.DownloadToString(Url("/_pattern/100000"), event.Get(), &body));
  EXPECT_EQ(body, "untouched");
}

// What a server that breaks its promise gets: the body it sent must not pass for the whole.
TEST_F(DownloaderTest, ShortBodies) {
  for (const char* path : {"/fcut/_pattern/100000", "/fcut0/_pattern/100000", "/flie/_pattern/10"}) {
    SCOPED_TRACE(path);
    Downloader downloader;
    std::string body;
    EXPECT_FALSE(downloader.DownloadToString(Url(path), nullptr, &body));
    EXPECT_EQ(downloader.error(), "internet_read-12031");
    EXPECT_EQ(body, "");
  }
}

// A server that stalls, before its answer or after its headers, ends the download within the limit.
TEST_F(DownloaderTest, StalledServersEndWithinTheLimit) {
  for (const char* path : {"/fhang/_pattern/1000", "/fstall/_pattern/1000"}) {
    SCOPED_TRACE(path);
    Downloader downloader;
    downloader.set_stall_timeout(1500);
    std::string body = "untouched";
    const DWORD start = ::GetTickCount();
    EXPECT_FALSE(downloader.DownloadToString(Url(path), nullptr, &body));
    const DWORD took = ::GetTickCount() - start;
    EXPECT_LT(took, 15000u) << "the limit is 1.5 s";
    EXPECT_EQ(downloader.error().rfind("internet_", 0), 0u) << downloader.error();
    EXPECT_EQ(body, "untouched");
  }
}

TEST_F(DownloaderTest, ASinkThatRefusesABlockEndsTheDownload) {
  test::ScopedTempDir dir;
  const std::wstring path = dir.path() + L"read-only";
  test::WriteFileBytes(path, "");
  base::ScopedHandle file(::CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(file.IsValid());
  FileByteSink sink(file.Get());
  std::string error;
  EXPECT_FALSE(DownloadWithProgress(WideUrl("/_pattern/100").c_str(), &sink, &error, nullptr, nullptr, nullptr, nullptr,
                                    nullptr));
  EXPECT_EQ(error, "write_file-5");
  EXPECT_EQ(sink.count(), 0u);
}

// Writes half of what it is given, as WriteFile does on a volume that fills up, and says it succeeded.
BOOL WINAPI WriteHalf(HANDLE file, LPCVOID data, DWORD size, LPDWORD written, LPOVERLAPPED overlapped) {
  return ::WriteFile(file, data, size / 2, written, overlapped);
}

// A block written in part leaves neither the count nor the file past the last whole block, so a
// download resumed from the kept file continues where the file ends.
TEST(FileByteSinkTest, ABlockWrittenInPartIsCutOffAgain) {
  test::ScopedTempDir dir;
  const std::wstring path = dir.path() + L"partial";
  {
    base::ScopedHandle file(
        ::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    ASSERT_TRUE(file.IsValid());
    FileByteSink sink(file.Get());
    ASSERT_TRUE(sink.Write("abcd", 4));
    sink.set_write_function_for_testing(&WriteHalf);
    EXPECT_FALSE(sink.Write("efghij", 6));
    EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_DISK_FULL));
    EXPECT_EQ(sink.count(), 4u);
    sink.set_write_function_for_testing(&::WriteFile);
    ASSERT_TRUE(sink.Write("XY", 2));
    EXPECT_EQ(sink.count(), 6u);
  }
  EXPECT_EQ(test::ReadFileBytes(path), "abcdXY");
}

// Positions with InternetSetFilePointer's form; remembers what it was asked.
struct FakePositioner {
  static DWORD WINAPI Land(HINTERNET, LONG distance, PVOID high, DWORD method, DWORD_PTR) {
    asked = distance;
    asked_high = high;
    asked_method = method;
    return static_cast<DWORD>(distance);
  }
  // Positions as the system does on a server that cannot: reads the bytes before the position.
  static DWORD WINAPI Skip(HINTERNET request, LONG distance, PVOID, DWORD, DWORD_PTR) {
    std::string skipped(static_cast<size_t>(distance), '\0');
    DWORD read = 0, total = 0;
    while (total < skipped.size() && ::InternetReadFile(request, &skipped[total], skipped.size() - total, &read) &&
           read)
      total += read;
    return total;
  }
  static DWORD WINAPI Miss(HINTERNET, LONG distance, PVOID, DWORD, DWORD_PTR) {
    asked = distance;
    ::SetLastError(ERROR_NEGATIVE_SEEK);
    return static_cast<DWORD>(distance - 1);
  }
  static LONG asked;
  static PVOID asked_high;
  static DWORD asked_method;
};
LONG FakePositioner::asked = 0;
PVOID FakePositioner::asked_high = nullptr;
DWORD FakePositioner::asked_method = 0;

TEST_F(DownloaderTest, ResumesOnlyWhereTheSinkLeftOff) {
  {
    SCOPED_TRACE("landed");
    Downloader downloader;
    downloader.set_file_pointer_function_for_testing(&FakePositioner::Land);
    StringByteSink sink;
    sink.Write("12345", 5);
    FakePositioner::asked_high = &sink;
    ASSERT_TRUE(downloader.OpenDownload(WideUrl("/_pattern/10").c_str(), &sink));
    EXPECT_EQ(FakePositioner::asked, 5);
    EXPECT_EQ(FakePositioner::asked_high, nullptr);
    EXPECT_EQ(FakePositioner::asked_method, static_cast<DWORD>(FILE_BEGIN));
    EXPECT_EQ(downloader.error(), "");
    EXPECT_EQ(sink.bytes(), "12345");
  }
  {
    // The announced length is the whole body's: the kept start counts towards it.
    SCOPED_TRACE("landed, then read to the end");
    std::string whole;
    ASSERT_TRUE(Downloader().DownloadToString(Url("/_pattern/100000"), nullptr, &whole));
    Downloader downloader;
    downloader.set_file_pointer_function_for_testing(&FakePositioner::Skip);
    StringByteSink sink;
    sink.Write(whole.data(), 40000);
    ASSERT_TRUE(downloader.OpenDownload(WideUrl("/_pattern/100000").c_str(), &sink));
    while (downloader.ReadChunk() != 0) {
    }
    EXPECT_TRUE(downloader.FinalizeDownload(nullptr)) << downloader.error();
    EXPECT_TRUE(sink.bytes() == whole) << sink.count() << " bytes";
  }
  {
    SCOPED_TRACE("missed");
    Downloader downloader;
    downloader.set_file_pointer_function_for_testing(&FakePositioner::Miss);
    StringByteSink sink;
    sink.Write("1234567", 7);
    ASSERT_TRUE(downloader.OpenDownload(WideUrl("/_pattern/10").c_str(), &sink));
    EXPECT_EQ(FakePositioner::asked, 7);
    EXPECT_EQ(downloader.error(), "internet_set_file_pointer-131");
    EXPECT_EQ(sink.count(), 0u);
    EXPECT_EQ(downloader.ReadChunk(), 0u);
    EXPECT_FALSE(downloader.FinalizeDownload(nullptr));
  }
  {
    SCOPED_TRACE("the system's positioning, through the progress driver");
    test::ScopedTempDir dir;
    base::ScopedHandle file(::CreateFileW((dir.path() + L"partial").c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                          CREATE_ALWAYS, 0, nullptr));
    FileByteSink sink(file.Get());
    ASSERT_TRUE(sink.Write("abc", 3));
    Recorder recorder;
    std::string error;
    const bool done = DownloadWithProgress(WideUrl("/_pattern/100").c_str(), &sink, &error, nullptr, nullptr, nullptr,
                                           &recorder, nullptr);
    EXPECT_EQ(sink.count(), 0u);
    EXPECT_EQ(::GetFileSize(file.Get(), nullptr), 0u);
    if (error == "internet_set_file_pointer-12016") {
      // Wine: the positioning is not implemented, so the attempt ends empty for the next to start over;
      // the emptied sink is reported as a fresh start, and no end is reported.
      EXPECT_FALSE(done);
      EXPECT_EQ(recorder.progress, std::vector<float>{0.0f});
      EXPECT_EQ(recorder.time_left, (std::vector<std::pair<int32_t, int>>{{-1, 0}}));
    } else {
      ADD_FAILURE() << "positioning gave " << error;
    }
  }
}

// Fails the way a broken network provider does inside the system's open: its library cannot be
// delay-loaded.
HINTERNET WINAPI OpenUrlWithMissingProvider(HINTERNET, LPCWSTR, LPCWSTR, DWORD, DWORD, DWORD_PTR) {
  DelayLoadInfo info = {};
  info.cb = sizeof(info);
  info.szDll = "cplib.dll";
  info.dlp.fImportByName = TRUE;
  info.dlp.szProcName = "CryptoProInit";
  const ULONG_PTR arguments[1] = {reinterpret_cast<ULONG_PTR>(&info)};
  ::RaiseException(0xC06D007E, 0, 1, arguments);
  return nullptr;
}

HINTERNET WINAPI OpenUrlWithAccessViolation(HINTERNET, LPCWSTR, LPCWSTR, DWORD, DWORD, DWORD_PTR) {
  volatile int* volatile nowhere = nullptr;
  return reinterpret_cast<HINTERNET>(static_cast<uintptr_t>(*nowhere));
}

TEST_F(DownloaderTest, AFaultWhileOpeningIsStoppedAndReported) {
  Downloader downloader;
  StringByteSink sink;
  const std::wstring url = WideUrl("/_pattern/10");
  for (int attempt = 0; attempt < 2; ++attempt) {
    test::ScopedLogCapture log;
    downloader.set_open_url_function_for_testing(&OpenUrlWithMissingProvider);
    EXPECT_FALSE(downloader.OpenDownload(url.c_str(), &sink));
    EXPECT_EQ(downloader.exception().code, 0xC06D007Eu);
    EXPECT_EQ(downloader.exception().dll_name, "cplib.dll");
    EXPECT_EQ(downloader.exception().proc_name, "CryptoProInit");
    EXPECT_EQ(downloader.error(), "");
    ASSERT_FALSE(log.lines().empty());
    EXPECT_EQ(log.lines().back().severity, base::LOG_WARNING);
    EXPECT_EQ(log.lines().back().message.rfind(
                  "An attempt to open url " + Url("/_pattern/10") + " generated an exception 3228369022", 0),
              0u)
        << log.lines().back().message;

    downloader.set_open_url_function_for_testing(&OpenUrlWithAccessViolation);
    EXPECT_FALSE(downloader.OpenDownload(url.c_str(), &sink));
    EXPECT_EQ(downloader.exception().code, static_cast<uint32_t>(EXCEPTION_ACCESS_VIOLATION));
    EXPECT_EQ(downloader.exception().dll_name, "");
  }
  // A fresh open starts clean and works.
  downloader.set_open_url_function_for_testing(&::InternetOpenUrlW);
  std::string body;
  EXPECT_TRUE(downloader.DownloadToString(Url("/_pattern/10"), nullptr, &body)) << downloader.error();
  EXPECT_EQ(downloader.exception().code, 0u);
  EXPECT_EQ(body, Pattern(10));
}

// The real distribution server with a fault on each path prefix: whatever goes wrong, the caller
// gets the stage-coded error, and only a whole, successful body counts.
TEST_F(DownloaderTest, DistributionServerFaults) {
  const std::string archive = test::ReadFileBytes(test::EnvironmentVariable(L"KORVEL_FAULT_SERVER_ARCHIVE"));
  KORVEL_NEEDS_SERVERS(archive.size() >= 5000);
  const std::string origin = Server().origin();
  struct Case {
    const char* prefix;
    bool succeeds;
    const char* error;  // the whole error, or its prefix when it ends in '-' or '_'
  };
  const Case cases[] = {
      {"/f404/", false, "final_query_info-404-"},
      {"/f500/", false, "final_query_info-500-"},
      {"/fcut/", false, "internet_read-12031"},
      {"/freset/", false, "internet_"},  // the reset may meet the open or a read
      {"/fchunked/", true, ""},
      {"/flie/", false, "internet_read-12031"},
      {"/fredirect/", true, ""},
      {"/plain/", true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.prefix);
    const std::string url = origin + c.prefix + "browser-setup.arc";
    StringByteSink sink;
    std::string error = "unset";
    std::wstring final_url = L"unset";
    uint32_t length = 0;
    const std::wstring wide_url(url.begin(), url.end());
    EXPECT_EQ(DownloadWithProgress(wide_url.c_str(), &sink, &error, &final_url, &length, nullptr, nullptr, nullptr),
              c.succeeds);
    const std::string expected_error = c.error;
    if (!expected_error.empty() && (expected_error.back() == '-' || expected_error.back() == '_'))
      EXPECT_EQ(error.rfind(expected_error, 0), 0u) << error;
    else
      EXPECT_EQ(error, expected_error);
    if (c.succeeds) {
      EXPECT_EQ(sink.bytes(), archive);
      // A chunked body announces no length.
      EXPECT_EQ(length, std::string(c.prefix) == "/fchunked/" ? 0u : archive.size());
    } else if (std::string(c.prefix) == "/freset/") {
      // A reset may discard what arrived but was not read yet: some start of the body, or nothing.
      EXPECT_LE(sink.count(), 5000u);
      EXPECT_TRUE(sink.bytes() == archive.substr(0, sink.count()));
    } else if (std::string(c.prefix) == "/fcut/") {
      // The downloader hands on what arrived; the caller decides what a partial body is worth.
      EXPECT_EQ(sink.bytes(), archive.substr(0, 5000));
    } else if (std::string(c.prefix) == "/flie/") {
      EXPECT_EQ(sink.bytes(), archive);  // all that was sent, which is less than announced
    } else {
      EXPECT_EQ(sink.count(), 0u);
    }
    // Only a redirect names a final URL: the last hop of the chain, which serves the resource.
    if (std::string(c.prefix) == "/fredirect/")
      EXPECT_EQ(final_url.rfind(Server().WideUrl("/_hop/3-3/fredirect/"), 0), 0u);
    else
      EXPECT_EQ(final_url, L"");

    Downloader downloader;
    std::string body = "untouched";
    EXPECT_EQ(downloader.DownloadToString(url, nullptr, &body), c.succeeds);
    EXPECT_EQ(body, c.succeeds ? archive : "untouched");
  }
}

}  // namespace
}  // namespace installer
