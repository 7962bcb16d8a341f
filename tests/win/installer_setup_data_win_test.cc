// The installer data files written from this program's resources (the test program carries the
// installer's own data resources), and setup's command line as the Installer assembles it from its
// brand info, distribution parameters, options and data files.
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
#include "lite_installer/install/setup_command_line.h"
#include "lite_installer/install/installer_data_files_win.h"
#include "lite_installer/install/installer_ui.h"
#include "lite_installer/switches.h"
#include "null_installer_ui.h"
#include "test_support_win.h"

namespace lite_installer {
namespace {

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

// The window handle 0x10203 is 1·65536 + 2·256 + 3 = 66051, which is why the expected setup
// command line carries --progress-window=66051.
class FixedWindowUi : public test::NullInstallerUi {
 public:
  uintptr_t GetWindowHandle() override { return 0x10203; }
};

// Passes start_tasks=false, so no background tasks start. The task path switches
// (variations-update-path and the like) then never appear in the setup command lines these tests
// compare exactly.
class DataTestInstaller : public Installer {
 public:
  DataTestInstaller(const std::wstring& own_command_line, InstallerUi* ui, const BrandPackageInfo* brand,
                    const DistribInfoParams* params)
      : Installer(CommandLine::FromString(own_command_line), ui, brand, params, /*start_tasks=*/false) {}
};

// Stands in for the interrupt clock. Every time the installer reads through it comes out as
// 424242, in both install_button_time and installation_start_time, and in the switches built from
// them.
int64_t FixedInterruptTime() { return 424242; }

// Needs an exact match of both severity and the whole message; a warning that only contains the
// text does not count.
bool LoggedWarning(const test::ScopedLogCapture& log, const std::string& message) {
  for (const test::CapturedLine& line : log.lines()) {
    if (line.severity == base::LOG_WARNING && line.message == message) return true;
  }
  return false;
}

// A saved seed: exactly the four string members, a Last-Modified date, Base64 seed and signature.
void ExpectSeedFile(const std::string& text) {
  base::JsonValue root;
  std::string error;
  ASSERT_TRUE(base::ParseJson(text, &root, &error)) << error;
  ASSERT_TRUE(root.is_object());
  // Exactly four members, so an extra member in the saved seed fails the check even when the
  // required four are all present.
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
  // Decoding must succeed and give non-empty bytes, so an empty string, although valid Base64, is
  // rejected here.
  EXPECT_TRUE(base::Base64Decode(root.FindPath("variations_seed_base64")->GetString(), &seed));
  EXPECT_FALSE(seed.empty());
  EXPECT_TRUE(base::Base64Decode(root.FindPath("variations_seed_signature")->GetString(), &signature));
  EXPECT_FALSE(signature.empty());
}

// Writes through the real resources, remembering what it was asked to write.
class RecordingWriter : public InstallerDataFiles::ResourceWriter {
 public:
  // Records the path before writing, so a write that then fails is still counted in written.
  bool WriteResource(const wchar_t* name, const std::wstring& path) override {
    written.push_back(path);
    return InstallerDataFiles::WriteResourceToFile(name, path);
  }
  std::vector<std::wstring> written;
};

// Used as the predicate for which resources exist. Every numeric resource ID counts as present
// without a lookup, and a named resource counts as present unless it is exactly L"VARIATIONS".
bool NoVariationsSeed(const wchar_t* name) { return IS_INTRESOURCE(name) || std::wstring(name) != L"VARIATIONS"; }

class InstallerDataFilesTest : public ::testing::Test {
 protected:
  // The directory path is joined to file names with plain concatenation throughout, so it is
  // expected to end with a separator.
  test::ScopedTempDir temp_;
};

TEST_F(InstallerDataFilesTest, WritesAllFilesIntoTheTemporaryDirectory) {
  // Constructing the object only decides the five paths; nothing reaches the disk until
  // WriteFiles.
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
  // Capture starts just before writing, so the single line expected at the end must come from
  // WriteFiles itself.
  test::ScopedLogCapture log;
  files.WriteFiles(&writer);
  // The comparison is byte for byte, so the raw string's indentation and line breaks must match
  // the resource exactly.
  EXPECT_EQ(test::ReadFileBytes(paths.installer_data), kMasterPreferences);

  const std::string clids = test::ReadFileBytes(paths.clids);
  // The exact size pins the whole resource, including the bytes this test does not parse.
  EXPECT_EQ(clids.size(), 587u);
  // rfind with start position 0 can only match at offset 0, so this is a prefix test.
  EXPECT_EQ(clids.rfind("<?xml version=\"1.0\" encoding=\"windows-1251\"?>", 0), 0u) << clids;
  EXPECT_NE(clids.find("setup=\"bar-only\">"), std::string::npos);
  // Each search begins where the previous slot closed. A slot that is present but out of order
  // fails, for example clid5 found only before the end of clid4.
  size_t at = 0;
  for (const char* slot : {"clid1", "clid4", "clid5", "clid6", "clid7", "clid10", "clid15", "clid21", "clid25",
                           "clid28", "clid29", "clid30", "clid31", "clid32", "clid1010", "clid100004"}) {
    const std::string open = std::string("<") + slot + ">";
    const std::string close = std::string("</") + slot + ">";
    const size_t start = clids.find(open, at);
    ASSERT_NE(start, std::string::npos) << slot << " missing or out of order";
    const size_t end = clids.find(close, start);
    ASSERT_NE(end, std::string::npos) << slot;
    // The text between the open and close tags; it must be a non-empty run of decimal digits.
    const std::string id = clids.substr(start + open.size(), end - start - open.size());
    EXPECT_FALSE(id.empty()) << slot;
    EXPECT_EQ(id.find_first_not_of("0123456789"), std::string::npos) << slot << ": " << id;
    at = end;
  }
  // Equal only if no </vendor> lies before the last slot's close, so every slot sits inside the
  // first vendor element.
  EXPECT_EQ(clids.find("</vendor>", at), clids.find("</vendor>"));

  ExpectSeedFile(test::ReadFileBytes(paths.abt_config));
  ExpectSeedFile(test::ReadFileBytes(paths.variations));
  // The two seed resources have the same shape but must not be the same data.
  EXPECT_NE(test::ReadFileBytes(paths.abt_config), test::ReadFileBytes(paths.variations));

  // This build has no website icon: an empty file, a kept path and a warning.
  EXPECT_TRUE(test::FileExists(paths.website_icon));
  EXPECT_EQ(test::ReadFileBytes(paths.website_icon), "");
  // Only the icon fails, and the warning names it by its numeric resource ID.
  EXPECT_TRUE(LoggedWarning(log, "Failed to extract resource 323"));
  EXPECT_EQ(log.lines().size(), 1u);
}

TEST_F(InstallerDataFilesTest, SwitchPathsAreUsedUntouched) {
  const std::wstring clids = temp_.path() + L"my clids.xml";
  const std::wstring abt = temp_.path() + L"no such abt file";
  test::WriteFileBytes(clids, "distributor's own");
  // Both paths contain spaces, so each whole switch is quoted to keep it one argument.
  const std::wstring line = L"lite.exe \"--clids-file=" + clids + L"\" \"--abt-config-resource-file=" + abt + L"\"";
  const InstallerDataFiles files(CommandLine::FromString(line), temp_.path());
  RecordingWriter writer;
  files.WriteFiles(&writer);

  EXPECT_EQ(files.paths().clids, clids);
  EXPECT_EQ(test::ReadFileBytes(clids), "distributor's own");
  EXPECT_FALSE(test::FileExists(temp_.path() + L"clids.xml"));
  // Not checked either: a named file that does not exist stays named and is not created.
  EXPECT_EQ(files.paths().abt_config, abt);
  EXPECT_FALSE(test::FileExists(abt));
  EXPECT_FALSE(test::FileExists(temp_.path() + L"abt_config_resource"));
  EXPECT_EQ(files.paths().installer_data, temp_.path() + L"master_preferences");
  // Five files, two of them named by switches, leaves three writes: installer data, icon and
  // variations.
  EXPECT_EQ(writer.written.size(), 3u);

  // The installer hands the same paths to setup.
  const BrandPackageInfo brand(temp_.path());
  // A null UI and null params are enough here; only the data file paths are being checked.
  DataTestInstaller installer(line, nullptr, &brand, nullptr);
  // With true, the clids, installer data and icon switches are included; the false form in the
  // next fixture leaves those three out.
  const CommandLine setup = installer.BuildSetupCommandLine(L"C:\\setup.arc", true);
  EXPECT_EQ(setup.GetSwitchValue(switches::kClidsFile), clids);
  EXPECT_EQ(setup.GetSwitchValue(switches::kAbtConfigResourceFile), abt);
  // Not named by a switch, so setup gets the default path in the temporary directory.
  EXPECT_EQ(setup.GetSwitchValue(switches::kVariationsResourceFile), temp_.path() + L"variations_resource");
}

TEST_F(InstallerDataFilesTest, ASeedThisProgramLacksIsNeverNamed) {
  const InstallerDataFiles files(CommandLine(L"lite.exe"), temp_.path(), &NoVariationsSeed);
  // The predicate rules this seed out, so its path stays empty and no switch can name a file that
  // was never written.
  EXPECT_EQ(files.paths().variations, L"");
  EXPECT_EQ(files.paths().abt_config, temp_.path() + L"abt_config_resource");
  RecordingWriter writer;
  files.WriteFiles(&writer);
  EXPECT_FALSE(test::FileExists(temp_.path() + L"variations_resource"));
  // Five files less the variations seed gives four writes.
  EXPECT_EQ(writer.written.size(), 4u);
}

// Paths never change once decided; a seed that cannot be written whole is removed rather than left cut.
TEST_F(InstallerDataFilesTest, AFailedWriteKeepsThePathAndLeavesNoCutSeed) {
  // Leaves a truncated JSON fragment behind and then reports failure, like a write cut off
  // partway.
  class CuttingWriter : public InstallerDataFiles::ResourceWriter {
   public:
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
  // Both seed files are deleted after their failed writes, while the same partial content written
  // to clids is left in place.
  EXPECT_FALSE(test::FileExists(before.abt_config));
  EXPECT_FALSE(test::FileExists(before.variations));
  EXPECT_TRUE(test::FileExists(before.clids));
  // A numeric resource is named by its number in the warning and a named resource by its name.
  EXPECT_TRUE(LoggedWarning(log, "Failed to extract resource 305"));
  EXPECT_TRUE(LoggedWarning(log, "Failed to extract resource abt_config_resource"));
}

// Without a temporary directory a data file would be written wherever the current directory is:
// only the files switches name are used, and nothing is written.
TEST_F(InstallerDataFilesTest, WithoutATemporaryDirectoryNothingIsWritten) {
  // An empty temporary directory: only paths that switches give survive, and all others stay
  // empty.
  const InstallerDataFiles files(CommandLine::FromString(L"lite.exe --clids-file=C:\\d\\clids.xml"), L"");
  RecordingWriter writer;
  files.WriteFiles(&writer);
  // Even the switch-named clids path is not written, since nothing at all is written here.
  EXPECT_TRUE(writer.written.empty());
  EXPECT_EQ(files.paths().clids, L"C:\\d\\clids.xml");
  EXPECT_EQ(files.paths().installer_data, L"");
  EXPECT_EQ(files.paths().variations, L"");
}

TEST_F(InstallerDataFilesTest, ExtractResourceToFile) {
  // Extraction needs no UI, brand or parameters, so all three are null.
  DataTestInstaller installer(L"lite.exe", nullptr, nullptr, nullptr);
  const std::wstring path = temp_.path() + L"out";
  // Longer than the resource, so a write that did not truncate would leave a tail and fail the
  // comparisons below.
  test::WriteFileBytes(path, "older and longer content than the resource");

  // By number and by name, replacing what was there.
  EXPECT_TRUE(installer.ExtractResourceToFile(305, path));
  EXPECT_EQ(test::ReadFileBytes(path), kMasterPreferences);
  // Looking up by name gives a seed file in the same shape that WriteFiles produces.
  EXPECT_TRUE(installer.ExtractResourceToFile(L"ABT_CONFIG", path));
  ExpectSeedFile(test::ReadFileBytes(path));

  // A missing resource still leaves an empty file.
  EXPECT_FALSE(installer.ExtractResourceToFile(323, path));
  EXPECT_TRUE(test::FileExists(path));
  EXPECT_EQ(test::ReadFileBytes(path), "");

  // Content that cannot reach its file is not reported as extracted.
  EXPECT_FALSE(installer.ExtractResourceToFile(306, temp_.path() + L"missing dir\\clids.xml"));
}

class InstallerSetupCommandLineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The forced test IDs combine with the parameters' testids=77/x: "123/-1" becomes 123 and
    // "45/2" stays, giving --testids=123;45/2;77/x.
    brand_.ApplyBrandInfo(R"({"brand_id": "acme", "brand_name": "acme_brand", "partner_id": "p9",
                               "forced_testids": ["123/-1", "45/2"],
                               "overridden_features": {"ProgramFilesInstallation": {"enabled": true}}})");
    params_.SetRawText("uts2=1&uac=2&testids=77/x");
  }

