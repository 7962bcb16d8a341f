/*
 * Tests the installer's Windows path helpers on plain strings, so they run on the host. They cover
 * parent directories, root detection, absolute and parent-reference checks, and deriving install
 * directories from an uninstall command or a Program Files value. Each test is a table of inputs
 * and expected results. DirName and IsRootDirectory are checked together, since a root is exactly
 * a path that is its own parent.
 */
#include <gtest/gtest.h>

#include <string>

#include "installer/util/install_paths.h"

namespace installer {
namespace {

TEST(InstallPaths, BrowserKeyPath) { EXPECT_EQ(BrowserKeyPath(), L"Software\\Korvel\\KorvelBrowser"); }

TEST(InstallPaths, DirNameStopsAtTheRoot) {
  struct Case {
    const wchar_t* path;
    const wchar_t* parent;
  } cases[] = {
      {L"C:\\a\\b\\setup.exe", L"C:\\a\\b"},
      {L"C:\\a\\b\\", L"C:\\a"},
      {L"C:/a//b", L"C:/a"},
      {L"C:\\a", L"C:\\"},
      {L"C:\\", L"C:\\"},
      {L"C:", L"C:"},
      {L"\\\\server\\share\\dir\\file", L"\\\\server\\share\\dir"},
      {L"\\\\server\\share\\dir", L"\\\\server\\share\\"},
      {L"\\\\server\\share\\", L"\\\\server\\share\\"},
      {L"\\\\server\\share", L"\\\\server\\share"},
      {L"\\a", L"\\"},
      {L"a\\b", L"a"},
      {L"a", L"."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DirName(c.path), c.parent) << c.path;
    EXPECT_EQ(IsRootDirectory(c.path), std::wstring(c.path) == c.parent) << c.path;
  }
}

TEST(InstallPaths, ParentReferencesAndAbsolutePaths) {
  struct Case {
    const wchar_t* path;
    bool absolute;
    bool references_parent;
  } cases[] = {
      {L"C:\\Program Files\\Korvel", true, false},
      {L"c:/Program Files", true, false},
      {L"\\\\server\\share\\x", true, false},
      {L"C:Program Files", false, false},
      {L"\\Program Files", false, false},
      {L"Program Files", false, false},
      {L"\\\\", false, false},
      {L"", false, false},
      {L"C:\\a\\..\\b", true, true},
      {L"C:\\a\\..", true, true},
      {L"C:/a/../b", true, true},
      {L"..\\b", false, true},
      {L"C:\\a\\...\\b", true, true},   // may be normalised into ".."
      {L"C:\\a\\.. \\b", true, true},   // trailing blanks are dropped by the system
      {L"C:\\a\\..b\\c", true, false},  // an ordinary name
      {L"C:\\a\\b..\\c", true, false},
      {L"C:\\a\\.\\b", true, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsAbsoluteWindowsPath(c.path), c.absolute) << c.path;
    EXPECT_EQ(ReferencesParent(c.path), c.references_parent) << c.path;
  }
}

TEST(InstallPaths, ApplicationDirIsThreeLevelsAboveSetup) {
  // Three DirName steps climb from setup.exe past Installer and the version to the Application
  // directory, so C:\app\1.0\Installer\setup.exe gives C:\app. A result that would be a root, or
  // any input that is relative, drive-relative, quoted or has a '..' component, gives an empty
  // string.
  struct Case {
    const wchar_t* uninstall_string;
    const wchar_t* directory;
  } cases[] = {
      {L"C:\\Program Files\\Korvel\\KorvelBrowser\\Application\\25.2.5.956\\Installer\\setup.exe",
       L"C:\\Program Files\\Korvel\\KorvelBrowser\\Application"},
      {L"C:\\Users\\u\\AppData\\Local\\Korvel\\KorvelBrowser\\Application\\1.0\\Installer\\setup.exe",
       L"C:\\Users\\u\\AppData\\Local\\Korvel\\KorvelBrowser\\Application"},
      {L"\\\\server\\share\\app\\1.0\\Installer\\setup.exe", L"\\\\server\\share\\app"},
      {L"C:\\app\\1.0\\Installer\\setup.exe", L"C:\\app"},
      // The Application directory would be a root.
      {L"C:\\1.0\\Installer\\setup.exe", L""},
      {L"C:\\Installer\\setup.exe", L""},
      {L"C:\\setup.exe", L""},
      {L"\\\\server\\share\\1.0\\Installer\\setup.exe", L""},
      // Refused outright.
      {L"", L""},
      {L"Application\\25.2.5.956\\Installer\\setup.exe", L""},
      {L"\\Korvel\\Application\\25.2.5.956\\Installer\\setup.exe", L""},
      {L"C:Korvel\\Application\\25.2.5.956\\Installer\\setup.exe", L""},
      {L"C:\\Korvel\\Application\\..\\25.2.5.956\\Installer\\setup.exe", L""},
      {L"C:\\Korvel\\Application\\25.2.5.956\\Installer\\..\\setup.exe", L""},
      {L"\"C:\\Korvel\\Application\\25.2.5.956\\Installer\\setup.exe\"", L""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ApplicationDirFromUninstallString(c.uninstall_string), c.directory) << c.uninstall_string;
  }
}

TEST(InstallPaths, ProgramFilesFromTheEnvironment) {
  // 259 characters is the longest value accepted; one more character is refused.
  const std::wstring longest = L"C:\\" + std::wstring(256, L'p');
  ASSERT_EQ(longest.size(), 259u);
  struct Case {
    std::wstring path;
    bool usable;
  } cases[] = {
      {L"C:\\Program Files", true},
      {L"D:\\", true},
      {longest, true},
      {longest + L"p", false},
      {L"", false},
      {L"Program Files", false},
      {L"\\Program Files", false},
      {L"C:\\Program Files\\..\\Windows", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsUsableProgramFilesPath(c.path), c.usable) << c.path;

  // A separator is added only when the base lacks one, so 'D:\' does not get a second backslash.
  EXPECT_EQ(ProgramFilesInstallDirUnder(L"C:\\Program Files"),
            L"C:\\Program Files\\Korvel\\KorvelBrowser\\Application");
  EXPECT_EQ(ProgramFilesInstallDirUnder(L"D:\\"), L"D:\\Korvel\\KorvelBrowser\\Application");
}

}  // namespace
}  // namespace installer
