/*
 * Checks how a per-user id is obtained: GetUserIdInternal reads an id file under an overridden
 * AppData folder and, when the file is missing or unusable and no registry marker for the account
 * exists, generates a braced GUID, writes it and sets a DWORD marker. A marker without a usable
 * file stops regeneration and yields an empty id. The fixture owns a temporary folder, the
 * account's marker name, resets for both marker keys, the AppData override and a log capture, and
 * its member order matters for both construction and teardown. A child-process role at the end
 * lets several processes and threads race on one empty folder, and all of them must end up with
 * the id stored in the file.
 */
#include <windows.h>

#include <shlobj.h>

#include <gtest/gtest.h>

#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "base/log_statement.h"
#include "base/scoped_handle_win.h"
#include "base/utf_string.h"
#include "base/windows_version.h"
#include "gtest_support/log_capture.h"
#include "registry_test_support_win.h"
#include "test_support_win.h"
#include "zovuzerivo/user_id.h"

namespace zovuzerivo {
namespace {

constexpr char kIncorrect[] = "Incorrect User ID file content";
constexpr char kSkipped[] = "Registry entry already exists, skip User ID file generation";

// On failure the name is empty, and SetUp turns that into a fatal assertion rather than letting
// tests touch a marker with an empty name.
std::wstring CurrentMarkerName() {
  wchar_t account[257] = {};
  DWORD size = 257;
  return ::GetUserNameW(account, &size) ? UserIdMarkerName(account) : L"";
}

bool IsNewGuid(const std::string& id) {
  // Accepts exactly 38 characters: braces around uppercase hex groups of 8-4-4-4-12, so lowercase
  // hex does not count as a new id.
  return std::regex_match(id, std::regex(R"(\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\})"));
}

// The user id of this test lives in a temporary AppData folder; the marker of the account is
// cleared for the test and put back as it was afterwards.
class UserIdTest : public testing::Test {
 protected:
  // Members are initialized in declaration order, not the order of this list, so dir_ exists
  // before its path is used for the override, and marker_ is set before both resets read it. The
  // substr drops the trailing separator, so a path such as "C:\T\x\" becomes "C:\T\x".
  UserIdTest()
      : marker_(CurrentMarkerName()),
        legacy_marker_(HKEY_CURRENT_USER, kLegacyMarkerKeyPath, marker_),
        low_marker_(HKEY_CURRENT_USER, kLowIntegrityMarkerKeyPath, marker_),
        app_data_(dir_.path().substr(0, dir_.path().size() - 1)) {}

  void SetUp() override {
    ASSERT_FALSE(marker_.empty());
    // Vista or later is required because the tests expect new markers in the low-integrity key,
    // which is where they go from Vista on.
    ASSERT_GE(base::GetWindowsVersion(), base::VERSION_VISTA);
  }

  // The same trimmed folder is handed to child processes, so they resolve the same id file as this
  // process.
  std::wstring app_data_path() const { return dir_.path().substr(0, dir_.path().size() - 1); }
  std::wstring ChildOutput(int index) const { return dir_.path() + L"child_id_" + std::to_wstring(index); }
  std::wstring IdDirectory() const { return dir_.path() + L"Korvel"; }
  std::wstring IdPath() const { return dir_.path() + L"Korvel\\ui"; }
  void WriteIdFile(const std::string& content) {
    ::CreateDirectoryW(IdDirectory().c_str(), nullptr);
    test::WriteFileBytes(IdPath(), content);
  }
  bool MarkerIn(const wchar_t* key_path) const {
    DWORD type = REG_NONE;
    std::vector<BYTE> data;
    // Returns false when the value is absent; when it is present it must be REG_DWORD 1 (bytes
    // 1,0,0,0). A wrong value is only reported as a non-fatal expectation, so the function still
    // returns true.
    if (!test::GetRegistryValue(HKEY_CURRENT_USER, key_path, marker_, &type, &data)) return false;
    EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
    EXPECT_EQ(data, (std::vector<BYTE>{1, 0, 0, 0}));
    return true;
  }
  void SetMarker(const wchar_t* key_path) {
    ASSERT_TRUE(test::SetRegistryDword(HKEY_CURRENT_USER, key_path, marker_, 1));
  }
  void ClearMarkers() {
    // Deleting the value from both keys gives each case a clean start; the resets restore the
    // account's original values when the test ends.
    test::DeleteRegistryValue(HKEY_CURRENT_USER, kLegacyMarkerKeyPath, marker_);
    test::DeleteRegistryValue(HKEY_CURRENT_USER, kLowIntegrityMarkerKeyPath, marker_);
  }

