// What the background first-run downloads are made of, decided without touching the system: which
// of them a distribution asks for, and the addresses of the two bundles.
#ifndef LITE_INSTALLER_INSTALL_ASYNC_INSTALL_TASKS_H_
#define LITE_INSTALLER_INSTALL_ASYNC_INSTALL_TASKS_H_

#include <string>
#include <string_view>

namespace lite_installer {

class DistribInfoParams;

// The tasks, in the order their distribution parameters are read. Each owns one reserved file path.
enum class InstallTask {
  kVariationsUpdate,          // "vup", on unless set to something other than "1"
  kAbtUpdate,                 // "abtup", the same
  kWebNewTab,                 // "webntp" = "1"; only a path for setup, nothing is downloaded
  kServerConfigBundle,        // "scup" = "1"
  kPreloadedWallpaperBundle,  // "pwexp" non-empty; its value also completes the wallpaper address
};
inline constexpr InstallTask kInstallTasks[] = {InstallTask::kVariationsUpdate, InstallTask::kAbtUpdate,
                                                InstallTask::kWebNewTab, InstallTask::kServerConfigBundle,
                                                InstallTask::kPreloadedWallpaperBundle};

// The parameter whose value selects the preloaded wallpaper set.
inline constexpr char kWallpaperExperimentParam[] = "pwexp";

// Whether the distribution parameters (may be null: only the defaults apply) turn |task| on.
bool IsInstallTaskEnabled(const DistribInfoParams* params, InstallTask task);

// |api_host| + "/configs/all_zip", with "brandID=" and "partnerID=" (each only when non-empty)
// joined into a query.
std::string GetServerConfigBundleUrl(std::string_view api_host, std::string_view brand_id, std::string_view partner_id);

// The brand's wallpapers address followed by the "pwexp" value; empty when the brand has no
// wallpapers address.
std::string GetPreloadedWallpaperBundleUrl(std::string_view wallpapers_url, const DistribInfoParams* params);

}  // namespace lite_installer

#endif  // LITE_INSTALLER_INSTALL_ASYNC_INSTALL_TASKS_H_
