// Setup's command line as the Installer assembles it from its brand info, distribution parameters,
// the user's choices and the data files, and as the stand-in setup receives it.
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

// Its fixed handle 0x10203 appears on setup's command line in decimal, as --progress-window=66051
// (1*65536 + 2*256 + 3).
class FixedWindowUi : public test::NullInstallerUi {
 public:
  uintptr_t GetWindowHandle() override { return 0x10203; }
};

// Installed as the interrupt-time clock, so both the install-button time and the installation
// start time read 424242 and can be matched exactly.
int64_t FixedInterruptTime() { return 424242; }

// Builds the installer's shared inputs once per test: a brand with forced test ids and an
// overridden Program Files feature, distribution parameters with their own test ids, and a UI with
// a fixed window handle.
class InstallerSetupCommandLineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The forced test ids "123/-1" and "45/2" reach setup as "123;45/2", ahead of the parameters'
    // own ids, so "123/-1" is rendered as "123".
    brand_.ApplyBrandInfo(R"({"brand_id": "acme", "brand_name": "acme_brand", "partner_id": "p9",
                               "forced_testids": ["123/-1", "45/2"],
                               "overridden_features": {"ProgramFilesInstallation": {"enabled": true}}})");
    // The expectations show uts2=1 turning into --use-task-scheduler2 and testids=77/x being
    // appended after the brand's ids.
    params_.SetRawText("uts2=1&uac=2&testids=77/x");
  }

  test::ScopedTempDir temp_;
  // Members are built in declaration order, so temp_ must stay above brand_, which is built from
  // its path.
  BrandPackageInfo brand_{temp_.path()};
  DistribInfoParams params_;
  FixedWindowUi ui_;
};

TEST_F(InstallerSetupCommandLineTest, FromTheInstallersState) {
  // On Windows 10, SetMakeDefault keeps the choice (see MakeDefaultIsIgnoredOnWindows8), so
  // --make-browser-default-after-import is expected.
  base::ScopedOsVersionOverride windows10({10, 0, 19045, 0});
  Installer installer(CommandLine::FromString(L"C:\\dl\\lite.exe --brand-name=auto --silent"), &ui_, &brand_, &params_,
                      /*start_tasks=*/false);
  // Only the interrupt-time clock is replaced; the first clock is passed as null.
  installer.set_clocks_for_testing(nullptr, &FixedInterruptTime);
  // Writes the data files into the temporary directory before the command line is built, so their
  // switches carry paths instead of standing bare as in NoUiNoChoices.
  installer.WriteInstallerDataFiles();
  installer.choices().SetMakeDefault(true, base::GetWindowsVersion());
  installer.choices().send_statistics = 1;
  installer.choices().install_kvpin = false;
  installer.window_statistics().SetBrowserPresence("user");
  installer.elevation().set_uac_declined(true);
  // The button press and the continuation are what record the two times checked below; both read
  // the fixed clock.
  installer.OnInstallButtonPressed();
  installer.ContinueInstallation();
  EXPECT_EQ(installer.choices().install_button_time, 424242);
  EXPECT_EQ(installer.choices().installation_start_time, 424242);

  // Paths hold backslashes, so they are rendered quoted.
  const std::string dir = base::WideToUtf8(temp_.path());
  // temp_.path() ends with a separator, since file names are appended to it directly, and the
  // quotes come from the backslashes.
  const auto in_dir = [&dir](const char* name) { return "\"" + dir + name + "\""; };
  // Switches come out in alphabetical order after the program, so the expected string is assembled
  // in that order from these pieces.
  const std::string seeds = " --abt-config-resource-file=" + in_dir("abt_config_resource");
  const std::string brand = " --brand-name=acme_brand --browser-present=user";
  // --disable-uac comes from the declined UAC, --disablekvpin from install_kvpin being false, and
  // the brand and partner ids from the brand info.
  const std::string choices =
      " --disable-uac --disablekvpin --install-start-time-no-uac=424242 --installer-brand-id=acme"
      " --installer-partner-id=p9";
  // --silent is carried over from the installer's own command line; --brand-name=auto was replaced
  // by the brand's name; --verbose-logging appears in every expected line in this file.
  const std::string rest =
      " --make-browser-default-after-import --ok-button-pressed-time=424242 --progress-window=66051"
      " --send-statistics --show-uac-at-browser-start --silent --testids=123;45/2;77/x --use-task-scheduler2"
      " --variations-resource-file=" +
      in_dir("variations_resource") + " --verbose-logging";
  // With true the data files are named on the line (clids, installerdata, website icon); the
  // program path holds a space and is quoted.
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
  // With false the data-file switches are left out, --program-files-installation is added, and the
  // unquoted program name has no space.
  EXPECT_EQ(base::WideToUtf8(installer.BuildSetupCommandLine(L"fake_browser_arc", false).GetCommandLineString()),
            "fake_browser_arc" + seeds + brand + choices + elevated_rest);
}

