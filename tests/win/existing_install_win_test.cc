/*
 * Tests how the installer finds an existing browser install from the values kpv, pv,
 * UninstallString and corporate under the browser key, read through the 32-bit registry view at
 * the user (HKEY_CURRENT_USER) and system (HKEY_LOCAL_MACHINE) roots. The fixture saves those
 * values at both roots and puts them back after each test. It also builds a temporary Application
 * directory with a setup.exe path under it, and Install writes a version and that path at one
 * level. The tests then check GetExistingInstallDir, the three corporate checks,
 * GetProgramFilesInstallDir and ProgramFilesDirFromEnvironment, and capture diagnostic text where
 * its wording is expected.
 */
#include <windows.h>

#include <shlobj.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/diagnostic_log.h"
#include "installer/util/existing_install_win.h"
#include "installer/util/install_paths.h"
#include "registry_test_support_win.h"
#include "test_support_win.h"

namespace installer {
namespace {

// Collects the text of each diagnostic message while it is alive, at verbosity 1. It must be
// created before the calls it observes and outlive them.
class DiagnosticCapture : public base::DiagnosticSink {
 public:
  // Stores what SetDiagnosticSink returns and the current verbosity, and the destructor hands both
  // back, so the capture ends with its scope.
  DiagnosticCapture() : previous_sink_(base::SetDiagnosticSink(this)), previous_level_(base::DiagnosticVerbosity()) {
    base::SetDiagnosticVerbosity(1);
  }
  ~DiagnosticCapture() override {
    base::SetDiagnosticSink(previous_sink_);
    base::SetDiagnosticVerbosity(previous_level_);
  }
  // Only the message text is kept and the other arguments are dropped, so the expectations compare
  // wording alone.
  void Write(base::LogSeverity, std::string_view, int, std::string_view message) override {
    messages.emplace_back(message);
  }
  std::vector<std::string> messages;

 private:
  base::DiagnosticSink* const previous_sink_;
  const int previous_level_;
};

// Clears what an installed browser leaves in its key at both levels, and restores it afterwards.
class ExistingInstallTest : public testing::Test {
 protected:
  // Creates one reset per value per root, eight in all, so no test sees or leaves behind values of
  // a real install.
  ExistingInstallTest() {
    for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
      for (const wchar_t* name : {L"kpv", L"pv", L"UninstallString", L"corporate"}) {
        resets_.push_back(
            std::make_unique<test::ScopedRegistryValueReset>(root, BrowserKeyPath(), name, KEY_WOW64_32KEY));
      }
    }
    application_dir_ = dir_.path() + L"Korvel\\KorvelBrowser\\Application";
    // Creates parents before children because CreateDirectoryW makes one level at a time.
    // dir_.path() ends in a backslash, which is why the parts are appended without one.
    for (const wchar_t* part : {L"Korvel", L"Korvel\\KorvelBrowser", L"Korvel\\KorvelBrowser\\Application"}) {
      ::CreateDirectoryW((dir_.path() + part).c_str(), nullptr);
    }
    // The version and Installer directories are never created. The tests still expect
    // application_dir_, so only the directory three levels above setup.exe has to exist.
    setup_path_ = application_dir_ + L"\\25.2.5.956\\Installer\\setup.exe";
  }

  // An ASSERT failure here returns from Set only, not from the calling test.
  static void Set(HKEY root, const wchar_t* name, const std::wstring& value) {
    ASSERT_TRUE(test::SetRegistryString(root, BrowserKeyPath(), name, value, KEY_WOW64_32KEY));
  }
  // A browser of |version| at |level| whose setup sits in our Application directory.
  void Install(InstallLevel level, const std::wstring& version = L"25.2.5.956") {
    const HKEY root = level == SYSTEM_LEVEL ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
    Set(root, L"kpv", version);
    Set(root, L"UninstallString", setup_path_);
  }

