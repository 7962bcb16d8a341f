// The installer data files written from this program's resources (the test program carries the
// installer's own data resources): where they go, what a switch names, and what a failed write leaves.
#include <windows.h>
// The JSON value's accessor, not the GDI function.
#undef GetObject

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "base/base64.h"
#include "base/json_reader.h"
#include "base/json_value.h"
#include "base/temp_path.h"
#include "base/unbiased_interrupt_time_win.h"
#include "base/utf_string.h"
#include "base/windows_version.h"
#include "gtest_support/log_capture.h"
#include "lite_installer/command_line.h"
#include "lite_installer/config/brand_package_info.h"
#include "lite_installer/config/distrib_info_params.h"
#include "lite_installer/elevation/elevated_copy_starter_win.h"
#include "lite_installer/install/installer.h"
#include "lite_installer/install/installer_data_files_win.h"
#include "lite_installer/install/installer_ui.h"
#include "lite_installer/install/setup_command_line.h"
#include "lite_installer/switches.h"
#include "null_installer_ui.h"
#include "test_support_win.h"

namespace lite_installer {
namespace {

// The exact bytes of resource 305, which is written as master_preferences. The tests compare whole
// files against this text, so its indentation, line breaks and member order must match the
// resource byte for byte.
constexpr char kMasterPreferences[] = R"({
    "kv": {
        "master_preferences_migrator": {
            "local_state": [
                "intl.app_locale",
                "kv.custo_tab_strip.layout",
                "kv.statistics.enabled"
            ],
            "user_prefs": []
        },
        "welcome_page": "chrome://welcome-page"
    }
})";

// True only for a captured line that has warning severity and whose message equals |message|
// entirely. A longer message, or the same text at another severity, does not count.
bool LoggedWarning(const test::ScopedLogCapture& log, const std::string& message) {
  for (const test::CapturedLine& line : log.lines()) {
    if (line.severity == base::LOG_WARNING && line.message == message) return true;
  }
  return false;
}

// A saved seed: exactly the four string members, a Last-Modified date, Base64 seed and signature.
void ExpectSeedFile(const std::string& text) {
  // An ASSERT that fails here returns from this helper only, and the calling test goes on to its
  // next check.
  base::JsonValue root;
  std::string error;
  ASSERT_TRUE(base::ParseJson(text, &root, &error)) << error;
  ASSERT_TRUE(root.is_object());
  // Exactly four members: together with the loop below, this means no member is missing and there
  // are no extras.
  EXPECT_EQ(root.GetObject().size(), 4u);
  for (const char* member :
       {"variations_country", "variations_last_modified_time", "variations_seed_base64", "variations_seed_signature"}) {
    const base::JsonValue* value = root.FindPath(member);
    ASSERT_TRUE(value && value->is_string()) << member;
  }
  EXPECT_EQ(root.FindPath("variations_country")->GetString(), "");
  const std::string& date = root.FindPath("variations_last_modified_time")->GetString();
  EXPECT_EQ(date.size(), 29u) << date;  // "Tue, 04 Mar 2025 10:30:00 GMT"
  EXPECT_EQ(date.substr(date.size() - 4), " GMT");
  std::string seed, signature;
  // Both Base64 values must decode and must not be empty, so a file that merely has the right
  // shape but carries no data fails.
  EXPECT_TRUE(base::Base64Decode(root.FindPath("variations_seed_base64")->GetString(), &seed));
  EXPECT_FALSE(seed.empty());
  EXPECT_TRUE(base::Base64Decode(root.FindPath("variations_seed_signature")->GetString(), &signature));
  EXPECT_FALSE(signature.empty());
}

// Writes through the real resources, remembering what it was asked to write.
class RecordingWriter : public InstallerDataFiles::ResourceWriter {
 public:
  // The path is recorded before the real write, so a write that fails still counts in |written|.
  bool WriteResource(const wchar_t* name, const std::wstring& path) override {
    written.push_back(path);
    return InstallerDataFiles::WriteResourceToFile(name, path);
  }
  std::vector<std::wstring> written;
};

// Integer resource ids always count as present, and only the string name "VARIATIONS" is reported
// missing. Passed to the constructor, it leaves the variations path empty.
bool NoVariationsSeed(const wchar_t* name) { return IS_INTRESOURCE(name) || std::wstring(name) != L"VARIATIONS"; }

class InstallerDataFilesTest : public ::testing::Test {
 protected:
  // A fresh directory for each test. Its path ends with a separator, since the expected paths
  // append file names to it directly.
  test::ScopedTempDir temp_;
};

