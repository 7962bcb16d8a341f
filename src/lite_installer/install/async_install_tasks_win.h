// The background first-run downloads: a fresh variations seed, a fresh ABT configuration, the server
// configuration bundle and the preloaded wallpapers. Each task the distribution asks for gets a
// reserved temporary path at construction; the downloads then run one after another on a thread of
// their own. Setup receives the paths whether or not the downloads have finished.
#ifndef LITE_INSTALLER_INSTALL_ASYNC_INSTALL_TASKS_WIN_H_
#define LITE_INSTALLER_INSTALL_ASYNC_INSTALL_TASKS_WIN_H_

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "base/scoped_handle_win.h"

namespace lite_installer {

class BrandPackageInfo;
class DistribInfoParams;

class AsyncInstallTasks {
 public:
  // Reads |brand_info| and |distrib_params| (either may be null) only here, and starts the task
  // thread when there is anything to download.
  AsyncInstallTasks(const BrandPackageInfo* brand_info, const DistribInfoParams* distrib_params);
  // The same with the configuration bundle fetched from |browser_api_host| (scheme and host, no
  // trailing slash) instead of the built-in host.
  AsyncInstallTasks(const BrandPackageInfo* brand_info, const DistribInfoParams* distrib_params,
                    std::string browser_api_host);
  // Stops the remaining tasks and waits for the running one to notice; then removes the seed files
  // and the configuration bundle. The web new-tab and wallpaper files stay for the browser.
  ~AsyncInstallTasks();
  AsyncInstallTasks(const AsyncInstallTasks&) = delete;
  AsyncInstallTasks& operator=(const AsyncInstallTasks&) = delete;

  // True when the task thread has ended, or never started, within |timeout_ms|.
  bool WaitForTasks(DWORD timeout_ms) const;

  // The reserved paths (empty when the task is off or no name could be reserved), for setup's
  // switches variations-update-path, abt-update-path, webntp-path, server-config-bundle-path and
  // preloaded-wallpaper-bundle-path.
  const std::wstring& variations_update_path() const { return variations_update_path_; }
  const std::wstring& abt_update_path() const { return abt_update_path_; }
  const std::wstring& webntp_path() const { return webntp_path_; }
  const std::wstring& server_config_bundle_path() const { return server_config_bundle_path_; }
  const std::wstring& preloaded_wallpaper_bundle_path() const { return preloaded_wallpaper_bundle_path_; }

 private:
  // One queued download; the stop event is handed over as its cancel event.
  using Task = std::function<void(HANDLE stop_event)>;

  void PrepareTasks(const BrandPackageInfo* brand_info, const DistribInfoParams* distrib_params,
                    const std::string& browser_api_host);
  void InitializeThread();
  static unsigned __stdcall ThreadMain(void* tasks);
  void RunTasks();

  std::wstring variations_update_path_;
  std::wstring abt_update_path_;
  std::wstring webntp_path_;
  std::wstring server_config_bundle_path_;
  std::wstring preloaded_wallpaper_bundle_path_;
  base::ScopedHandle thread_;
  base::ScopedHandle stop_event_;
  std::vector<Task> tasks_;
};

}  // namespace lite_installer

#endif  // LITE_INSTALLER_INSTALL_ASYNC_INSTALL_TASKS_WIN_H_
