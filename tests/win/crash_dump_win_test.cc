// What a crash leaves when the dump cannot be written or cannot be sent: the dump's own annotations,
// readable through the absolute positions the fix-up wrote.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <string>

#include "crash/crashpad_info_stream.h"
#include "crash/scoped_crash_reporter_win.h"
#include "crash_reporter_test_support_win.h"
#include "gtest_support/log_capture.h"

namespace upload_file_minicrashpad {
namespace {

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

// A dump that cannot be written is not uploaded: here a file of that name is already there (as a
// failed upload of this process would leave it), so the new dump cannot be created, and the old file
// must neither be sent nor changed.
TEST_F(CrashReporterTest, DumpThatCannotBeWrittenIsNotUploaded) {
  const CrashServer server(L"accepting");
  KORVEL_NEEDS_SERVERS(server.running());
  const size_t uploads_before = server.Uploads().size();
  ScopedCrashReporter reporter(server.origin(), kVersion);
  test::WriteFileBytes(reporter.impl()->dump_path(), "stale bytes");
  FakeCrash crash;
  reporter.impl()->HandleException(&crash.pointers);
  EXPECT_EQ(test::ReadFileBytes(reporter.impl()->dump_path()), "stale bytes");
  EXPECT_EQ(server.Uploads().size(), uploads_before);
  ::DeleteFileW(reporter.impl()->dump_path().c_str());
}

// An upload the server refuses leaves the dump, complete with absolute positions, in the temporary
// directory.
TEST_F(CrashReporterTest, RefusedUploadLeavesTheDump) {
  const CrashServer server(L"failing");
  KORVEL_NEEDS_SERVERS(server.running());
  ScopedCrashReporter reporter(server.origin(), kVersion);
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