  // Declared first, so it is built before the override that points into it and destroyed last,
  // after everything that uses the folder.
  test::ScopedTempDir dir_;
  const std::wstring marker_;
  test::ScopedRegistryValueReset legacy_marker_;
  test::ScopedRegistryValueReset low_marker_;
  ScopedAppDataOverrideForTesting app_data_;
  // The capture is declared last and destroyed first, before the override and the registry resets
  // are undone.
  test::ScopedLogCapture log_;
};

// On an empty folder the first call generates an id, writes it and sets a marker only in the
// low-integrity key. The second call reads the same id back. GetUserId returns the 36 characters
// inside the braces, and a successful run logs nothing.
TEST_F(UserIdTest, ANewIdIsWrittenRememberedAndReadBack) {
  UserIdResult result = USER_ID_MARKER_FAILED;
  const std::string id = GetUserIdInternal(&result);
  EXPECT_EQ(result, USER_ID_OK);
  EXPECT_EQ(id.size(), 38u);
  EXPECT_TRUE(IsNewGuid(id)) << id;
  EXPECT_EQ(test::ReadFileBytes(IdPath()), id);
  EXPECT_TRUE(MarkerIn(kLowIntegrityMarkerKeyPath));
  EXPECT_FALSE(MarkerIn(kLegacyMarkerKeyPath));
  EXPECT_TRUE(RegistryValueExist());

  result = USER_ID_MARKER_FAILED;
  EXPECT_EQ(GetUserIdInternal(&result), id);
  EXPECT_EQ(result, USER_ID_OK);
  EXPECT_EQ(GetUserId(), id.substr(1, 36));
  EXPECT_TRUE(log_.messages().empty());
}

TEST_F(UserIdTest, FileContentDecidesAndTheMarkerStopsRegeneration) {
  const std::string path = base::WideToUtf8(IdPath());
  const std::string failed_read = "Failed to read file " + path;
  const std::string ten = "0123456789";
  const std::string longest(64, 'L');
  struct Case {
    const char* name;
    const std::string* content;  // null: no file
    bool marker;
    bool new_id;
    const std::string* id;  // when not a new one
    UserIdResult result;
    std::vector<std::string> log;
  };
  const std::string empty;
  const std::string at_limit(65, 'a');
  const std::string beyond_limit(66, 'a');
  // Content of up to 64 bytes is returned as the id whether or not a marker exists. Empty or
  // 65-byte content is read but logged as incorrect, and 66 bytes cannot be read at all. With a
  // marker these cases return an empty id and USER_ID_MARKER_WITHOUT_FILE and leave the file as it
  // was; without one, a new GUID replaces the file.
  const Case cases[] = {
      {"ten characters", &ten, true, false, &ten, USER_ID_OK, {}},
      {"64 bytes", &longest, false, false, &longest, USER_ID_OK, {}},
      {"empty, no marker", &empty, false, true, nullptr, USER_ID_OK, {kIncorrect}},
      {"empty, marker", &empty, true, false, &empty, USER_ID_MARKER_WITHOUT_FILE, {kIncorrect, kSkipped}},
      {"65 bytes, marker", &at_limit, true, false, &empty, USER_ID_MARKER_WITHOUT_FILE, {kIncorrect, kSkipped}},
      {"66 bytes, marker", &beyond_limit, true, false, &empty, USER_ID_MARKER_WITHOUT_FILE, {failed_read, kSkipped}},
      {"66 bytes, no marker", &beyond_limit, false, true, nullptr, USER_ID_OK, {failed_read}},
      {"no file, marker", nullptr, true, false, &empty, USER_ID_MARKER_WITHOUT_FILE, {kSkipped}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClearMarkers();
    ::DeleteFileW(IdPath().c_str());
    if (c.content) WriteIdFile(*c.content);
    if (c.marker) SetMarker(kLowIntegrityMarkerKeyPath);
    // The log is cleared after the case's file and marker are set up, so only lines from the call
    // under test are compared.
    log_.Clear();

    UserIdResult result = USER_ID_MARKER_FAILED;
    const std::string id = GetUserIdInternal(&result);
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(log_.messages(), c.log);
    for (const test::CapturedLine& line : log_.lines()) {
      // Only the skip notice is informational; every other line must be an error.
      EXPECT_EQ(line.severity, line.message == kSkipped ? base::LOG_INFO : base::LOG_ERROR) << line.message;
    }
    if (c.new_id) {
      EXPECT_TRUE(IsNewGuid(id)) << id;
      EXPECT_EQ(test::ReadFileBytes(IdPath()), id);
      EXPECT_TRUE(MarkerIn(kLowIntegrityMarkerKeyPath));
    } else {
      EXPECT_EQ(id, *c.id);
      // Nothing is written or deleted.
      EXPECT_EQ(test::FileExists(IdPath()), c.content != nullptr);
      if (c.content) {
        EXPECT_EQ(test::ReadFileBytes(IdPath()), *c.content);
      }
    }
  }
}

TEST_F(UserIdTest, BracesAreStrippedOnlyAsAPair) {
  const struct {
    const char* content;
    const char* id;
  } cases[] = {{"{ABC}", "ABC"}, {"ABC", "ABC"}, {"{ABC", "{ABC"}};
  for (const auto& c : cases) {
    WriteIdFile(c.content);
    UserIdResult result = USER_ID_MARKER_FAILED;
    EXPECT_EQ(GetUserId(&result), c.id);
    EXPECT_EQ(result, USER_ID_OK);
  }
}

TEST_F(UserIdTest, MarkerKeyFollowsTheWindowsVersion) {
  {
    // Version 5.1 makes the code treat the system as pre-Vista: the marker goes to the legacy key
    // only, and only that key is consulted. Once the override ends, the low-integrity marker set
    // inside the scope counts again.
    base::ScopedOsVersionOverride xp({5, 1, 2600, 0});
    EXPECT_TRUE(RememberUidIsCreated());
    EXPECT_TRUE(MarkerIn(kLegacyMarkerKeyPath));
    EXPECT_FALSE(MarkerIn(kLowIntegrityMarkerKeyPath));
    EXPECT_TRUE(RegistryValueExist());
    ClearMarkers();
    // Before Vista only the old key counts.
    SetMarker(kLowIntegrityMarkerKeyPath);
    EXPECT_FALSE(RegistryValueExist());
  }
  // From Vista on both keys count.
  EXPECT_TRUE(RegistryValueExist());
  ClearMarkers();
  EXPECT_FALSE(RegistryValueExist());
  // From Vista on, the legacy key alone is enough for the marker to count.
  SetMarker(kLegacyMarkerKeyPath);
  EXPECT_TRUE(RegistryValueExist());
  EXPECT_TRUE(log_.messages().empty());
}

TEST_F(UserIdTest, FailuresLeaveNoIdAndSayWhy) {
  // A file where the directory should be: the path can't be made.
  test::WriteFileBytes(IdDirectory(), "in the way");
  UserIdResult result = USER_ID_OK;
  EXPECT_EQ(GetUserIdInternal(&result), "");
  // When the directory cannot be created, the id is empty and no marker is set. The error text
  // carries the directory path and an error code, and only its prefix is checked.
  EXPECT_EQ(result, USER_ID_NO_FILE_PATH);
  ASSERT_EQ(log_.messages().size(), 1u);
  EXPECT_EQ(log_.messages()[0].rfind("Can't create directory: " + base::WideToUtf8(IdDirectory()) + " - 183, ", 0), 0u)
      << log_.messages()[0];
  EXPECT_EQ(log_.lines()[0].function, "zovuzerivo::GetUserIdFilePath");
  EXPECT_FALSE(RegistryValueExist());

  // A directory where the file should be: it can be neither read nor written.
  ::DeleteFileW(IdDirectory().c_str());
  ASSERT_TRUE(::CreateDirectoryW(IdDirectory().c_str(), nullptr));
  // With a directory at the id file's path, the read fails first and then the write fails inside
  // GenerateAndStoreUserId, giving USER_ID_WRITE_FAILED and leaving no marker.
  ASSERT_TRUE(::CreateDirectoryW(IdPath().c_str(), nullptr));
  log_.Clear();
  EXPECT_EQ(GetUserIdInternal(&result), "");
  EXPECT_EQ(result, USER_ID_WRITE_FAILED);
  ASSERT_EQ(log_.messages().size(), 2u);
  EXPECT_EQ(log_.messages()[0], "Failed to read file " + base::WideToUtf8(IdPath()));
  EXPECT_EQ(log_.messages()[1].rfind("Can't write file " + base::WideToUtf8(IdPath()) + " - ", 0), 0u)
      << log_.messages()[1];
  EXPECT_EQ(log_.lines()[1].function, "zovuzerivo::GenerateAndStoreUserId");
  EXPECT_FALSE(RegistryValueExist());
}

// One slot per racing thread. go is the shared start event, and result starts at a non-OK value so
// that a call that never ran fails the check.
struct RacingCall {
  HANDLE go = nullptr;
  std::string id;
  UserIdResult result = USER_ID_MARKER_FAILED;
};

DWORD WINAPI CallAfterGo(void* parameter) {
  RacingCall* call = static_cast<RacingCall*>(parameter);
  ::WaitForSingleObject(call->go, INFINITE);
  call->id = GetUserIdInternal(&call->result);
  return 0;
}

TEST_F(UserIdTest, CallersRacingOnAnEmptyFolderAllGetTheIdInTheFile) {
  // The capture is not for several threads; nothing is logged when all goes well.
  base::InstallLogSink(nullptr);
  const std::wstring go_name = test::UniqueName(L"user_id_go_");
  // A manual-reset event that starts unsignaled: one SetEvent releases all waiting threads and
  // children at once, and it stays signaled afterwards.
  const base::ScopedHandle go(::CreateEventW(nullptr, TRUE, FALSE, go_name.c_str()));
  ASSERT_TRUE(go.IsValid());

  // Two other processes on the same folder, each waiting for the same go.
  constexpr int kChildren = 2;
  std::vector<base::ScopedHandle> children;
  std::vector<std::unique_ptr<test::ScopedProcessEnd>> child_ends;
  for (int i = 0; i < kChildren; ++i) {
    const std::wstring ready_name = test::UniqueName(L"user_id_ready_");
    const base::ScopedHandle ready(::CreateEventW(nullptr, TRUE, FALSE, ready_name.c_str()));
    // The arguments line up with UserIdChild's four parameters; paths are quoted because they may
    // contain spaces.
    children.push_back(test::StartChild(L"user-id \"" + app_data_path() + L"\" " + ready_name + L" " + go_name +
                                        L" \"" + ChildOutput(i) + L"\""));
    ASSERT_TRUE(children.back().IsValid());
    child_ends.push_back(std::make_unique<test::ScopedProcessEnd>(children.back().Get()));
    // Waiting for each child's ready event before starting the next guarantees both children are
    // already blocked on go when it is set.
    ASSERT_TRUE(test::WaitForNamedEvent(ready.Get()));
  }
  constexpr int kThreads = 8;
  RacingCall calls[kThreads];
  std::vector<base::ScopedHandle> threads;
  for (RacingCall& call : calls) {
    call.go = go.Get();
    threads.emplace_back(::CreateThread(nullptr, 0, CallAfterGo, &call, 0, nullptr));
    ASSERT_TRUE(threads.back().IsValid());
  }
  ::SetEvent(go.Get());
  for (const base::ScopedHandle& thread : threads) {
    // Each thread gets at most 60 seconds, and a timeout is fatal.
    ASSERT_EQ(::WaitForSingleObject(thread.Get(), 60000), WAIT_OBJECT_0);
  }

  const std::string stored = test::ReadFileBytes(IdPath());
  EXPECT_TRUE(IsNewGuid(stored)) << stored;
  // Exactly one id must win the race: every thread and every child reports the id that ended up in
  // the file.
  for (const RacingCall& call : calls) {
    EXPECT_EQ(call.result, USER_ID_OK);
    EXPECT_EQ(call.id, stored);
  }
  for (int i = 0; i < kChildren; ++i) {
    EXPECT_EQ(test::WaitForExitCode(children[i].Get()), 0u);
    EXPECT_EQ(test::ReadFileBytes(ChildOutput(i)), stored) << "child " << i;
  }
  EXPECT_TRUE(MarkerIn(kLowIntegrityMarkerKeyPath));
  // No temporary file of a writer that lost is left beside the id.
  WIN32_FIND_DATAW found;
  const HANDLE search = ::FindFirstFileW((IdDirectory() + L"\\*").c_str(), &found);
  ASSERT_NE(search, INVALID_HANDLE_VALUE);
  std::vector<std::wstring> names;
  do {
    // Skips the "." and ".." entries, so only real files remain to be compared.
    if (found.cFileName[0] != L'.') names.push_back(found.cFileName);
  } while (::FindNextFileW(search, &found));
  ::FindClose(search);
  EXPECT_EQ(names, std::vector<std::wstring>{L"ui"});
}

TEST(UserIdFilePath, IsKorvelUiInTheRoamingAppData) {
  wchar_t app_data[MAX_PATH] = {};
  ASSERT_EQ(::SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, app_data), S_OK);
  EXPECT_EQ(GetUserIdFilePath(false), std::wstring(app_data) + L"\\Korvel\\ui");
}

}  // namespace
}  // namespace zovuzerivo

