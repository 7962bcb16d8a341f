// The crash reporter and its WinHTTP transport, against local distribution servers that receive
// crash reports (one answering 200, one 500, one 302).
#include <windows.h>
// After <windows.h>, which it needs.
#include <tlhelp32.h>
// The JSON reader's GetObject, not the GDI macro.
#undef GetObject

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "base/json_reader.h"
#include "base/json_value.h"
#include "base/utf_string.h"
#include "crash/crashpad_info_stream.h"
#include "crash/http_body.h"
#include "crash/http_transport_win.h"
#include "crash/module_version_win.h"
#include "crash/scoped_crash_reporter_win.h"
#include "gtest_support/log_capture.h"
#include "test_support_win.h"
#include "zovuzerivo/user_id.h"

namespace upload_file_minicrashpad {
namespace {

constexpr char kVersion[] = "25.2.5.956";

// A crash server CTest started: its origin and its record. Empty when the variable is not set.
struct CrashServer {
  explicit CrashServer(const wchar_t* name) {
    const wchar_t* base = _wgetenv(L"KORVEL_CRASH_SERVER_DIR");
    if (!base || !*base) return;
    dir = std::wstring(base) + L"\\" + name;
    const std::string port = test::ReadFileBytes(dir + L"\\port");
    if (port.empty()) {
      ADD_FAILURE() << "the crash server " << base::WideToUtf8(name) << " did not start";
      return;
    }
    origin = "http://127.0.0.1:" + port;
  }
  // The crash uploads recorded so far, newest last.
  std::vector<base::JsonValue> Uploads() const {
    std::vector<base::JsonValue> uploads;
    for (const std::string& line : test::SplitLines(test::ReadFileBytes(dir + L"\\record.jsonl"))) {
      base::JsonValue record;
      if (base::ParseJson(line, &record, nullptr) && record.FindPath("crash")) uploads.push_back(std::move(record));
    }
    return uploads;
  }
  std::wstring dir;
  std::string origin;
};

std::map<std::string, std::string> StringMap(const base::JsonValue* object) {
  std::map<std::string, std::string> result;
  if (!object) return result;
  for (const auto& [key, value] : object->GetObject()) result[key] = value.GetString();
  return result;
}

// The annotations of a dump file's user stream, read through the absolute positions the fix-up wrote.
bool ReadDumpAnnotations(const std::string& dump, std::map<std::string, std::string>* annotations) {
  auto u32 = [&dump](size_t at, uint32_t* value) {
    if (at > dump.size() || dump.size() - at < 4) return false;
    std::memcpy(value, dump.data() + at, 4);
    return true;
  };
  uint32_t streams = 0, directory = 0;
  if (dump.compare(0, 4, "MDMP") != 0 || !u32(8, &streams) || !u32(12, &directory)) return false;
  for (uint32_t i = 0; i < streams; ++i) {
    uint32_t type = 0, position = 0;
    if (!u32(directory + 12 * i, &type) || !u32(directory + 12 * i + 8, &position)) return false;
    if (type != kCrashpadInfoStreamType) continue;
    uint32_t dictionary = 0, count = 0;
    if (!u32(position + 40, &dictionary) || !u32(dictionary, &count)) return false;
    for (uint32_t entry = 0; entry < count; ++entry) {
      uint32_t key_at = 0, value_at = 0, key_length = 0, value_length = 0;
      if (!u32(dictionary + 4 + 8 * entry, &key_at) || !u32(dictionary + 8 + 8 * entry, &value_at) ||
          !u32(key_at, &key_length) || !u32(value_at, &value_length) || dump.size() < key_at + 4ull + key_length ||
          dump.size() < value_at + 4ull + value_length) {
        return false;
      }
      (*annotations)[dump.substr(key_at + 4, key_length)] = dump.substr(value_at + 4, value_length);
    }
    return true;
  }
  return false;
}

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

TEST(ModuleVersion, ReadsTheRootBlockOrWarns) {
  wchar_t system[MAX_PATH];
  ASSERT_NE(::GetSystemDirectoryW(system, MAX_PATH), 0u);
  VS_FIXEDFILEINFO info = {};
  ASSERT_TRUE(GetModuleVersionAndType(std::wstring(system) + L"\\winhttp.dll", &info));
  EXPECT_EQ(info.dwSignature, 0xFEEF04BDu);
  EXPECT_TRUE(std::regex_match(FormatFileVersion(info), std::regex(R"(\d+\.\d+\.\d+\.\d+)")));

  test::ScopedLogCapture log;
  const std::wstring missing = std::wstring(system) + L"\\no_such_module.dll";
  EXPECT_FALSE(GetModuleVersionAndType(missing, &info));
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_EQ(log.lines()[0].severity, base::LOG_WARNING);
  EXPECT_EQ(log.lines()[0].message, "GetFileVersionInfo: " + base::WideToUtf8(missing));
}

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
  if (server.origin.empty()) GTEST_SKIP() << "needs the servers CTest starts";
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
    transport.SetUrl(server.origin + "/submit");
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
  if (failing.origin.empty()) GTEST_SKIP() << "needs the servers CTest starts";
  struct Case {
    std::string url;
    bool failing_body;
    std::string line;  // the start of the error line
    bool chunked = false;
  } cases[] = {
      {failing.origin + "/submit", false, "HTTP status 500"},
      {redirecting.origin + "/submit", false, "HTTP status 302"},
      // Nothing listens on port 1.
      {"http://127.0.0.1:1/submit", false, "WinHttpSendRequest: "},
      {"no address at all", false, "WinHttpCrackUrl: "},
      {failing.origin + "/submit", true, "Reading the request body failed"},
      {failing.origin + "/submit", true, "Reading the request body failed", /*chunked=*/true},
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

// The reporter with the user id file in a directory of the test and its dump in another.
class CrashReporterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app_data_override_ = std::make_unique<zovuzerivo::ScopedAppDataOverrideForTesting>(TrimmedPath(app_data_));
    ::CreateDirectoryW((app_data_.path() + L"Korvel").c_str(), nullptr);
    SetUserId("{0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0}");
    ::GetEnvironmentVariableW(L"TMP", saved_tmp_, MAX_PATH);
    ::SetEnvironmentVariableW(L"TMP", TrimmedPath(temp_).c_str());
  }
  void TearDown() override { ::SetEnvironmentVariableW(L"TMP", *saved_tmp_ ? saved_tmp_ : nullptr); }