  test::ScopedTempDir temp_;
  // Initialised from temp_, which works only because temp_ is declared, and therefore constructed,
  // first.
  BrandPackageInfo brand_{temp_.path()};
  DistribInfoParams params_;
  FixedWindowUi ui_;
};

TEST_F(InstallerSetupCommandLineTest, FromTheInstallersState) {
  // On 6.2 and 6.3 the make-default choice is dropped (see MakeDefaultIsIgnoredOnWindows8), so a
  // Windows 10 version keeps it.
  base::ScopedOsVersionOverride windows10({10, 0, 19045, 0});
  DataTestInstaller installer(L"C:\\dl\\lite.exe --brand-name=auto --silent", &ui_, &brand_, &params_);
  installer.set_clocks_for_testing(nullptr, &FixedInterruptTime);
  // Must come before BuildSetupCommandLine; without it the clids and installerdata switches carry
  // no paths (see NoUiNoChoices).
  installer.WriteInstallerDataFiles();
  installer.choices().SetMakeDefault(true, base::GetWindowsVersion());
  installer.choices().send_statistics = 1;
  installer.choices().install_kvpin = false;
  installer.window_statistics().SetBrowserPresence("user");
  installer.elevation().set_uac_declined(true);
  // Pressing the button and then continuing stamps both times from the fixed clock, giving 424242
  // twice.
  installer.OnInstallButtonPressed();
  installer.ContinueInstallation();
  EXPECT_EQ(installer.choices().install_button_time, 424242);
  EXPECT_EQ(installer.choices().installation_start_time, 424242);

  // Paths hold backslashes, so they are rendered quoted.
  const std::string dir = base::WideToUtf8(temp_.path());
  // Adds the quotes that a rendered argument gets when it holds a path.
  const auto in_dir = [&dir](const char* name) { return "\"" + dir + name + "\""; };
  const std::string seeds = " --abt-config-resource-file=" + in_dir("abt_config_resource");
  const std::string brand = " --brand-name=acme_brand --browser-present=user";
  const std::string choices =
      " --disable-uac --disablekvpin --install-start-time-no-uac=424242 --installer-brand-id=acme"
      " --installer-partner-id=p9";
  const std::string rest =
      " --make-browser-default-after-import --ok-button-pressed-time=424242 --progress-window=66051"
      " --send-statistics --show-uac-at-browser-start --silent --testids=123;45/2;77/x --use-task-scheduler2"
      " --variations-resource-file=" +
      in_dir("variations_resource") + " --verbose-logging";
  // Switches render sorted by name, so the expected pieces are joined in alphabetical order. Note
  // that --brand-name=acme_brand replaces the installer's own --brand-name=auto, and that --silent
  // is carried over.
  EXPECT_EQ(base::WideToUtf8(installer.BuildSetupCommandLine(L"C:\\Temp Dir\\kb1.tmp", true).GetCommandLineString()),
            "\"C:\\Temp Dir\\kb1.tmp\"" + seeds + brand + " --clids-file=" + in_dir("clids.xml") + choices +
                " --installerdata=" + in_dir("master_preferences") +
                " --korvel-website-icon-file=" + in_dir("website.ico") + rest);
  // The elevated copy receives the data files later; the brand's Program Files choice goes with it.
  const std::string elevated_rest =
      " --make-browser-default-after-import --ok-button-pressed-time=424242 --program-files-installation"
      " --progress-window=66051 --send-statistics --show-uac-at-browser-start --silent"
      " --testids=123;45/2;77/x --use-task-scheduler2 --variations-resource-file=" +
      in_dir("variations_resource") + " --verbose-logging";
  // The false form leaves out clids, installerdata and the icon, but adds
  // --program-files-installation from the brand's overridden feature.
  EXPECT_EQ(base::WideToUtf8(installer.BuildSetupCommandLine(L"fake_browser_arc", false).GetCommandLineString()),
            "fake_browser_arc" + seeds + brand + choices + elevated_rest);
}