TEST_F(InstallerDataFilesTest, WritesAllFilesIntoTheTemporaryDirectory) {
  const InstallerDataFiles files(CommandLine(L"lite.exe"), temp_.path());
  const std::wstring dir = temp_.path();
  const InstallerDataFilePaths& paths = files.paths();
  EXPECT_EQ(paths.installer_data, dir + L"master_preferences");
  EXPECT_EQ(paths.clids, dir + L"clids.xml");
  EXPECT_EQ(paths.website_icon, dir + L"website.ico");
  EXPECT_EQ(paths.abt_config, dir + L"abt_config_resource");
  EXPECT_EQ(paths.variations, dir + L"variations_resource");
  EXPECT_FALSE(test::FileExists(paths.installer_data)) << "deciding a path writes nothing";

  RecordingWriter writer;
  test::ScopedLogCapture log;
  files.WriteFiles(&writer);
  EXPECT_EQ(test::ReadFileBytes(paths.installer_data), kMasterPreferences);

  const std::string clids = test::ReadFileBytes(paths.clids);
  EXPECT_EQ(clids.size(), 587u);
  EXPECT_EQ(clids.rfind("<?xml version=\"1.0\" encoding=\"windows-1251\"?>", 0), 0u) << clids;
  EXPECT_NE(clids.find("setup=\"bar-only\">"), std::string::npos);
  // Each search starts at the previous slot's closing tag, so the slots must appear in the listed
  // order. If clid4 came before clid1, the search for clid4 would begin after clid1's end and
  // fail.
  size_t at = 0;
  for (const char* slot : {"clid1", "clid4", "clid5", "clid6", "clid7", "clid10", "clid15", "clid21", "clid25",
                           "clid28", "clid29", "clid30", "clid31", "clid32", "clid1010", "clid100004"}) {
    const std::string open = std::string("<") + slot + ">";
    const std::string close = std::string("</") + slot + ">";
    const size_t start = clids.find(open, at);
    ASSERT_NE(start, std::string::npos) << slot << " missing or out of order";
    const size_t end = clids.find(close, start);
    ASSERT_NE(end, std::string::npos) << slot;
    const std::string id = clids.substr(start + open.size(), end - start - open.size());
    EXPECT_FALSE(id.empty()) << slot;
    EXPECT_EQ(id.find_first_not_of("0123456789"), std::string::npos) << slot << ": " << id;
    at = end;
  }
  // The first "</vendor>" overall is also the first one after the last slot. So no vendor element
  // closes before all the slots have been seen.
  EXPECT_EQ(clids.find("</vendor>", at), clids.find("</vendor>"));

  ExpectSeedFile(test::ReadFileBytes(paths.abt_config));
  ExpectSeedFile(test::ReadFileBytes(paths.variations));
  // The two seed files come from different resources and must not be copies of each other.
  EXPECT_NE(test::ReadFileBytes(paths.abt_config), test::ReadFileBytes(paths.variations));

  // This build has no website icon: an empty file, a kept path and a warning.
  EXPECT_TRUE(test::FileExists(paths.website_icon));
  EXPECT_EQ(test::ReadFileBytes(paths.website_icon), "");
  EXPECT_TRUE(LoggedWarning(log, "Failed to extract resource 323"));
  // Exactly one log line: every other file was written without a message.
  EXPECT_EQ(log.lines().size(), 1u);
}

TEST_F(InstallerDataFilesTest, SwitchPathsAreUsedUntouched) {
  // The file name contains a space, so the command line below quotes each switch as a whole.
  const std::wstring clids = temp_.path() + L"my clids.xml";
  const std::wstring abt = temp_.path() + L"no such abt file";
  test::WriteFileBytes(clids, "distributor's own");
  const std::wstring line = L"lite.exe \"--clids-file=" + clids + L"\" \"--abt-config-resource-file=" + abt + L"\"";
  const InstallerDataFiles files(CommandLine::FromString(line), temp_.path());
  RecordingWriter writer;
  files.WriteFiles(&writer);

  EXPECT_EQ(files.paths().clids, clids);
  // The distributor's file is used but not overwritten, and no default clids file is made beside
  // it.
  EXPECT_EQ(test::ReadFileBytes(clids), "distributor's own");
  EXPECT_FALSE(test::FileExists(temp_.path() + L"clids.xml"));
  // Not checked either: a named file that does not exist stays named and is not created.
  EXPECT_EQ(files.paths().abt_config, abt);
  EXPECT_FALSE(test::FileExists(abt));
  EXPECT_FALSE(test::FileExists(temp_.path() + L"abt_config_resource"));
  EXPECT_EQ(files.paths().installer_data, temp_.path() + L"master_preferences");
  // Three of the five files are written: master_preferences, the website icon and the variations
  // seed. The two files named by switches are skipped.
  EXPECT_EQ(writer.written.size(), 3u);

  // The installer hands the same paths to setup.
  const BrandPackageInfo brand(temp_.path());
  // A null UI and null params, with no tasks started: only the setup command line is built from
  // the same switches.
  Installer installer(CommandLine::FromString(line), nullptr, &brand, nullptr, /*start_tasks=*/false);
  const CommandLine setup = installer.BuildSetupCommandLine(L"C:\\setup.arc", true);
  EXPECT_EQ(setup.GetSwitchValue(switches::kClidsFile), clids);
  EXPECT_EQ(setup.GetSwitchValue(switches::kAbtConfigResourceFile), abt);
  // A seed not named by a switch still goes to its default place in the temporary directory.
  EXPECT_EQ(setup.GetSwitchValue(switches::kVariationsResourceFile), temp_.path() + L"variations_resource");
}