  test::ScopedTempDir dir_;
  std::wstring application_dir_;
  std::wstring setup_path_;
  std::vector<std::unique_ptr<test::ScopedRegistryValueReset>> resets_;
};

// For each level, the lookup must fail and log once before Install, then succeed and log the
// version once. A fresh capture per level keeps the two message lists apart.
TEST_F(ExistingInstallTest, FindsTheApplicationDirectoryOfEachLevel) {
  for (const InstallLevel level : {USER_LEVEL, SYSTEM_LEVEL}) {
    const std::string name = level == SYSTEM_LEVEL ? "system" : "user";
    DiagnosticCapture diagnostics;
    EXPECT_EQ(GetExistingInstallDir(level), L"");
    Install(level);
    EXPECT_EQ(GetExistingInstallDir(level), application_dir_);
    EXPECT_EQ(diagnostics.messages,
              (std::vector<std::string>{"No existing Chrome " + name + " install found.",
                                        "Existing Chrome " + name + " version found: 25.2.5.956"}));
  }
}

// An empty or absent kpv falls back to pv, and a short version such as 26.1 is padded to 26.1.0.0.
// An unparsable kpv means no install rather than a fall back to pv, and a five-part version is
// rejected.
TEST_F(ExistingInstallTest, VersionComesFromKpvElsePv) {
  struct Case {
    const wchar_t* kpv;  // null: no value
    const wchar_t* pv;
    const char* found;  // null: no installation
  } cases[] = {
      {L"", L"25.2.5.956", "25.2.5.956"},
      {nullptr, L"1.2.3.4", "1.2.3.4"},
      {L"26.1.0.0", L"25.2.5.956", "26.1.0.0"},
      {L"26.1", nullptr, "26.1.0.0"},
      {L"garbage", L"25.2.5.956", nullptr},  // an unparsable kpv is not replaced by pv
      {L"", L"", nullptr},
      {nullptr, L"25.2.5.956.1", nullptr},
      {nullptr, nullptr, nullptr},
  };
  // Only the version values vary between cases, so the uninstall path is written once.
  Set(HKEY_CURRENT_USER, L"UninstallString", setup_path_);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.kpv ? c.kpv : L"<none>") << " / " << (c.pv ? c.pv : L"<none>"));
    // Both version values are deleted first so that a value from the previous case cannot leak
    // into this one.
    test::DeleteRegistryValue(HKEY_CURRENT_USER, BrowserKeyPath(), L"kpv", KEY_WOW64_32KEY);
    test::DeleteRegistryValue(HKEY_CURRENT_USER, BrowserKeyPath(), L"pv", KEY_WOW64_32KEY);
    if (c.kpv) Set(HKEY_CURRENT_USER, L"kpv", c.kpv);
    if (c.pv) Set(HKEY_CURRENT_USER, L"pv", c.pv);
    DiagnosticCapture diagnostics;
    EXPECT_EQ(GetExistingInstallDir(USER_LEVEL), c.found ? application_dir_ : L"");
    EXPECT_EQ(diagnostics.messages,
              std::vector<std::string>{c.found ? std::string("Existing Chrome user version found: ") + c.found
                                               : "No existing Chrome user install found."});
  }
}

TEST_F(ExistingInstallTest, UninstallStringMustLeadToAnExistingNonRootDirectory) {
  // Assumes the temporary directory starts with a drive letter, e.g. the first three characters of
  // C:\...
  const std::wstring drive = dir_.path().substr(0, 3);  // "C:\"
  test::WriteFileBytes(dir_.path() + L"NotADirectory", "x");
  struct Case {
    std::wstring uninstall_string;
    std::wstring directory;
  } cases[] = {
      {setup_path_, application_dir_},
      {drive + L"Windows\\25.2.5.956\\Installer\\setup.exe", drive + L"Windows"},
      {L"Korvel\\KorvelBrowser\\Application\\25.2.5.956\\Installer\\setup.exe", L""},
      {application_dir_ + L"\\25.2.5.956\\..\\25.2.5.956\\Installer\\setup.exe", L""},
      {drive + L"25.2.5.956\\Installer\\setup.exe", L""},  // would name the drive's root
      {dir_.path() + L"Missing\\25.2.5.956\\Installer\\setup.exe", L""},
      {dir_.path() + L"NotADirectory\\25.2.5.956\\Installer\\setup.exe", L""},
      {L"", L""},
  };
  Set(HKEY_CURRENT_USER, L"kpv", L"25.2.5.956");
  // A relative path, a path with a .. part (even one leading back to the real directory), a drive
  // root, a missing directory, a file and an empty string all give an empty result. A system
  // directory that exists is accepted.
  for (const Case& c : cases) {
    Set(HKEY_CURRENT_USER, L"UninstallString", c.uninstall_string);
    EXPECT_EQ(GetExistingInstallDir(USER_LEVEL), c.directory) << c.uninstall_string;
  }
  // With no UninstallString value at all, the lookup fails as well.
  test::DeleteRegistryValue(HKEY_CURRENT_USER, BrowserKeyPath(), L"UninstallString", KEY_WOW64_32KEY);
  EXPECT_EQ(GetExistingInstallDir(USER_LEVEL), L"");
}

