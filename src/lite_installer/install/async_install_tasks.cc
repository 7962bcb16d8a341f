/*
 * Turns distribution parameters into decisions and addresses for the background tasks without
 * touching the system. IsInstallTaskEnabled reads each task's parameter through SwitchOf's table,
 * and the two URL builders only join strings.
 */
#include "lite_installer/install/async_install_tasks.h"

#include "installer/util/endpoints.h"
#include "lite_installer/config/distrib_info_params.h"

namespace lite_installer {

namespace {

// The parameter name, its fallback when absent, and how its value is judged.
struct TaskSwitch {
  const char* param;
  const char* default_value;  // null: an absent parameter leaves the task off
  bool any_value;             // on for every non-empty value rather than exactly "1"
};

// Wallpaper breaks out of the switch to reach the final return, as does any value the switch does
// not list.
TaskSwitch SwitchOf(InstallTask task) {
  switch (task) {
    case InstallTask::kVariationsUpdate:
      return {"vup", "1", false};
    case InstallTask::kAbtUpdate:
      return {"abtup", "1", false};
    case InstallTask::kWebNewTab:
      return {"webntp", nullptr, false};
    case InstallTask::kServerConfigBundle:
      return {"scup", nullptr, false};
    case InstallTask::kPreloadedWallpaperBundle:
      break;
  }
  return {kWallpaperExperimentParam, nullptr, true};
}

}  // namespace

bool IsInstallTaskEnabled(const DistribInfoParams* params, InstallTask task) {
  const TaskSwitch task_switch = SwitchOf(task);
  std::string value;
  // A present parameter always overrides the default. With "vup" absent, "1" applies and the task
  // is on; with "vup"="0" it is off. An absent "webntp" is off.
  if (!params || !params->GetParam(task_switch.param, &value)) {
    if (!task_switch.default_value) return false;
    value = task_switch.default_value;
  }
  return task_switch.any_value ? !value.empty() : value == "1";
}

std::string GetServerConfigBundleUrl(std::string_view api_host, std::string_view brand_id,
                                     std::string_view partner_id) {
  std::string query;
  // The '&' goes in only when both parts exist. Brand "b" with no partner gives "?brandID=b"; with
  // neither, no '?' is added.
  if (!brand_id.empty()) query.append("brandID=").append(brand_id);
  if (!partner_id.empty()) {
    if (!query.empty()) query += '&';
    query.append("partnerID=").append(partner_id);
  }
  std::string url(api_host);
  url += installer::endpoints::kConfigBundlePath;
  if (!query.empty()) url.append("?").append(query);
  return url;
}

std::string GetPreloadedWallpaperBundleUrl(std::string_view wallpapers_url, const DistribInfoParams* params) {
  // The "pwexp" value is appended with no separator of its own.
  if (wallpapers_url.empty()) return std::string();
  std::string experiment;
  if (params) params->GetParam(kWallpaperExperimentParam, &experiment);
  return std::string(wallpapers_url) + experiment;
}

}  // namespace lite_installer
