// A crash's upload to a local distribution server CTest starts (see
// crash_reporter_test_support_win.h): what the server receives, and that a crash is reported once
// however many threads crash.
#include <windows.h>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "base/json_value.h"
#include "base/scoped_handle_win.h"
#include "crash/scoped_crash_reporter_win.h"
#include "crash_reporter_test_support_win.h"
#include "gtest_support/log_capture.h"

namespace upload_file_minicrashpad {
namespace {

// A crash: the dump with the user stream, the upload with every annotation but the reserved key as a
// form field, the dump deleted once the server took it; a second crash sends nothing more.
TEST_F(CrashReporterTest, CrashIsUploadedOnceAndTheDumpDeleted) {
  const CrashServer server(L"accepting");
  KORVEL_NEEDS_SERVERS(server.running());
  const size_t uploads_before = server.Uploads().size();
  ScopedCrashReporter reporter(server.origin(), kVersion);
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
  const std::map<std::string, std::string> fields = test::RecordTexts(*crash_record, "fields");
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
  EXPECT_EQ(test::RecordTexts(*crash_record, "annotations"), reporter.impl()->annotations());
  EXPECT_EQ(test::RecordTexts(*crash_record, "query"),
            (std::map<std::string, std::string>{{"product", "Korvel"}, {"version", kVersion}}));
}

// Two threads crash at once: the one that comes second waits for the other's report before the
// process may end, and only one report is sent.
TEST_F(CrashReporterTest, SecondCrashingThreadWaitsForTheReport) {
  const CrashServer server(L"accepting");
  KORVEL_NEEDS_SERVERS(server.running());
  const size_t uploads_before = server.Uploads().size();
  ScopedCrashReporter reporter(server.origin(), kVersion);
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

}  // namespace
}  // namespace upload_file_minicrashpad
