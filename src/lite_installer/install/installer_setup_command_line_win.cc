// The Installer's side of setup's command line: what it gathers from the brand, the distribution,
// the user's choices and the installation's files.
#include "base/utf_string.h"
#include "installer/util/install_stat_params.h"
#include "lite_installer/command_line.h"
#include "lite_installer/config/brand_package_info.h"
#include "lite_installer/config/distrib_info_params.h"
#include "lite_installer/elevation/elevated_copy_starter_win.h"
#include "lite_installer/install/async_install_tasks_win.h"
#include "lite_installer/install/installer.h"
#include "lite_installer/install/installer_ui.h"
#include "lite_installer/install/setup_command_line.h"
#include "lite_installer/install/stat_reporter_win.h"
#include "lite_installer/switches.h"

namespace lite_installer {

namespace {

// Distribution parameters that turn on setup features.
constexpr char kTaskScheduler2Param[] = "uts2";
// Read only as a raw value and handed on unchanged as defbruiinsp_param.
constexpr char kDefaultBrowserUiParam[] = "defbruiinsp";

// A null |params| gives an empty string, so the two distribution fields below need no null check
// of their own.
std::string ParamOrEmpty(const DistribInfoParams* params, const char* key) {
  std::string value;
  if (params) params->GetParam(key, &value);
  return value;
}

}  // namespace

// Gathers every input into SetupCommandLineInputs and leaves the formatting to the free function
// lite_installer::BuildSetupCommandLine; the qualified call at the end reaches that function, not
// this method.
CommandLine Installer::BuildSetupCommandLine(const std::wstring& module_path, bool direct) {
  const CommandLine& own = command_line_;
  SetupCommandLineInputs in;
  in.own_command_line = own;
  in.module_path = module_path;
  in.direct = direct;
  // The elevation prompt's outcome is read as it stands at this call.
  in.uac_declined = elevation_->uac_declined();
  // Without a ui the window handle passed on is 0.
  in.window_handle = ui_ ? ui_->GetWindowHandle() : 0;

  // Without brand info, has_brand_info stays false and every brand field keeps its default.
  if (brand_info_) {
    in.has_brand_info = true;
    in.brand_name = brand_info_->brand_name();
    in.brand_id = brand_info_->brand_id();
    in.partner_id = brand_info_->partner_id();
    in.brand_package_extracted = brand_info_->brand_package_extracted();
    in.brand_package_path = brand_info_->brand_package_path();
    in.partner_package_extracted = brand_info_->partner_package_extracted();
    in.partner_package_path = brand_info_->partner_package_path();
    in.default_browser_ui_in_setup = brand_info_->default_browser_ui_in_setup();
    in.program_files_installation = brand_info_->GetProgramFilesInstallation();
  }
  if (distrib_params_) in.distrib_info_file_path = distrib_params_->info_file_path();
  in.uts2_param = ParamOrEmpty(distrib_params_, kTaskScheduler2Param);
  in.defbruiinsp_param = ParamOrEmpty(distrib_params_, kDefaultBrowserUiParam);
  // Without brand info the brand contributes nothing to the mode: an empty one says exactly that.
  const BrandPackageInfo no_brand(temp_dir_);
  in.elevation_mode = GetUacMode(brand_info_ ? *brand_info_ : no_brand, distrib_params_, own);

  // The choices are copied as they are now; the window thread writes them only before
  // ContinueInstallation.
  in.make_default = choices_.make_default;
  in.send_statistics = choices_.send_statistics;
  in.install_kvpin = choices_.install_kvpin;
  in.install_button_time = choices_.install_button_time;
  in.installation_start_time = choices_.installation_start_time;

  // These paths were fixed at construction, so each call passes the same ones, whether or not the
  // files have been written yet.
  const InstallerDataFilePaths& data = data_files_.paths();
  in.installer_data_path = data.installer_data;
  in.clids_file_path = data.clids;
  in.website_icon_path = data.website_icon;
  in.abt_config_path = data.abt_config;
  in.variations_path = data.variations;
  // This installer has no partner package override.

  in.browser_presence = base::WideToUtf8(stat_reporter_->GetParam(installer::StatParam::kBrowserPresent));
  // All test ids travel as one value, joined with ';'.
  in.test_ids = FormatTestIds(test_ids_, ";");
  in.background_tasks = GetBackgroundTaskPaths();
  // Passed on as it is now: a direct launch that failed earlier has already set it to false.
  in.launch_allowed = launch_allowed_;
  return lite_installer::BuildSetupCommandLine(in);
}

BackgroundTaskPaths Installer::GetBackgroundTaskPaths() const {
  BackgroundTaskPaths paths;
  // Without async tasks the defaults come back, with has_background_tasks false.
  if (!async_tasks_) return paths;
  paths.has_background_tasks = true;
  paths.variations_update_path = async_tasks_->variations_update_path();
  paths.abt_update_path = async_tasks_->abt_update_path();
  paths.webntp_path = async_tasks_->webntp_path();
  paths.server_config_bundle_path = async_tasks_->server_config_bundle_path();
  paths.preloaded_wallpaper_bundle_path = async_tasks_->preloaded_wallpaper_bundle_path();
  return paths;
}

// Both conditions must hold; for example, with launch allowed but do-not-launch-browser given, the
// result is false.
bool Installer::ShouldLaunchBrowser() const {
  return launch_allowed_ && !command_line_.HasSwitch(switches::kDoNotLaunchBrowser);
}

}  // namespace lite_installer
