/*
 * Turns a SetupCommandLineInputs value into setup's command line. It copies the installer's own
 * command line, points it at the setup module, then adds, sets or removes switches, each from its
 * field, in a fixed sequence. Empty paths and strings are mostly skipped through two helpers: the
 * wide one passes values as they are, and the other converts UTF-8 first. AddDoNotLaunchSwitch is
 * shared: the builder calls it for background tasks, and it never adds its switch twice.
 */
#include "lite_installer/install/setup_command_line.h"

#include <string_view>

#include "base/utf_string.h"
#include "lite_installer/switches.h"

namespace lite_installer {

namespace {

// Distribution parameters are switched on only by exactly this value.
constexpr char kParamOn[] = "1";
// Setup shows the elevation prompt itself when the browser first starts.
constexpr int kElevationModeAtBrowserStart = 2;

void AppendIfNotEmpty(CommandLine* command_line, std::string_view name, const std::wstring& value) {
  if (!value.empty()) command_line->AppendSwitchNative(name, value);
}

void AppendUtf8IfNotEmpty(CommandLine* command_line, std::string_view name, const std::string& value) {
  if (!value.empty()) command_line->AppendSwitchNative(name, base::Utf8ToWide(value));
}

}  // namespace

CommandLine BuildSetupCommandLine(const SetupCommandLineInputs& in) {
  // Starting from the installer's own line passes on every switch it was given; SetProgram then
  // replaces only the program.
  CommandLine command_line(in.own_command_line);
  command_line.SetProgram(in.module_path);

  if (in.uac_declined) command_line.AppendSwitch(switches::kDisableUac);
  // Always added, so a missing window is sent as 0.
  command_line.AppendSwitchASCII(switches::kProgressWindow, std::to_string(in.window_handle));
  command_line.AppendSwitch(switches::kVerboseLogging);
  if (in.has_brand_info) command_line.AppendSwitchNative(switches::kBrandName, base::Utf8ToWide(in.brand_name));
  AppendIfNotEmpty(&command_line, switches::kDistrInfoFile, in.distrib_info_file_path);

  // SetOrRemoveSwitch lets the user's choices override whatever the copied line carried, and a
  // false choice removes the switch. kvpin is inverted: installing it removes `disable-kvpin`.
  command_line.SetOrRemoveSwitch(switches::kMakeBrowserDefaultAfterImport, in.make_default);
  command_line.SetOrRemoveSwitch(switches::kSendStatistics, in.send_statistics != 0);
  command_line.SetOrRemoveSwitch(switches::kDisableKvpin, !in.install_kvpin);

  // A zero time means unset and adds nothing.
  if (in.install_button_time != 0) {
    command_line.AppendSwitchASCII(switches::kOkButtonPressedTime, std::to_string(in.install_button_time));
  }
  if (in.installation_start_time != 0) {
    command_line.AppendSwitchASCII(switches::kInstallStartTimeNoUac, std::to_string(in.installation_start_time));
  }

  AppendIfNotEmpty(&command_line, switches::kAbtConfigResourceFile, in.abt_config_path);
  AppendIfNotEmpty(&command_line, switches::kVariationsResourceFile, in.variations_path);

  // The elevated copy learns these paths only after the download, through the shared block.
  if (in.direct) {
    // These two are added even when empty, unlike the optional paths around them.
    command_line.AppendSwitchNative(switches::kInstallerData, in.installer_data_path);
    command_line.AppendSwitchNative(switches::kClidsFile, in.clids_file_path);
    AppendIfNotEmpty(&command_line, switches::kKorvelWebsiteIconFile, in.website_icon_path);
    if (in.brand_package_extracted) {
      command_line.AppendSwitchNative(switches::kBrandPackage, in.brand_package_path);
    }
    if (in.partner_package_extracted) {
      command_line.AppendSwitchNative(switches::kPartnerPackage, in.partner_package_path);
    }
    AppendIfNotEmpty(&command_line, switches::kOverridePartnerPackage, in.partner_package_override_path);
  }

  if (in.elevation_mode == kElevationModeAtBrowserStart) command_line.AppendSwitch(switches::kShowUacAtBrowserStart);
  if (in.uts2_param == kParamOn) command_line.AppendSwitch(switches::kUseTaskScheduler2);
  // For the default-browser window, either the brand's setting or the distribution parameter is
  // enough.
  if (in.default_browser_ui_in_setup || in.defbruiinsp_param == kParamOn) {
    command_line.AppendSwitch(switches::kEnableDefaultBrowserUi);
  }
  // Added only when the elevated copy, not the installer itself, starts setup.
  if (!in.direct && in.program_files_installation) {
    command_line.AppendSwitch(switches::kProgramFilesInstallation);
  }

  AppendUtf8IfNotEmpty(&command_line, switches::kBrowserPresent, in.browser_presence);
  AppendUtf8IfNotEmpty(&command_line, switches::kInstallerBrandId, in.brand_id);
  AppendUtf8IfNotEmpty(&command_line, switches::kInstallerPartnerId, in.partner_id);
  AppendUtf8IfNotEmpty(&command_line, switches::kTestIds, in.test_ids);

  // Without background tasks, none of their paths are added and the do-not-launch rule is not
  // applied here.
  if (in.background_tasks.has_background_tasks) {
    const BackgroundTaskPaths& tasks = in.background_tasks;
    AppendIfNotEmpty(&command_line, switches::kVariationsUpdatePath, tasks.variations_update_path);
    AppendIfNotEmpty(&command_line, switches::kAbtUpdatePath, tasks.abt_update_path);
    AppendIfNotEmpty(&command_line, switches::kWebntpPath, tasks.webntp_path);
    AppendIfNotEmpty(&command_line, switches::kServerConfigBundlePath, tasks.server_config_bundle_path);
    AppendIfNotEmpty(&command_line, switches::kPreloadedWallpaperBundlePath, tasks.preloaded_wallpaper_bundle_path);
    AddDoNotLaunchSwitch(in.launch_allowed, &command_line);
  }
  return command_line;
}

// The HasSwitch check keeps a switch copied from the installer's own line from being added a
// second time.
void AddDoNotLaunchSwitch(bool launch_allowed, CommandLine* command_line) {
  if (!launch_allowed && !command_line->HasSwitch(switches::kDoNotLaunchBrowser)) {
    command_line->AppendSwitch(switches::kDoNotLaunchBrowser);
  }
}

}  // namespace lite_installer
