/*
 * Tests the installer's file helpers on the lite_installer.exe next to the test binary, a plain
 * text file, a missing file and a file whose times were set. It checks the packed and string
 * versions and the log lines they write, and that failing reads leave their outputs untouched and
 * log nothing. It also checks that GetFileTimes reports the times set on the file and fails for a
 * missing one.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/utf_string.h"
#include "gtest_support/log_capture.h"
#include "installer/util/file_version_win.h"
#include "test_support_win.h"

namespace installer {
namespace {

// Joins the high and low halves into one 64-bit count.
uint64_t FromFileTime(const FILETIME& time) {
  return (static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

TEST(FileVersion, ReadsTheProductVersionOfTheInstaller) {
  const std::wstring installer = test::SelfDirectory() + L"lite_installer.exe";
  test::ScopedLogCapture log;
  uint64_t version = 0;
  ASSERT_TRUE(GetFileVersion(installer, &version));
  EXPECT_EQ(version, 0x00190002000503BCull);
  EXPECT_EQ(GetFileVersionString(installer), L"25.2.5.956");
  const std::string line = "File: " + base::WideToUtf8(installer) + " Version: 1638402.328636";
  // Both calls write the same line, and the first capture comes from GetFileVersion.
  EXPECT_EQ(log.messages(), (std::vector<std::string>{line, line}));
  EXPECT_EQ(log.lines()[0].function, "installer::GetFileVersion");

  // The resource compiler leaves the date of the version information empty.
  uint64_t date = 0xDEAD;
  EXPECT_TRUE(GetVersionInfoFileDate(installer, &date));
  EXPECT_EQ(date, 0u);
}

TEST(FileVersion, FilesWithoutVersionInformation) {
  test::ScopedTempDir dir;
  const std::wstring plain = dir.path() + L"plain.txt";
  test::WriteFileBytes(plain, "no resources here");
  for (const std::wstring& path : {plain, dir.path() + L"missing.exe"}) {
    test::ScopedLogCapture log;
    // The sentinels of 7 show that a failed read writes nothing. The string form falls back to
    // 0.0.0.0.
    uint64_t version = 7;
    uint64_t date = 7;
    EXPECT_FALSE(GetFileVersion(path, &version));
    EXPECT_EQ(version, 7u);
    EXPECT_EQ(GetFileVersionString(path), L"0.0.0.0");
    EXPECT_FALSE(GetVersionInfoFileDate(path, &date));
    EXPECT_EQ(date, 7u);
    EXPECT_TRUE(log.messages().empty());
  }
}

TEST(FileTimes, ComeFromTheFileSystem) {
  test::ScopedTempDir dir;
  const std::wstring path = dir.path() + L"timed.txt";
  test::WriteFileBytes(path, "x");
  {
    base::ScopedHandle file(
        ::CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(file.IsValid());
    // Creation times can't be set on every file system Wine runs on; the other two can.
    const FILETIME access = {0x22222222, 0x01D10000};
    const FILETIME write = {0x33333333, 0x01D20000};
    ASSERT_TRUE(::SetFileTime(file.Get(), nullptr, &access, &write));
  }
  FILETIME creation = {}, access = {}, write = {};
  ASSERT_TRUE(GetFileTimes(path, &creation, &access, &write));
  // Only checks that a creation time was reported, since it was not set.
  EXPECT_NE(FromFileTime(creation), 0u);
  EXPECT_EQ(FromFileTime(access), 0x01D1000022222222ull);
  EXPECT_EQ(FromFileTime(write), 0x01D2000033333333ull);
  // Outputs the caller does not want may be passed as null.
  EXPECT_TRUE(GetFileTimes(path, nullptr, nullptr, &write));
  EXPECT_FALSE(GetFileTimes(dir.path() + L"missing.txt", &creation, &access, &write));
}

}  // namespace
}  // namespace installer
