/*
 * Checks BuildSetupCommandLine, which merges the installer's own command line with a
 * SetupCommandLineInputs struct into setup's command line. Each table case copies BaseInputs,
 * applies its change and compares the whole rendered string. The expected strings put the program
 * first, then the switches in alphabetical order. Path values are quoted.
 */
#include "lite_installer/install/setup_command_line.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

#include "lite_installer/command_line.h"
#include "lite_installer/contract.h"
#include "lite_installer/switches.h"

namespace lite_installer {
namespace {

// A plain window-mode run of the default brand, started with a few switches of its own.
SetupCommandLineInputs BaseInputs() {
  SetupCommandLineInputs in;
  // --brand-name and --progress-window are replaced by the built values. The mixed-case
  // --Send-Statistics is dropped like the lower-case form. --zeta passes through with its quotes.
  in.own_command_line = CommandLine::FromString(
      LR"("C:\My Files\lite.exe" --brand-name=old --Send-Statistics --progress-window=77 --zeta="a b")");
  // Becomes the program path and is quoted in the output.
  in.module_path = LR"(C:\Temp\kb1.tmp)";
  in.has_brand_info = true;
  in.brand_name = "korvel";
  in.brand_id = "korvel";
  return in;
}

// Every value set, and every switch the installer can add to the command line.
void SetEverything(SetupCommandLineInputs* in) {
  in->module_path = LR"(C:\Users\A B\Temp\kb 1.tmp)";
  in->uac_declined = true;
  // This value needs more than 32 bits and must reach --progress-window in full.
  in->window_handle = 4294967297u;
  in->brand_name = "ua_uk";
  in->brand_id = "ua";
  in->partner_id = "p-7";
  in->brand_package_extracted = true;
  in->brand_package_path = LR"(C:\T\BrandFile)";
  in->partner_package_path = LR"(C:\T\PartnerFile)";  // not extracted: not handed on
  // Shows up only in the elevated copy's command line.
  in->program_files_installation = true;
  in->distrib_info_file_path = LR"(C:\T\distrib_info)";
  // Only the exact text "1" turns the matching switch on. "11" and " 1" do not.
  in->uts2_param = "1";
  in->defbruiinsp_param = "1";
  in->elevation_mode = 2;
  in->make_default = true;
  // A nonzero value adds --send-statistics. 0 removes it even from the installer's own switches.
  in->send_statistics = 2;
  // false adds --disablekvpin.
  in->install_kvpin = false;
  in->install_button_time = 1234567;
  // 2^53 + 1, which a double cannot hold, so the output proves the time stays an integer.
  in->installation_start_time = 9007199254740993;
  in->installer_data_path = LR"(C:\T\master_preferences)";
  in->clids_file_path = LR"(C:\T\clids.xml)";
  in->website_icon_path = LR"(C:\T\website.ico)";
  in->abt_config_path = LR"(C:\T\abt_config_resource)";
  // The trailing backslash is doubled before the closing quote so that it does not escape the
  // quote.
  in->partner_package_override_path = LR"(C:\Over ride\)";
  in->browser_presence = "corporate";
  in->test_ids = "123;45/2";
  in->background_tasks.has_background_tasks = true;
  in->background_tasks.variations_update_path = LR"(C:\T\v.json)";
  in->background_tasks.webntp_path = LR"(C:\T\webntp)";
  in->background_tasks.server_config_bundle_path = LR"(C:\T\scb)";
  // Together with background tasks, this adds --do-not-launch-browser.
  in->launch_allowed = false;
}

void MakeElevated(SetupCommandLineInputs* in) {
  in->direct = false;
  // The placeholder replaces the program path and is rendered unquoted.
  in->module_path = contract::kElevatedProgramPlaceholder;
}

// clids-file and installerdata appear without values because their paths are empty.
// verbose-logging is always added.
constexpr wchar_t kBaseRendered[] =
    LR"("C:\Temp\kb1.tmp" --brand-name=korvel --clids-file --installer-brand-id=korvel --installerdata )"
    LR"(--progress-window=0 --verbose-logging --zeta="a b")";

TEST(BuildSetupCommandLine, RendersTheWholeCommandLine) {
  struct Case {
    const char* name;
    std::function<void(SetupCommandLineInputs*)> change;
    std::wstring rendered;
  } cases[] = {
      {"plain run: the installer's switches pass on, brand-name and progress-window are replaced, "
       "send-statistics removed, the two data files named even when empty",
       [](SetupCommandLineInputs*) {}, kBaseRendered},
      {"without brand info the command line's brand name stays",
       [](SetupCommandLineInputs* in) {
         in->has_brand_info = false;
         // With no brand id, --installer-brand-id is left out.
         in->brand_id.clear();
       },
       LR"("C:\Temp\kb1.tmp" --brand-name=old --clids-file --installerdata --progress-window=0 --verbose-logging )"
       LR"(--zeta="a b")"},
      {"semi-silent reaches setup expanded",
       [](SetupCommandLineInputs* in) { in->own_command_line = CommandLine::FromString(L"lite.exe --semi-silent"); },
       LR"("C:\Temp\kb1.tmp" --brand-name=korvel --clids-file --installer-brand-id=korvel --installerdata )"
       LR"(--progress-window=0 --semi-silent --silent --uac-enabled --verbose-logging)"},
      {"everything, direct", SetEverything,
       LR"("C:\Users\A B\Temp\kb 1.tmp" --abt-config-resource-file="C:\T\abt_config_resource" --brand-name=ua_uk )"
       LR"(--brand-package="C:\T\BrandFile" --browser-present=corporate --clids-file="C:\T\clids.xml" --disable-uac )"
       LR"(--disablekvpin --distr-info-file="C:\T\distrib_info" --do-not-launch-browser --enable-default-browser-ui )"
       LR"(--install-start-time-no-uac=9007199254740993 --installer-brand-id=ua --installer-partner-id=p-7 )"
       LR"(--installerdata="C:\T\master_preferences" --korvel-website-icon-file="C:\T\website.ico" )"
       LR"(--make-browser-default-after-import --ok-button-pressed-time=1234567 )"
       LR"(--override-partner-package="C:\Over ride\\" --progress-window=4294967297 --send-statistics )"
       LR"(--server-config-bundle-path="C:\T\scb" --show-uac-at-browser-start --testids=123;45/2 )"
       LR"(--use-task-scheduler2 --variations-update-path="C:\T\v.json" --verbose-logging --webntp-path="C:\T\webntp" )"
       LR"(--zeta="a b")"},
      {"everything, for the elevated copy: no data files or packages, program-files-installation added",
       [](SetupCommandLineInputs* in) {
         SetEverything(in);
         // Order matters: MakeElevated must run after SetEverything so that its module path wins.
         MakeElevated(in);
       },
       LR"(fake_browser_arc --abt-config-resource-file="C:\T\abt_config_resource" --brand-name=ua_uk )"
       LR"(--browser-present=corporate --disable-uac --disablekvpin --distr-info-file="C:\T\distrib_info" )"
       LR"(--do-not-launch-browser --enable-default-browser-ui --install-start-time-no-uac=9007199254740993 )"
       LR"(--installer-brand-id=ua --installer-partner-id=p-7 --make-browser-default-after-import )"
       LR"(--ok-button-pressed-time=1234567 --program-files-installation --progress-window=4294967297 )"
       LR"(--send-statistics --server-config-bundle-path="C:\T\scb" --show-uac-at-browser-start )"
       LR"(--testids=123;45/2 --use-task-scheduler2 --variations-update-path="C:\T\v.json" --verbose-logging )"
       LR"(--webntp-path="C:\T\webntp" --zeta="a b")"},
      {"elevated plain run", MakeElevated,
       LR"(fake_browser_arc --brand-name=korvel --installer-brand-id=korvel --progress-window=0 --verbose-logging )"
       LR"(--zeta="a b")"},
      {"parameters other than exactly 1, elevation mode 1, launch not allowed without background tasks",
       [](SetupCommandLineInputs* in) {
         in->uts2_param = "11";
         in->defbruiinsp_param = " 1";
         in->elevation_mode = 1;
         // Without background tasks, launch_allowed false adds nothing, so the output equals
         // kBaseRendered.
         in->launch_allowed = false;
       },
       kBaseRendered},
      {"the brand's default-browser flag alone; a partner package that was extracted; the partner id alone",
       [](SetupCommandLineInputs* in) {
         in->default_browser_ui_in_setup = true;
         // An extracted partner package is handed on as --partner-package.
         in->partner_package_extracted = true;
         in->partner_package_path = LR"(C:\T\PartnerFile)";
         in->brand_id.clear();
         in->partner_id = "acme";
       },
       LR"("C:\Temp\kb1.tmp" --brand-name=korvel --clids-file --enable-default-browser-ui )"
       LR"(--installer-partner-id=acme --installerdata --partner-package="C:\T\PartnerFile" --progress-window=0 )"
       LR"(--verbose-logging --zeta="a b")"},
      {"a do-not-launch-browser given to the installer keeps its value; background tasks without files",
       [](SetupCommandLineInputs* in) {
         // The existing value stays, and no bare switch is added beside it.
         in->own_command_line = CommandLine::FromString(L"lite.exe --do-not-launch-browser=keep");
         // With no bundle paths set, no path switch appears.
         in->background_tasks.has_background_tasks = true;
         in->launch_allowed = false;
       },
       LR"("C:\Temp\kb1.tmp" --brand-name=korvel --clids-file --do-not-launch-browser=keep )"
       LR"(--installer-brand-id=korvel --installerdata --progress-window=0 --verbose-logging)"},
      {"background tasks and launch allowed: no do-not-launch-browser; the other two bundle paths",
       [](SetupCommandLineInputs* in) {
         // launch_allowed keeps its BaseInputs value, so no --do-not-launch-browser is added.
         in->background_tasks.has_background_tasks = true;
         in->background_tasks.abt_update_path = LR"(C:\T\abt.json)";
         in->background_tasks.preloaded_wallpaper_bundle_path = LR"(C:\T\wp)";
       },
       LR"("C:\Temp\kb1.tmp" --abt-update-path="C:\T\abt.json" --brand-name=korvel --clids-file )"
       LR"(--installer-brand-id=korvel --installerdata --preloaded-wallpaper-bundle-path="C:\T\wp" )"
       LR"(--progress-window=0 --verbose-logging --zeta="a b")"},
      {"bundle paths are ignored without background tasks; switches the options turn off are removed",
       [](SetupCommandLineInputs* in) {
         in->own_command_line = CommandLine::FromString(
             L"lite.exe --make-browser-default-after-import --disablekvpin --send-statistics --disable-uac=x");
         // Ignored because has_background_tasks is still false.
         in->background_tasks.variations_update_path = LR"(C:\T\v.json)";
         // The installer's own --make-browser-default-after-import, --disablekvpin and
         // --send-statistics go because the options are off, while --disable-uac=x stays.
         in->send_statistics = 0;
       },
       LR"("C:\Temp\kb1.tmp" --brand-name=korvel --clids-file --disable-uac=x --installer-brand-id=korvel )"
       LR"(--installerdata --progress-window=0 --verbose-logging)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from a fresh copy, so no change leaks into the next case.
    SetupCommandLineInputs in = BaseInputs();
    c.change(&in);
    const CommandLine built = BuildSetupCommandLine(in);
    EXPECT_EQ(built.GetCommandLineString(), c.rendered);
  }
}

TEST(BuildSetupCommandLine, TimesAreSignedDecimal) {
  SetupCommandLineInputs in = BaseInputs();
  in.install_button_time = -1;
  // INT64_MIN has no positive counterpart, so it checks that formatting a negative number does not
  // overflow.
  in.installation_start_time = INT64_MIN;
  const CommandLine built = BuildSetupCommandLine(in);
  EXPECT_EQ(built.GetSwitchValue(switches::kOkButtonPressedTime), L"-1");
  EXPECT_EQ(built.GetSwitchValue(switches::kInstallStartTimeNoUac), L"-9223372036854775808");
}

TEST(BuildSetupCommandLine, BrandValuesAreUtf8) {
  SetupCommandLineInputs in = BaseInputs();
  // Brand values arrive as UTF-8 and appear in the switches decoded to UTF-16.
  in.brand_name = "kor\xC5\x82";  // "korł"
  in.partner_id = "\xD0\xBF";     // Cyrillic "п"
  const CommandLine built = BuildSetupCommandLine(in);
  EXPECT_EQ(built.GetSwitchValue(switches::kBrandName), L"kor\u0142");
  EXPECT_EQ(built.GetSwitchValue(switches::kInstallerPartnerId), L"\u043f");
}

TEST(AddDoNotLaunchSwitch, OnlyWhenNotAllowedAndAbsent) {
  CommandLine line(L"x");
  // true means launch is allowed, so nothing is added.
  AddDoNotLaunchSwitch(true, &line);
  EXPECT_EQ(line.GetCommandLineString(), L"x");
  AddDoNotLaunchSwitch(false, &line);
  EXPECT_EQ(line.GetCommandLineString(), L"x --do-not-launch-browser");
  line.AppendSwitchASCII(switches::kDoNotLaunchBrowser, "v");
  // The switch is already present, so its value "v" stays and no second copy is added.
  AddDoNotLaunchSwitch(false, &line);
  EXPECT_EQ(line.GetCommandLineString(), L"x --do-not-launch-browser=v");
}

}  // namespace
}  // namespace lite_installer