// With no UI, no brand and no calls to the choices, the defaults show through: no make-default,
// statistics 0, kvpin installed, launch allowed, UAC not declined.
TEST_F(InstallerSetupCommandLineTest, NoUiNoChoices) {
  Installer installer(CommandLine::FromString(L"lite.exe --system-level"), nullptr, nullptr, &params_,
                      /*start_tasks=*/false);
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

// Windows 6.2 and 6.3 drop the make-default choice, both from the choices and from setup's command
// line; 5.1, 6.1 and the Windows 10 builds keep it.
TEST_F(InstallerSetupCommandLineTest, MakeDefaultIsIgnoredOnWindows8) {
  struct Case {
    base::OsVersionNumbers version;
    bool kept;
  } cases[] = {
      {{6, 1, 7601, 0}, true},   {{6, 2, 9200, 0}, false},  {{6, 3, 9600, 0}, false},
      {{10, 0, 10240, 0}, true}, {{10, 0, 22631, 0}, true}, {{5, 1, 2600, 0}, true},
  };
  for (const Case& c : cases) {
    base::ScopedOsVersionOverride version(c.version);
    // No distribution parameters are needed here; the brand is still given.
    Installer installer(CommandLine::FromString(L"lite.exe"), nullptr, &brand_, nullptr, /*start_tasks=*/false);
    installer.choices().SetMakeDefault(true, base::GetWindowsVersion());
    EXPECT_EQ(installer.choices().make_default, c.kept) << c.version.major << "." << c.version.minor;
    EXPECT_EQ(installer.BuildSetupCommandLine(L"s", true).HasSwitch(switches::kMakeBrowserDefaultAfterImport), c.kept);
  }
}

// The launch rule and its switch: AddDoNotLaunchSwitch adds --do-not-launch-browser only when
// launch is not allowed.
TEST_F(InstallerSetupCommandLineTest, LaunchAllowedAndTheSwitch) {
  {
    Installer installer(CommandLine::FromString(L"lite.exe"), nullptr, nullptr, nullptr, /*start_tasks=*/false);
    EXPECT_TRUE(installer.ShouldLaunchBrowser());
    // One line is reused for both calls, so the switch seen at the end was added by the second
    // call, after the first left it out.
    CommandLine line(L"x");
    AddDoNotLaunchSwitch(installer.launch_allowed(), &line);
    EXPECT_FALSE(line.HasSwitch(switches::kDoNotLaunchBrowser));
    installer.set_launch_allowed(false);
    EXPECT_FALSE(installer.ShouldLaunchBrowser());
    AddDoNotLaunchSwitch(installer.launch_allowed(), &line);
    EXPECT_TRUE(line.HasSwitch(switches::kDoNotLaunchBrowser));
  }
  // The switch on the installer's own command line turns launching off from the start.
  Installer installer(CommandLine::FromString(L"lite.exe --do-not-launch-browser"), nullptr, nullptr, nullptr,
                      /*start_tasks=*/false);
  EXPECT_FALSE(installer.ShouldLaunchBrowser());
}

// The whole hand-over: setup's command line built from a real installer (brand, distribution
// parameters, data files, background tasks), started through RunModule, and read back from what
// the stand-in setup received.
TEST_F(InstallerSetupCommandLineTest, TheStandInSetupReceivesTheWholeHandOver) {
  // Windows 10 is pinned here as in FromTheInstallersState.
  base::ScopedOsVersionOverride windows10({10, 0, 19045, 0});
  const std::wstring standin = test::SelfDirectory() + L"standin\\standin_setup.exe";
  ASSERT_TRUE(test::FileExists(standin));
  const std::wstring behaviour = temp_.path() + L"behaviour.txt";
  const std::wstring record = temp_.path() + L"received.txt";
  test::WriteFileBytes(behaviour, "record=" + base::WideToUtf8(record) + "\nexit_code=0\n");
  ::SetEnvironmentVariableW(L"KORVEL_STANDIN_BEHAVIOUR", behaviour.c_str());

  // The unknown switch is expected to be passed to setup unchanged, and the distribution
  // parameters are passed on verbatim.
  const std::wstring own =
      L"C:\\dl\\lite.exe --silent --distr-info-params=banerid=b1&uts2=1&webntp=1&scup=1&pwexp=w1 --x-unknown=kept";
  DistribInfoParams params;
  // Init is given the temporary directory, and the received line names a distrib_info file in it.
  ASSERT_TRUE(params.Init(CommandLine::FromString(own), temp_.path()));
  {
    // With start_tasks true the background tasks run, and their five path switches are checked
    // separately below.
    Installer installer(CommandLine::FromString(own), nullptr, &brand_, &params, /*start_tasks=*/true);
    installer.WriteInstallerDataFiles();
    // RunModule adds --source=lite, which the expected map includes; with no UI the progress
    // window is 0.
    ASSERT_TRUE(installer.RunModule(standin, installer.BuildSetupCommandLine(standin, true)));
    EXPECT_EQ(installer.result(), 0);
  }
  ::SetEnvironmentVariableW(L"KORVEL_STANDIN_BEHAVIOUR", nullptr);

  const CommandLine received = CommandLine::FromString(base::Utf8ToWide(test::ReadFileBytes(record)));
  EXPECT_EQ(received.GetProgram(), standin);
  const std::string dir = base::WideToUtf8(temp_.path());
  std::map<std::string, std::string> switches;
  // A map ignores the order of switches and keeps a single value for each name, so the comparison
  // below is on content alone.
  for (const auto& [name, value] : received.GetSwitches()) switches[name] = base::WideToUtf8(value);
  // The background tasks reserve their files in the system's temporary directory; the names are
  // theirs to choose.
  const std::string system_temp = base::WideToUtf8(base::GetTempDirectory());
  // Only the prefix and a non-empty remainder are checked for the task paths; each is then erased
  // so the rest can be compared whole.
  for (const char* task : {"variations-update-path", "abt-update-path", "webntp-path", "server-config-bundle-path",
                           "preloaded-wallpaper-bundle-path"}) {
    SCOPED_TRACE(task);
    ASSERT_EQ(switches.count(task), 1u);
    EXPECT_EQ(switches[task].rfind(system_temp, 0), 0u) << switches[task];
    EXPECT_GT(switches[task].size(), system_temp.size());
    switches.erase(task);
  }
  // The test ids are only the brand's, since these parameters carry none; with data files included
  // there is no --program-files-installation.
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
  EXPECT_EQ(switches, expected);
}

}  // namespace
}  // namespace lite_installer