TEST_F(InstallerSetupCommandLineTest, NoUiNoChoices) {
  // No UI gives --progress-window=0, and no brand means no brand, partner or brand-name switches.
  DataTestInstaller installer(L"lite.exe --system-level", nullptr, nullptr, &params_);
  EXPECT_FALSE(installer.choices().make_default);
  EXPECT_EQ(installer.choices().send_statistics, 0);
  EXPECT_TRUE(installer.choices().install_kvpin);
  EXPECT_TRUE(installer.launch_allowed());
  EXPECT_FALSE(installer.elevation().uac_declined());
  // `system-level` sets the elevation mode to 0 whatever "uac" says.
  EXPECT_EQ(base::WideToUtf8(installer.BuildSetupCommandLine(L"setup.arc", true).GetCommandLineString()),
            "setup.arc --clids-file --installerdata --progress-window=0 --system-level --testids=77/x"
            " --use-task-scheduler2 --verbose-logging");
}

TEST_F(InstallerSetupCommandLineTest, MakeDefaultIsIgnoredOnWindows8) {
  // Only versions 6.2 and 6.3 drop the choice; 5.1, 6.1 and every 10.0 build keep it.
  struct Case {
    base::OsVersionNumbers version;
    bool kept;
  } cases[] = {
      {{6, 1, 7601, 0}, true},   {{6, 2, 9200, 0}, false},  {{6, 3, 9600, 0}, false},
      {{10, 0, 10240, 0}, true}, {{10, 0, 22631, 0}, true}, {{5, 1, 2600, 0}, true},
  };
  for (const Case& c : cases) {
    base::ScopedOsVersionOverride version(c.version);
    DataTestInstaller installer(L"lite.exe", nullptr, &brand_, nullptr);
    installer.choices().SetMakeDefault(true, base::GetWindowsVersion());
    EXPECT_EQ(installer.choices().make_default, c.kept) << c.version.major << "." << c.version.minor;
    // The setup switch must follow the stored choice, not the request to set it.
    EXPECT_EQ(installer.BuildSetupCommandLine(L"s", true).HasSwitch(switches::kMakeBrowserDefaultAfterImport), c.kept);
  }
}