TEST_F(InstallerDataFilesTest, ASeedThisProgramLacksIsNeverNamed) {
  const InstallerDataFiles files(CommandLine(L"lite.exe"), temp_.path(), &NoVariationsSeed);
  // The seed the resource check reports missing gets no path at all, while the other seed keeps
  // its default one.
  EXPECT_EQ(files.paths().variations, L"");
  EXPECT_EQ(files.paths().abt_config, temp_.path() + L"abt_config_resource");
  RecordingWriter writer;
  files.WriteFiles(&writer);
  EXPECT_FALSE(test::FileExists(temp_.path() + L"variations_resource"));
  // The four other files are written, and the seed without a path is skipped.
  EXPECT_EQ(writer.written.size(), 4u);
}

// Paths never change once decided; a seed that cannot be written whole is removed rather than left cut.
TEST_F(InstallerDataFilesTest, AFailedWriteKeepsThePathAndLeavesNoCutSeed) {
  class CuttingWriter : public InstallerDataFiles::ResourceWriter {
   public:
    // Leaves a cut-off prefix in the file and then reports failure, as an interrupted write would.
    bool WriteResource(const wchar_t*, const std::wstring& path) override {
      test::WriteFileBytes(path, "{\"variations_cou");
      return false;
    }
  } writer;
  const InstallerDataFiles files(CommandLine(L"lite.exe"), temp_.path());
  const InstallerDataFilePaths before = files.paths();
  test::ScopedLogCapture log;
  files.WriteFiles(&writer);
  EXPECT_EQ(files.paths().abt_config, before.abt_config);
  EXPECT_EQ(files.paths().variations, before.variations);
  // Both seed files are deleted after the failed write, although the writer left content in them.
  EXPECT_FALSE(test::FileExists(before.abt_config));
  EXPECT_FALSE(test::FileExists(before.variations));
  // A file that is not a seed keeps whatever the failed write left in it.
  EXPECT_TRUE(test::FileExists(before.clids));
  // One failure is logged by resource number and another by file name. Only these two warnings are
  // checked, not how many warnings there are.
  EXPECT_TRUE(LoggedWarning(log, "Failed to extract resource 305"));
  EXPECT_TRUE(LoggedWarning(log, "Failed to extract resource abt_config_resource"));
}

// Without a temporary directory a data file would be written wherever the current directory is:
// only the files switches name are used, and nothing is written.
TEST_F(InstallerDataFilesTest, WithoutATemporaryDirectoryNothingIsWritten) {
  // An empty temporary directory: only the path given by the switch can be set.
  const InstallerDataFiles files(CommandLine::FromString(L"lite.exe --clids-file=C:\\d\\clids.xml"), L"");
  RecordingWriter writer;
  files.WriteFiles(&writer);
  // The writer is never called, not even for the file the switch names.
  EXPECT_TRUE(writer.written.empty());
  EXPECT_EQ(files.paths().clids, L"C:\\d\\clids.xml");
  // A file that no switch names gets an empty path rather than a relative one.
  EXPECT_EQ(files.paths().installer_data, L"");
  EXPECT_EQ(files.paths().variations, L"");
}

TEST_F(InstallerDataFilesTest, ExtractResourceToFile) {
  Installer installer(CommandLine::FromString(L"lite.exe"), nullptr, nullptr, nullptr, /*start_tasks=*/false);
  const std::wstring path = temp_.path() + L"out";
  // Longer than any resource written below, so a leftover tail of it would show up in the byte
  // comparisons.
  test::WriteFileBytes(path, "older and longer content than the resource");

  // By number and by name, replacing what was there.
  EXPECT_TRUE(installer.ExtractResourceToFile(305, path));
  // Exact equality shows that the file was truncated, not just overwritten from its start.
  EXPECT_EQ(test::ReadFileBytes(path), kMasterPreferences);
  // By string name this time. It replaces the master preferences content just written.
  EXPECT_TRUE(installer.ExtractResourceToFile(L"ABT_CONFIG", path));
  ExpectSeedFile(test::ReadFileBytes(path));

  // A missing resource still leaves an empty file.
  EXPECT_FALSE(installer.ExtractResourceToFile(323, path));
  EXPECT_TRUE(test::FileExists(path));
  EXPECT_EQ(test::ReadFileBytes(path), "");

  // Content that cannot reach its file is not reported as extracted.
  EXPECT_FALSE(installer.ExtractResourceToFile(306, temp_.path() + L"missing dir\\clids.xml"));
}

}  // namespace
}  // namespace lite_installer