  static std::wstring TrimmedPath(const test::ScopedTempDir& dir) {
    std::wstring path = dir.path();
    path.pop_back();
    return path;
  }
  void SetUserId(const std::string& id) { test::WriteFileBytes(app_data_.path() + L"Korvel\\ui", id); }

  // An access violation as the system would report it, with this thread's context.
  struct FakeCrash {
    FakeCrash() {
      ::RtlCaptureContext(&context);
      record.ExceptionCode = EXCEPTION_ACCESS_VIOLATION;
      record.ExceptionAddress = reinterpret_cast<void*>(&::RtlCaptureContext);
      pointers.ExceptionRecord = &record;
      pointers.ContextRecord = &context;
    }
    CONTEXT context = {};
    EXCEPTION_RECORD record = {};
    EXCEPTION_POINTERS pointers = {};
  };

  test::ScopedTempDir app_data_;
  test::ScopedTempDir temp_;
  std::unique_ptr<zovuzerivo::ScopedAppDataOverrideForTesting> app_data_override_;
  wchar_t saved_tmp_[MAX_PATH] = L"";
};

TEST_F(CrashReporterTest, ConstructionSetsTheFixedAnnotationsAndTheDumpPath) {
  struct Case {
    std::string stored_id;
    std::string uid;
  } cases[] = {
      {"{0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0}", "0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0"},
      {"0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0", "0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0"},
      {"not a guid", "00000000-0000-0000-0000-000000000000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored_id);
    SetUserId(c.stored_id);
    test::ScopedLogCapture log;
    ScopedCrashReporter reporter("http://127.0.0.1:1", kVersion);
    const ScopedCrashReporter::Impl& impl = *reporter.impl();
    EXPECT_EQ(log.Logged("uid not found, use empty"), c.stored_id == "not a guid");
    const Annotations& annotations = impl.annotations();
    const std::string report_id = FormatCrashGuid(impl.report_id());
    EXPECT_TRUE(
        std::regex_match(report_id, std::regex("[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}")));
    EXPECT_EQ(annotations, (Annotations{{"uid", c.uid},
                                        {"report_id", report_id},
                                        {"ver", kVersion},
                                        {"plat", "Win32"},
                                        {"prod", "Korvel"},
                                        {"gzip_enabled", "true"}}));
    // The system's temporary directory ends with a separator; one more is added all the same.
    EXPECT_EQ(impl.dump_path(), temp_.path() + L"\\" + base::Utf8ToWide(report_id) + L".dmp");
    EXPECT_TRUE(impl.filter_installed());
  }
}

TEST_F(CrashReporterTest, AnnotationsIgnoreEmptyTextsAndKeepTheLastValue) {
  ScopedCrashReporter reporter("http://127.0.0.1:1", kVersion);
  reporter.SetAnnotation("brand_id", "first");
  reporter.SetAnnotation("brand_id", "second");
  reporter.SetAnnotation("empty_value", "");
  reporter.SetAnnotation("", "empty key");
  const Annotations& annotations = reporter.impl()->annotations();
  EXPECT_EQ(annotations.at("brand_id"), "second");
  EXPECT_EQ(annotations.count("empty_value"), 0u);
  EXPECT_EQ(annotations.count(""), 0u);
}

// The filter that was there before the reporter, and what it was asked.
struct Previous {
  static inline EXCEPTION_POINTERS* seen = nullptr;
  static LONG WINAPI Filter(EXCEPTION_POINTERS* pointers) {
    seen = pointers;
    return EXCEPTION_EXECUTE_HANDLER;
  }
};

// The reporter is the process's filter while it lives; the previous one comes back afterwards and
// is asked about every exception the reporter saw.
TEST_F(CrashReporterTest, FilterIsInstalledChainedAndRemoved) {
  const LPTOP_LEVEL_EXCEPTION_FILTER original = ::SetUnhandledExceptionFilter(&Previous::Filter);
  // Whatever fails below, the tests after this one run under the filter they started with.
  struct RestoreFilter {
    LPTOP_LEVEL_EXCEPTION_FILTER filter;
    ~RestoreFilter() { ::SetUnhandledExceptionFilter(filter); }
  } restore{original};
  {
    ScopedCrashReporter reporter("http://127.0.0.1:1", kVersion);
    const LPTOP_LEVEL_EXCEPTION_FILTER installed = ::SetUnhandledExceptionFilter(nullptr);
    ::SetUnhandledExceptionFilter(installed);
    EXPECT_NE(installed, &Previous::Filter);
    ASSERT_NE(installed, nullptr);
    FakeCrash crash;
    // Through the installed filter itself: the upload fails (nobody listens), the answer is the previous filter's.
    EXPECT_EQ(installed(&crash.pointers), EXCEPTION_EXECUTE_HANDLER);
    EXPECT_EQ(Previous::seen, &crash.pointers);
    EXPECT_TRUE(test::FileExists(reporter.impl()->dump_path()));
    ::DeleteFileW(reporter.impl()->dump_path().c_str());
  }
  EXPECT_EQ(::SetUnhandledExceptionFilter(original), &Previous::Filter);
}

// A crash: the dump with the user stream, the upload with every annotation but the reserved key as a
// form field, the dump deleted once the server took it; a second crash sends nothing more.
TEST_F(CrashReporterTest, CrashIsUploadedOnceAndTheDumpDeleted) {
  const CrashServer server(L"accepting");
  if (server.origin.empty()) GTEST_SKIP() << "needs the servers CTest starts";
  const size_t uploads_before = server.Uploads().size();
  ScopedCrashReporter reporter(server.origin, kVersion);
  reporter.SetAnnotation("ptype", "installer");
  reporter.SetAnnotation("brand_id", "acme");
  reporter.SetAnnotation("upload_file_minidump", "reserved");
  const std::wstring dump_path = reporter.impl()->dump_path();
  test::ScopedLogCapture log;
  FakeCrash crash;
  reporter.impl()->HandleException(&crash.pointers);
  reporter.impl()->HandleException(&crash.pointers);

  EXPECT_FALSE(test::FileExists(dump_path));
  EXPECT_TRUE(log.Logged("reserved key upload_file_minidump, discarding value reserved"));
  const std::vector<base::JsonValue> uploads = server.Uploads();
  ASSERT_EQ(uploads.size(), uploads_before + 1);
  const base::JsonValue& upload = uploads.back();
  const base::JsonValue* crash_record = upload.FindPath("crash");
  ASSERT_NE(crash_record, nullptr);
  const base::JsonValue* error = crash_record->FindPath("error");
  EXPECT_TRUE(crash_record->FindPath("valid") && crash_record->FindPath("valid")->GetBool())
      << (error ? error->GetString() : std::string());
  const std::map<std::string, std::string> fields = StringMap(crash_record->FindPath("fields"));
  const std::pair<const char*, std::string> literal_fields[] = {{"ptype", "installer"},
                                                                {"brand_id", "acme"},
                                                                {"prod", "Korvel"},
                                                                {"plat", "Win32"},
                                                                {"ver", std::string(kVersion)},
                                                                {"gzip_enabled", "true"},
                                                                {"uid", "0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0"}};
  for (const auto& [key, value] : literal_fields) {
    EXPECT_EQ(fields.count(key) ? fields.at(key) : "(absent)", value) << key;
  }
  EXPECT_EQ(fields.count("upload_file_minidump"), 0u);
  std::map<std::string, std::string> expected_fields = reporter.impl()->annotations();
  expected_fields.erase("upload_file_minidump");
  EXPECT_EQ(fields, expected_fields);
  EXPECT_EQ(StringMap(crash_record->FindPath("annotations")), reporter.impl()->annotations());
  EXPECT_EQ(StringMap(crash_record->FindPath("query")),
            (std::map<std::string, std::string>{{"product", "Korvel"}, {"version", kVersion}}));
}

// A dump that cannot be written is not uploaded: here a file of that name is already there (as a
// failed upload of this process would leave it), so the new dump cannot be created, and the old file
// must neither be sent nor changed.
TEST_F(CrashReporterTest, DumpThatCannotBeWrittenIsNotUploaded) {
  const CrashServer server(L"accepting");
  if (server.origin.empty()) GTEST_SKIP() << "needs the servers CTest starts";
  const size_t uploads_before = server.Uploads().size();
  ScopedCrashReporter reporter(server.origin, kVersion);
  test::WriteFileBytes(reporter.impl()->dump_path(), "stale bytes");
  FakeCrash crash;
  reporter.impl()->HandleException(&crash.pointers);
  EXPECT_EQ(test::ReadFileBytes(reporter.impl()->dump_path()), "stale bytes");
  EXPECT_EQ(server.Uploads().size(), uploads_before);
  ::DeleteFileW(reporter.impl()->dump_path().c_str());
}

// Two threads crash at once: the one that comes second waits for the other's report before the
// process may end, and only one report is sent.
TEST_F(CrashReporterTest, SecondCrashingThreadWaitsForTheReport) {
  const CrashServer server(L"accepting");
  if (server.origin.empty()) GTEST_SKIP() << "needs the servers CTest starts";
  const size_t uploads_before = server.Uploads().size();
  ScopedCrashReporter reporter(server.origin, kVersion);
  base::ScopedHandle start(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
  struct Crashing {
    ScopedCrashReporter::Impl* impl;
    const CrashServer* server;
    HANDLE start;
    size_t uploads_seen = 0;
    static DWORD WINAPI Run(void* context) {
      auto* self = static_cast<Crashing*>(context);
      ::WaitForSingleObject(self->start, INFINITE);
      FakeCrash crash;
      self->impl->HandleException(&crash.pointers);
      self->uploads_seen = self->server->Uploads().size();
      return 0;
    }
  } threads[2] = {{reporter.impl(), &server, start.Get()}, {reporter.impl(), &server, start.Get()}};
  base::ScopedHandle first(::CreateThread(nullptr, 0, &Crashing::Run, &threads[0], 0, nullptr));
  base::ScopedHandle second(::CreateThread(nullptr, 0, &Crashing::Run, &threads[1], 0, nullptr));
  ASSERT_TRUE(first.IsValid() && second.IsValid());
  ::SetEvent(start.Get());
  const HANDLE both[] = {first.Get(), second.Get()};
  ASSERT_EQ(::WaitForMultipleObjects(2, both, TRUE, 120000), WAIT_OBJECT_0);
  EXPECT_EQ(threads[0].uploads_seen, uploads_before + 1);
  EXPECT_EQ(threads[1].uploads_seen, uploads_before + 1);
  EXPECT_EQ(server.Uploads().size(), uploads_before + 1);
}

// The names of the modules loaded in this process, in lower case.
std::set<std::wstring> LoadedModules() {
  std::set<std::wstring> names;
  const base::ScopedHandle snapshot(::CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, 0));
  MODULEENTRY32W entry = {};
  entry.dwSize = sizeof(entry);
  for (BOOL more = ::Module32FirstW(snapshot.Get(), &entry); more; more = ::Module32NextW(snapshot.Get(), &entry)) {
    std::wstring name = entry.szModule;
    for (wchar_t& c : name) c = static_cast<wchar_t>(::towlower(c));
    names.insert(name);
  }
  return names;
}

// Run in a process of its own by the test below: in this one, earlier tests have loaded WinHTTP.
// Setting the reporter up loads every DLL its filter uses, and the filter then uploads without loading
// any: a crashed thread may hold the loader's lock, and a missing DLL must not end in a message box there.
TEST_F(CrashReporterTest, DISABLED_FilterLoadsNoDllInAFreshProcess) {
  const CrashServer server(L"accepting");
  ASSERT_FALSE(server.origin.empty());
  ASSERT_EQ(::GetModuleHandleW(L"winhttp.dll"), nullptr) << "loaded before the reporter";
  const size_t uploads_before = server.Uploads().size();
  ScopedCrashReporter reporter(server.origin, kVersion);
  for (const wchar_t* dll : {L"winhttp.dll", L"version.dll", L"dbghelp.dll"}) {
    EXPECT_NE(::GetModuleHandleW(dll), nullptr) << base::WideToUtf8(dll) << " is not loaded after the set-up";
  }
  const std::set<std::wstring> before = LoadedModules();
  ASSERT_FALSE(before.empty());
  FakeCrash crash;
  reporter.impl()->HandleException(&crash.pointers);
  std::string loaded_by_filter;
  for (const std::wstring& name : LoadedModules()) {
    if (!before.count(name)) loaded_by_filter += " " + base::WideToUtf8(name);
  }
  EXPECT_EQ(loaded_by_filter, "");
  EXPECT_EQ(server.Uploads().size(), uploads_before + 1);
  EXPECT_FALSE(test::FileExists(reporter.impl()->dump_path()));
}

TEST_F(CrashReporterTest, FilterLoadsNoDll) {
  const CrashServer server(L"accepting");
  if (server.origin.empty()) GTEST_SKIP() << "needs the servers CTest starts";
  const base::ScopedHandle child(test::StartProcess(
      test::SelfPath(),
      L"--gtest_also_run_disabled_tests --gtest_filter=CrashReporterTest.DISABLED_FilterLoadsNoDllInAFreshProcess"));
  ASSERT_TRUE(child.IsValid());
  const test::ScopedProcessEnd end(child.Get());
  EXPECT_EQ(test::WaitForExitCode(child.Get(), 120000), 0u) << "the child's own output names the failure";
}

// An upload the server refuses leaves the dump, complete with absolute positions, in the temporary
// directory.
TEST_F(CrashReporterTest, RefusedUploadLeavesTheDump) {
  const CrashServer server(L"failing");
  if (server.origin.empty()) GTEST_SKIP() << "needs the servers CTest starts";
  ScopedCrashReporter reporter(server.origin, kVersion);
  reporter.SetAnnotation("ptype", "installer");
  const std::wstring dump_path = reporter.impl()->dump_path();
  test::ScopedLogCapture log;
  FakeCrash crash;
  reporter.impl()->HandleException(&crash.pointers);
  EXPECT_TRUE(log.Logged("HTTP status 500"));
  ASSERT_TRUE(test::FileExists(dump_path));
  std::map<std::string, std::string> annotations;
  EXPECT_TRUE(ReadDumpAnnotations(test::ReadFileBytes(dump_path), &annotations));
  EXPECT_EQ(annotations["ptype"], "installer");
  EXPECT_EQ(annotations, reporter.impl()->annotations());
  ::DeleteFileW(dump_path.c_str());
}

}  // namespace
}  // namespace upload_file_minicrashpad
