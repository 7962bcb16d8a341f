// The command line the installer hands to the browser's setup program: the installer's own switches
// plus everything it has learnt (brand, distribution, the user's choices, timings, prepared files).
// Built from plain values so that every rule can be checked without a running installer.
#ifndef LITE_INSTALLER_INSTALL_SETUP_COMMAND_LINE_H_
#define LITE_INSTALLER_INSTALL_SETUP_COMMAND_LINE_H_

#include <cstdint>
#include <string>

#include "lite_installer/command_line.h"

namespace lite_installer {

// Where the background tasks put the first-run files they fetch.
struct BackgroundTaskPaths {
  bool has_background_tasks = false;
  std::wstring variations_update_path;
  std::wstring abt_update_path;
  std::wstring webntp_path;
  std::wstring server_config_bundle_path;
  std::wstring preloaded_wallpaper_bundle_path;
};

struct SetupCommandLineInputs {
  // The installer's own command line; all its switches are passed on.
  CommandLine own_command_line;
  std::wstring module_path;
  // True when the installer starts setup itself, false when the elevated copy will (the module path
  // is then contract::kElevatedProgramPlaceholder).
  bool direct = true;
  bool uac_declined = false;
  // The window that receives progress messages, 0 when there is none.
  uint64_t window_handle = 0;

  // From the brand info; without one `brand-name` is left as the command line has it.
  bool has_brand_info = false;
  std::string brand_name;  // UTF-8, like the other brand values
  std::string brand_id;
  std::string partner_id;
  bool brand_package_extracted = false;
  std::wstring brand_package_path;
  bool partner_package_extracted = false;
  std::wstring partner_package_path;
  bool default_browser_ui_in_setup = false;
  bool program_files_installation = false;

  // From the distribution parameters: the info file, and the raw values of "uts2" and "defbruiinsp".
  std::wstring distrib_info_file_path;
  std::string uts2_param;
  std::string defbruiinsp_param;
  int elevation_mode = 0;

  // The user's choices.
  bool make_default = false;
  uint8_t send_statistics = 0;
  bool install_kvpin = true;

  // Microseconds of the unbiased interrupt time; 0 when not set.
  int64_t install_button_time = 0;
  int64_t installation_start_time = 0;

  // The installer data files.
  std::wstring installer_data_path;
  std::wstring clids_file_path;
  std::wstring website_icon_path;
  std::wstring abt_config_path;
  std::wstring variations_path;
  std::wstring partner_package_override_path;

  std::string browser_presence;  // "none", "user", "corporate" or empty
  std::string test_ids;          // formatted and joined with ";"
  BackgroundTaskPaths background_tasks;
  bool launch_allowed = true;
};

CommandLine BuildSetupCommandLine(const SetupCommandLineInputs& inputs);

// Adds `do-not-launch-browser` when launching is not allowed and the switch is not there yet.
void AddDoNotLaunchSwitch(bool launch_allowed, CommandLine* command_line);

}  // namespace lite_installer

#endif  // LITE_INSTALLER_INSTALL_SETUP_COMMAND_LINE_H_