TEST_F(InstallerSetupCommandLineTest, LaunchAllowedAndTheSwitch) {
  {
    DataTestInstaller installer(L"lite.exe", nullptr, nullptr, nullptr);
    EXPECT_TRUE(installer.ShouldLaunchBrowser());
    CommandLine line(L"x");
    // Adds the switch only when launching is not allowed, so the first call leaves the line
    // unchanged.
    AddDoNotLaunchSwitch(installer.launch_allowed(), &line);
    EXPECT_FALSE(line.HasSwitch(switches::kDoNotLaunchBrowser));
    installer.set_launch_allowed(false);
    EXPECT_FALSE(installer.ShouldLaunchBrowser());
    AddDoNotLaunchSwitch(installer.launch_allowed(), &line);
    EXPECT_TRUE(line.HasSwitch(switches::kDoNotLaunchBrowser));
  }
  // The installer's own --do-not-launch-browser switch disables launching from the start.
  DataTestInstaller installer(L"lite.exe --do-not-launch-browser", nullptr, nullptr, nullptr);
  EXPECT_FALSE(installer.ShouldLaunchBrowser());
}

TEST(UnbiasedInterruptTime, FallsBackToTheTickCounts) {
  const int64_t now = base::UnbiasedInterruptTimeMicros();
  EXPECT_GT(now, 0);
  EXPECT_GE(base::UnbiasedInterruptTimeMicros(), now);
  // Without the unbiased time (before Windows 7): the 64-bit tick count, else the 32-bit one (XP).
  // (Not declared for the oldest target systems, so looked up like the installer does.)
  const auto tick_count64 = reinterpret_cast<base::GetTickCount64Function>(
      reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "GetTickCount64")));
  ASSERT_NE(tick_count64, nullptr);
  // Milliseconds times 1000 gives microseconds; together with the second read this brackets the
  // fallback's result.
  const int64_t before64 = static_cast<int64_t>(tick_count64()) * 1000;
  const int64_t from64 = base::UnbiasedInterruptTimeMicrosWith(nullptr, tick_count64);
  EXPECT_GE(from64, before64);
  EXPECT_LE(from64, static_cast<int64_t>(tick_count64()) * 1000);
  const int64_t before32 = static_cast<int64_t>(::GetTickCount()) * 1000;
  const int64_t from32 = base::UnbiasedInterruptTimeMicrosWith(nullptr, nullptr);
  EXPECT_GE(from32, before32);
  EXPECT_LE(from32, static_cast<int64_t>(::GetTickCount()) * 1000);
  // The 32-bit path converts whole milliseconds, so the result is always a multiple of 1000; for
  // example, 5000 ms gives 5,000,000 µs.
  EXPECT_EQ(from32 % 1000, 0);
  // The installer's real clock reaches the button time.
  DataTestInstaller installer(L"lite.exe", nullptr, nullptr, nullptr);
  installer.OnInstallButtonPressed();
  EXPECT_GT(installer.choices().install_button_time, 0);
}

}  // namespace
}  // namespace lite_installer

