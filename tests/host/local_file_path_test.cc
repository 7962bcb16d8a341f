/*
 * Checks IsPlainLocalFilePath, which accepts only absolute drive-letter paths written with
 * backslashes and made of plain components. Also checks ParentDirectoriesOf, which lists the
 * directories above a file, starting from the drive root. The cases reject UNC and namespace
 * prefixes, forward slashes, drive-relative paths, empty or dot components, streams, trailing dots
 * or spaces, reserved device names, wildcard and control characters, and over-long paths.
 */
#include "lite_installer/elevation/local_file_path.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lite_installer {
namespace {

// Device names are refused as a whole component or before an extension, in any case, even with a
// superscript digit or a space before the dot. Names that only begin like one, such as console or
// COM10, pass.
TEST(LocalFilePath, OnlyPlainDriveLetterPathsPass) {
  const struct {
    const wchar_t* path;
    bool accepted;
  } cases[] = {
      {L"C:\\Users\\me\\AppData\\Local\\Temp\\kb8cab.tmp", true},
      {L"d:\\a\\b c\\setup.arc", true},
      {L"C:\\Temp\\console.exe", true},  // starts like a device name, is not one
      {L"C:\\Temp\\COM10", true},
      {L"C:\\Temp\\compile.exe", true},
      {L"\\\\server\\share\\setup.exe", false},  // another machine
      {L"\\\\?\\C:\\Temp\\setup.exe", false},    // raw namespace
      {L"\\\\.\\C:\\Temp\\setup.exe", false},    // device namespace
      {L"\\??\\C:\\Temp\\setup.exe", false},
      {L"\\\\?\\UNC\\server\\share\\x", false},
      {L"//server/share/setup.exe", false},
      {L"C:/Temp/setup.exe", false},
      {L"C:Temp\\setup.exe", false},  // relative to the drive's current directory
      {L"Temp\\setup.exe", false},
      {L"\\Temp\\setup.exe", false},
      {L"C:\\", false},
      {L"C:\\Temp\\", false},
      {L"C:\\Temp\\\\setup.exe", false},
      {L"C:\\Temp\\..\\Windows\\setup.exe", false},
      {L"C:\\Temp\\.\\setup.exe", false},
      {L"C:\\Temp\\setup.exe:stream", false},
      {L"C:\\Temp\\setup.exe.", false},
      {L"C:\\Temp\\setup.exe ", false},
      {L"C:\\Temp\\NUL", false},
      {L"C:\\Temp\\nul.txt", false},
      {L"C:\\Temp\\CON\\setup.exe", false},
      {L"C:\\Temp\\Com1", false},
      {L"C:\\Temp\\LPT9.arc", false},
      {L"C:\\Temp\\COM\u00B9", false},
      {L"C:\\Temp\\CONIN$", false},
      {L"C:\\Temp\\aux .log", false},
      {L"C:\\Temp\\a*b", false},
      {L"C:\\Temp\\a?b", false},
      {L"C:\\Temp\\a\"b", false},
      {L"C:\\Temp\\a\tb", false},
      {L"1:\\Temp\\setup.exe", false},
      {L"", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsPlainLocalFilePath(c.path), c.accepted) << std::string(c.path, c.path + std::wstring(c.path).size());
  }
  // "C:\" plus 257 letters makes 260 characters and passes, and one letter more fails.
  EXPECT_TRUE(IsPlainLocalFilePath(L"C:\\" + std::wstring(257, L'a')));  // 260 characters: a full slot
  EXPECT_FALSE(IsPlainLocalFilePath(L"C:\\" + std::wstring(258, L'a')));
}

TEST(LocalFilePath, ParentDirectoriesRunFromTheRootDown) {
  // The root keeps its backslash as "C:\", the deeper directories have none, and a UNC path gives
  // an empty list.
  EXPECT_EQ(ParentDirectoriesOf(L"C:\\a\\b\\setup.exe"), (std::vector<std::wstring>{L"C:\\", L"C:\\a", L"C:\\a\\b"}));
  EXPECT_EQ(ParentDirectoriesOf(L"C:\\setup.exe"), (std::vector<std::wstring>{L"C:\\"}));
  EXPECT_TRUE(ParentDirectoriesOf(L"\\\\server\\share\\setup.exe").empty());
}

}  // namespace
}  // namespace lite_installer
