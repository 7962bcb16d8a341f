#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "base/scoped_handle_win.h"
#include "lite_installer/install/archive_file_lock_win.h"
#include "test_support_win.h"

namespace lite_installer {
namespace {

HANDLE Open(const std::wstring& path, DWORD access) {
  return ::CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, 0, nullptr);
}

TEST(ArchiveFileLock, WritersRefusedReadersAllowedAfterLock) {
  // With ReOpenFile, and by path as on systems without it.
  for (const bool reopen_file : {true, false}) {
    SCOPED_TRACE(reopen_file ? "ReOpenFile" : "by path");
    test::ScopedTempDir dir;
    const std::wstring path = dir.path() + L"kbA1.tmp";
    test::WriteFileBytes(path, "older and longer content");
    ArchiveFileLock lock;
    if (!reopen_file) lock.set_reopen_function_for_testing(nullptr);
    EXPECT_FALSE(lock.IsValid());
    EXPECT_FALSE(lock.Lock());

    ASSERT_TRUE(lock.Create(path));
    EXPECT_EQ(test::ReadFileBytes(path), "");  // created afresh
    DWORD written = 0;
    ASSERT_TRUE(::WriteFile(lock.handle(), "archive", 7, &written, nullptr));
    // While writing, the lock already keeps other writers out but lets readers in.
    base::ScopedHandle writer(Open(path, GENERIC_WRITE));
    EXPECT_FALSE(writer.IsValid());
    EXPECT_EQ(test::ReadFileBytes(path), "archive");

    ASSERT_TRUE(lock.Lock());
    ASSERT_TRUE(lock.IsValid());
    writer.Reset(Open(path, GENERIC_WRITE));
    EXPECT_FALSE(writer.IsValid());
    EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    EXPECT_EQ(test::ReadFileBytes(path), "archive");
    // The held handle reads; it no longer writes.
    char buffer[16] = {};
    DWORD read = 0;
    ASSERT_TRUE(::ReadFile(lock.handle(), buffer, sizeof(buffer), &read, nullptr));
    EXPECT_EQ(std::string(buffer, read), "archive");
    EXPECT_FALSE(::WriteFile(lock.handle(), "x", 1, &written, nullptr));

    // Creating again (a new download) lets go of the old handle first.
    ASSERT_TRUE(lock.Create(path));
    EXPECT_EQ(test::ReadFileBytes(path), "");
  }
  // Once the lock is gone, writers are welcome again.
  test::ScopedTempDir dir;
  const std::wstring path = dir.path() + L"kbA2.tmp";
  {
    ArchiveFileLock lock;
    ASSERT_TRUE(lock.Create(path));
    ASSERT_TRUE(lock.Lock());
  }
  base::ScopedHandle writer(Open(path, GENERIC_WRITE));
  EXPECT_TRUE(writer.IsValid());
}

TEST(ArchiveFileLock, CreateFailsInAMissingDirectory) {
  test::ScopedTempDir dir;
  ArchiveFileLock lock;
  EXPECT_FALSE(lock.Create(dir.path() + L"no\\such\\kb.tmp"));
  EXPECT_FALSE(lock.IsValid());
  EXPECT_FALSE(lock.Lock());
}

}  // namespace
}  // namespace lite_installer