// Child role "user-id APP_DATA READY GO OUT": with APP_DATA as the application data folder, signals
// READY, waits for GO, then writes the id it gets to OUT; exits with 0 when that was USER_ID_OK.
int UserIdChild(const std::vector<std::wstring>& args) {
  // Exit codes: 2 for a wrong argument count, 3 when an event cannot be opened or go is not
  // signaled within 60 seconds, 0 for USER_ID_OK, and 10 plus the result otherwise.
  if (args.size() != 4) return 2;
  const zovuzerivo::ScopedAppDataOverrideForTesting app_data(args[0]);
  // ready is opened only with the right to signal it, and go only with the right to wait on it.
  const base::ScopedHandle ready(::OpenEventW(EVENT_MODIFY_STATE, FALSE, args[1].c_str()));
  const base::ScopedHandle go(::OpenEventW(SYNCHRONIZE, FALSE, args[2].c_str()));
  if (!ready.IsValid() || !go.IsValid()) return 3;
  ::SetEvent(ready.Get());
  if (::WaitForSingleObject(go.Get(), 60000) != WAIT_OBJECT_0) return 3;
  zovuzerivo::UserIdResult result = zovuzerivo::USER_ID_MARKER_FAILED;
  // The id is written even when the result is not OK, so the parent can compare the content as
  // well as the exit code.
  test::WriteFileBytes(args[3], zovuzerivo::GetUserIdInternal(&result));
  return result == zovuzerivo::USER_ID_OK ? 0 : 10 + result;
}
