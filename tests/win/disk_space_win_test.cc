/*
 * Checks the disk-space queries against direct Windows calls: the install folder for each level
 * must match the shell folder, and its free space must match GetDiskFreeSpaceExW within a
 * tolerance. A path on a volume that does not exist must fail, and the combined decision must pass
 * for a one-byte need without logging anything.
 */
#include <windows.h>

#include <shlobj.h>

#include <gtest/gtest.h>

#include <string>

#include "gtest_support/log_capture.h"
#include "installer/util/disk_space.h"

namespace installer {
namespace {

// An empty string on failure makes the later comparison fail instead of matching an uninitialized
// buffer.
std::wstring Folder(int csidl) {
  wchar_t path[MAX_PATH] = {};
  return SUCCEEDED(::SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, path)) ? path : L"";
}

TEST(SystemDiskSpaceQueries, MeasureProgramFilesOrLocalAppData) {
  const DiskSpaceQueries queries = SystemDiskSpaceQueries();
  // false is the per-user install (LocalAppData) and true is the system-wide one (Program Files).
  for (const bool system_level : {false, true}) {
    std::wstring folder;
    ASSERT_TRUE(queries.install_folder(system_level, &folder));
    EXPECT_EQ(folder, Folder(system_level ? CSIDL_PROGRAM_FILES : CSIDL_LOCAL_APPDATA));
    uint64_t free_bytes = 0;
    ASSERT_TRUE(queries.free_bytes(folder, &free_bytes));
    ULARGE_INTEGER expected = {};
    ASSERT_TRUE(::GetDiskFreeSpaceExW(folder.c_str(), &expected, nullptr, nullptr));
    // Other programs write to the same disk meanwhile.
    EXPECT_NEAR(static_cast<double>(free_bytes), static_cast<double>(expected.QuadPart), 64.0 * 1024 * 1024);
  }
  uint64_t free_bytes = 0;
  // A drive and path that do not exist must report failure.
  EXPECT_FALSE(queries.free_bytes(L"Q:\\no\\such\\volume", &free_bytes));
}

TEST(SystemDiskSpaceQueries, DecideWithTheRealDisk) {
  test::ScopedLogCapture log;
  EXPECT_TRUE(HasEnoughDiskSpace(false, 1));
  EXPECT_TRUE(HasEnoughDiskSpace(true, 1));
  // With only one byte required at either level, nothing is logged.
  EXPECT_TRUE(log.messages().empty());
}

}  // namespace
}  // namespace installer