// The mark is read only from HKEY_LOCAL_MACHINE and must equal true exactly, so TRUE and "true "
// do not count. The mark alone makes IsCorporateInstall true even with nothing installed. A user
// install counts as non-corporate even when the mark is set.
TEST_F(ExistingInstallTest, CorporateIsAMachineWideMark) {
  struct Case {
    bool user_install;
    bool system_install;
    const wchar_t* corporate;  // null: no value
    bool is_corporate;
    bool non_corporate;
    bool corporate_system;
  } cases[] = {
      {false, false, nullptr, false, false, false}, {false, true, nullptr, false, true, false},
      {false, true, L"true", true, false, true},    {false, true, L"TRUE", false, true, false},
      {false, true, L"true ", false, true, false},  {false, false, L"true", true, false, false},
      {true, false, nullptr, false, true, false},   {true, true, L"true", true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.user_install << c.system_install << (c.corporate ? c.corporate : L"<none>"));
    // Clears every value a case may write at both roots before building the next one.
    for (const HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
      for (const wchar_t* name : {L"kpv", L"UninstallString", L"corporate"}) {
        test::DeleteRegistryValue(root, BrowserKeyPath(), name, KEY_WOW64_32KEY);
      }
    }
    if (c.user_install) Install(USER_LEVEL);
    if (c.system_install) Install(SYSTEM_LEVEL);
    if (c.corporate) Set(HKEY_LOCAL_MACHINE, L"corporate", c.corporate);
    EXPECT_EQ(IsCorporateInstall(), c.is_corporate);
    EXPECT_EQ(HasNonCorporateInstall(), c.non_corporate);
    EXPECT_EQ(HasCorporateSystemInstall(), c.corporate_system);
  }
}

// With no install, or only a user install, the result is the shell's Program Files folder plus the
// fixed suffix. A system install's directory replaces it.
TEST_F(ExistingInstallTest, ProgramFilesInstallDirPrefersTheSystemInstallation) {
  wchar_t program_files[MAX_PATH] = {};
  ASSERT_EQ(::SHGetFolderPathW(nullptr, CSIDL_PROGRAM_FILES, nullptr, SHGFP_TYPE_CURRENT, program_files), S_OK);
  EXPECT_EQ(GetProgramFilesInstallDir(), std::wstring(program_files) + L"\\Korvel\\KorvelBrowser\\Application");
  Install(USER_LEVEL);
  EXPECT_EQ(GetProgramFilesInstallDir(), std::wstring(program_files) + L"\\Korvel\\KorvelBrowser\\Application");
  Install(SYSTEM_LEVEL);
  EXPECT_EQ(GetProgramFilesInstallDir(), application_dir_);
}

TEST(ProgramFilesDirFromEnvironment, TakesOnlyAnExistingAbsolutePath) {
  test::ScopedTempDir dir;
  // Drops the trailing backslash, so the first case is an existing absolute directory without one.
  const std::wstring existing = dir.path().substr(0, dir.path().size() - 1);
  struct Case {
    std::wstring value;  // empty: unset
    bool usable;
  } cases[] = {
      {existing, true},
      {existing + L"\\" + std::wstring(300, L'x'), false},  // longer than any path the check accepts
      {existing + L"\\missing", false},
      {existing + L"\\..\\" + existing.substr(existing.find_last_of(L'\\') + 1), false},
      {L"Windows", false},
      {L"", false},
  };
  for (const Case& c : cases) {
    // An empty case value unsets PROGRAMFILES instead of setting it to an empty string.
    const test::ScopedEnvironmentVariable program_files(L"PROGRAMFILES", c.value.empty() ? nullptr : c.value.c_str());
    EXPECT_EQ(ProgramFilesDirFromEnvironment(), c.usable ? c.value : L"") << c.value;
  }
}

}  // namespace
}  // namespace installer