namespace lite_installer {
namespace {

// The whole hand-over: setup's command line built from a real installer (brand, distribution
// parameters, data files, background tasks), started through RunModule, and read back from what
// the stand-in setup received.
TEST_F(InstallerSetupCommandLineTest, TheStandInSetupReceivesTheWholeHandOver) {
  base::ScopedOsVersionOverride windows10({10, 0, 19045, 0});
  const std::wstring standin = test::SelfDirectory() + L"standin\\standin_setup.exe";
  ASSERT_TRUE(test::FileExists(standin));
  const std::wstring behaviour = temp_.path() + L"behaviour.txt";
  const std::wstring record = temp_.path() + L"received.txt";
  test::WriteFileBytes(behaviour, "record=" + base::WideToUtf8(record) + "\nexit_code=0\n");
  ::SetEnvironmentVariableW(L"KORVEL_STANDIN_BEHAVIOUR", behaviour.c_str());

  const std::wstring own =
      L"C:\\dl\\lite.exe --silent --distr-info-params=banerid=b1&uts2=1&webntp=1&scup=1&pwexp=w1 --x-unknown=kept";
  DistribInfoParams params;
  // Parses --distr-info-params from the same command line that the installer gets, using the
  // temporary directory.
  ASSERT_TRUE(params.Init(CommandLine::FromString(own), temp_.path()));
  {
    // Tasks are started here so that their path switches appear. The block destroys the installer
    // before the variable is cleared and the record is read.
    Installer installer(CommandLine::FromString(own), nullptr, &brand_, &params, /*start_tasks=*/true);
    installer.WriteInstallerDataFiles();
    ASSERT_TRUE(installer.RunModule(standin, installer.BuildSetupCommandLine(standin, true)));
    EXPECT_EQ(installer.result(), 0);
  }
  ::SetEnvironmentVariableW(L"KORVEL_STANDIN_BEHAVIOUR", nullptr);

  // Reading the record back through CommandLine parses it the same way the installer builds it, so
  // quoting round-trips.
  const CommandLine received = CommandLine::FromString(base::Utf8ToWide(test::ReadFileBytes(record)));
  EXPECT_EQ(received.GetProgram(), standin);
  const std::string dir = base::WideToUtf8(temp_.path());
  std::map<std::string, std::string> switches;
  // A map compares switches regardless of their order on the line.
  for (const auto& [name, value] : received.GetSwitches()) switches[name] = base::WideToUtf8(value);
  // The background tasks reserve their files in the system's temporary directory; the names are
  // theirs to choose.
  const std::string system_temp = base::WideToUtf8(base::GetTempDirectory());
  for (const char* task : {"variations-update-path", "abt-update-path", "webntp-path", "server-config-bundle-path",
                           "preloaded-wallpaper-bundle-path"}) {
    SCOPED_TRACE(task);
    ASSERT_EQ(switches.count(task), 1u);
    // A prefix test: each task path must lie inside the system temporary directory and be longer
    // than it.
    EXPECT_EQ(switches[task].rfind(system_temp, 0), 0u) << switches[task];
    EXPECT_GT(switches[task].size(), system_temp.size());
    // Removed so that the exact comparison below covers only the switches this test fixes.
    switches.erase(task);
  }
  // progress-window is 0 because no UI was given, and testids holds only the brand's IDs because
  // these parameters carry none. The unknown switch --x-unknown is passed through as it stands.
  const std::map<std::string, std::string> expected = {
      {"abt-config-resource-file", dir + "abt_config_resource"},
      {"brand-name", "acme_brand"},
      {"clids-file", dir + "clids.xml"},
      {"distr-info-file", dir + "distrib_info"},
      {"distr-info-params", "banerid=b1&uts2=1&webntp=1&scup=1&pwexp=w1"},
      {"installer-brand-id", "acme"},
      {"installer-partner-id", "p9"},
      {"installerdata", dir + "master_preferences"},
      {"korvel-website-icon-file", dir + "website.ico"},
      {"progress-window", "0"},
      {"silent", ""},
      {"source", "lite"},
      {"testids", "123;45/2"},
      {"use-task-scheduler2", ""},
      {"variations-resource-file", dir + "variations_resource"},
      {"verbose-logging", ""},
      {"x-unknown", "kept"},
  };
  // Exact equality, so any extra or missing switch fails.
  EXPECT_EQ(switches, expected);
}

}  // namespace
}  // namespace lite_installer
