#include "lite_installer/install/async_install_tasks_win.h"

#include <process.h>

#include <iterator>

#include <utility>

#include "base/diagnostic_log.h"
#include "base/log_statement.h"
#include "base/temp_path.h"
#include "installer/util/downloader_win.h"
#include "installer/util/endpoints.h"
#include "installer/util/variations_download_win.h"
#include "lite_installer/config/brand_package_info.h"
#include "lite_installer/install/async_install_tasks.h"

namespace lite_installer {

namespace {

// A unique name in the temporary directory. Only the name is kept: the file made to reserve it is
// removed at once, so the task's file appears only when its download is complete.
std::wstring ReserveTempPath() {
  const std::wstring temp_dir = base::GetTempDirectory();
  if (temp_dir.empty()) return std::wstring();
  wchar_t path[MAX_PATH];
  if (!::GetTempFileNameW(temp_dir.c_str(), L"kvt", 0, path)) return std::wstring();
  ::DeleteFileW(path);
  return path;
}

// A bundle matters to the browser only; its failure goes to the diagnostic channel, not the log file.
void DownloadBundle(const std::string& url, const std::wstring& path, HANDLE stop_event, const char* failure) {
  installer::Downloader downloader;
  if (!downloader.DownloadToFile(url, path, stop_event)) DLOG_DIAG(ERROR) << failure << downloader.error();
}

}  // namespace

AsyncInstallTasks::AsyncInstallTasks(const BrandPackageInfo* brand_info, const DistribInfoParams* distrib_params)
    : AsyncInstallTasks(brand_info, distrib_params, installer::endpoints::kBrowserApiHost) {}

AsyncInstallTasks::AsyncInstallTasks(const BrandPackageInfo* brand_info, const DistribInfoParams* distrib_params,
                                     std::string browser_api_host)
    : stop_event_(::CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
  PrepareTasks(brand_info, distrib_params, browser_api_host);
  if (!tasks_.empty()) InitializeThread();
}

AsyncInstallTasks::~AsyncInstallTasks() {
  if (thread_.IsValid()) {
    ::SetEvent(stop_event_.Get());
    ::WaitForSingleObject(thread_.Get(), INFINITE);
  }
  // The seed files and the configuration bundle go with the installer (a missing one is fine); the
  // web new-tab and wallpaper files stay for the browser.
  for (const std::wstring* path : {&variations_update_path_, &abt_update_path_, &server_config_bundle_path_}) {
    if (!path->empty()) ::DeleteFileW(path->c_str());
  }
  thread_.Reset(nullptr);
}

bool AsyncInstallTasks::WaitForTasks(DWORD timeout_ms) const {
  return !thread_.IsValid() || ::WaitForSingleObject(thread_.Get(), timeout_ms) == WAIT_OBJECT_0;
}

void AsyncInstallTasks::PrepareTasks(const BrandPackageInfo* brand_info, const DistribInfoParams* distrib_params,
                                     const std::string& browser_api_host) {
  std::wstring* const paths[] = {&variations_update_path_, &abt_update_path_, &webntp_path_,
                                 &server_config_bundle_path_, &preloaded_wallpaper_bundle_path_};
  static_assert(std::size(paths) == std::size(kInstallTasks));
  for (size_t i = 0; i < std::size(kInstallTasks); ++i) {
    if (IsInstallTaskEnabled(distrib_params, kInstallTasks[i])) *paths[i] = ReserveTempPath();
  }
  // Every address comes from the brand: without one there is nothing to fetch.
  if (!brand_info) return;

  if (!variations_update_path_.empty()) {
    tasks_.push_back([url = brand_info->GetVariationsUrl(), path = variations_update_path_](HANDLE stop_event) {
      installer::DownloadAndSaveVariations(url, path, stop_event);
    });
  }
  if (!abt_update_path_.empty()) {
    tasks_.push_back([url = brand_info->GetAbtUrl(), path = abt_update_path_](HANDLE stop_event) {
      installer::DownloadAndSaveVariations(url, path, stop_event);
    });
  }
  if (!server_config_bundle_path_.empty()) {
    tasks_.push_back(
        [url = GetServerConfigBundleUrl(browser_api_host, brand_info->brand_id(), brand_info->partner_id()),
         path = server_config_bundle_path_](HANDLE stop_event) {
          DownloadBundle(url, path, stop_event, "Failed to download server config bundle: ");
        });
  }
  const std::string wallpapers_url =
      GetPreloadedWallpaperBundleUrl(brand_info->preloaded_wallpapers_url(), distrib_params);
  if (!preloaded_wallpaper_bundle_path_.empty() && !wallpapers_url.empty()) {
    tasks_.push_back([url = wallpapers_url, path = preloaded_wallpaper_bundle_path_](HANDLE stop_event) {
      DownloadBundle(url, path, stop_event, "Failed to download wallpaper bundle: ");
    });
  }
}

void AsyncInstallTasks::InitializeThread() {
  const uintptr_t thread = ::_beginthreadex(nullptr, 0, &AsyncInstallTasks::ThreadMain, this, 0, nullptr);
  if (thread == 0) {
    LOG_ERROR_WITH_CODE(::GetLastError()) << "Failed to create thread for async install tasks";
    return;
  }
  thread_.Reset(reinterpret_cast<HANDLE>(thread));
}

unsigned __stdcall AsyncInstallTasks::ThreadMain(void* tasks) {
  static_cast<AsyncInstallTasks*>(tasks)->RunTasks();
  return 0;
}

void AsyncInstallTasks::RunTasks() {
  // Without a stop event the wait fails and nothing runs: a task that could not be stopped never starts.
  for (const Task& task : tasks_) {
    if (::WaitForSingleObject(stop_event_.Get(), 0) != WAIT_TIMEOUT) return;
    task(stop_event_.Get());
  }
}

}  // namespace lite_installer
