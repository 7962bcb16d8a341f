// What the crash reporter's tests share: the reporter's fixture (the user id file in a directory of
// the test, the dump in another), a crash as the system reports it, and the uploads a crash server
// CTest started has recorded (KORVEL_CRASH_SERVER_DIR names their directories: "accepting",
// "failing" answering 500, "redirecting" answering 302, and "capturing", which gives up on a body
// after a second; "accepting" and "capturing" also listen over TLS).
#ifndef TESTS_WIN_CRASH_REPORTER_TEST_SUPPORT_WIN_H_
#define TESTS_WIN_CRASH_REPORTER_TEST_SUPPORT_WIN_H_

#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/json_value.h"
#include "fixture_server_win.h"
#include "test_support_win.h"
#include "zovuzerivo/user_id.h"

namespace upload_file_minicrashpad {

constexpr char kVersion[] = "25.2.5.956";

class CrashServer : public test::FixtureServer {
 public:
  explicit CrashServer(const wchar_t* name) : FixtureServer(L"KORVEL_CRASH_SERVER_DIR", name) {}

  // The crash uploads recorded so far, newest last.
  std::vector<base::JsonValue> Uploads() const {
    std::vector<base::JsonValue> uploads;
    for (base::JsonValue& record : Records()) {
      if (record.FindPath("crash")) uploads.push_back(std::move(record));
    }
    return uploads;
  }
};

// Not in an anonymous namespace: the tests of several files share it, and GoogleTest insists on one
// fixture type per test suite.
class CrashReporterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app_data_override_ = std::make_unique<zovuzerivo::ScopedAppDataOverrideForTesting>(TrimmedPath(app_data_));
    ::CreateDirectoryW((app_data_.path() + L"Korvel").c_str(), nullptr);
    SetUserId("{0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0}");
  }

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
  const test::ScopedEnvironmentVariable tmp_{L"TMP", TrimmedPath(temp_).c_str()};
  std::unique_ptr<zovuzerivo::ScopedAppDataOverrideForTesting> app_data_override_;
};

}  // namespace upload_file_minicrashpad

#endif  // TESTS_WIN_CRASH_REPORTER_TEST_SUPPORT_WIN_H_
