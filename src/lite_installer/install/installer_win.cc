// One installation from start to end: the install thread or the silent run, the lock and the
// verification of the archive, setup's launch, the clean-up and the summary.
#include <objbase.h>

#include <memory>
#include <string>
#include <utility>

#include "base/log_statement.h"
#include "base/utf_string.h"
#include "install_util/trust_verifier_win.h"
#include "installer/util/byte_sink.h"
#include "installer/util/install_stat_params.h"
#include "installer/util/registry_util_win.h"
#include "lite_installer/install/archive_file_lock_win.h"
#include "lite_installer/install/async_install_tasks_win.h"
#include "lite_installer/command_line.h"
#include "lite_installer/config/brand_package_info.h"
#include "lite_installer/config/distrib_info_params.h"
#include "installer/util/endpoints.h"
#include "lite_installer/elevation/delayed_params_win.h"
#include "lite_installer/elevation/elevated_process_holder_win.h"
#include "lite_installer/exit_codes.h"
#include "lite_installer/install/run_decisions.h"
#include "lite_installer/install/installer.h"
#include "lite_installer/install/installer_ui.h"
#include "lite_installer/install/stat_reporter_win.h"
#include "lite_installer/switches.h"
#include "lite_installer/elevation/uac_util_win.h"

namespace lite_installer {

namespace {

// The new browser's hidden window; while it exists the browser is still running its first start.
constexpr wchar_t kBrowserMessageWindowClass[] = L"KorvelBrowser_MessageWindow";
constexpr int32_t kInstallFinishedProgress = 100;
constexpr int32_t kInstallFinishedArgument = 1;

// The display scale factor: forced by the switch, else the screen's logical pixels per inch.
double DisplayScaleFactor() {
  const double forced =
      ParseForcedScaleFactor(CommandLine::ForCurrentProcess()->GetSwitchValueASCII(switches::kForceDeviceScaleFactor));
  if (forced != 0) return forced;
  HDC screen = ::GetDC(nullptr);
  if (!screen) return 1.0;
  const int dpi = ::GetDeviceCaps(screen, LOGPIXELSX);
  ::ReleaseDC(nullptr, screen);
  return dpi > 0 ? dpi / 96.0 : 1.0;
}

// A new GUID in text form without braces; empty if none can be made.
std::string NewInstallationId() {
  GUID guid;
  if (FAILED(::CoCreateGuid(&guid))) return std::string();
  wchar_t text[40] = {};
  if (::StringFromGUID2(guid, text, 40) != 39) return std::string();
  return base::WideToUtf8(std::wstring(text + 1, 36));
}

// Deletes a file when the scope ends, on every path out of it.
class ScopedFileDeleter {
 public:
  explicit ScopedFileDeleter(std::wstring path) : path_(std::move(path)) {}
  ScopedFileDeleter(const ScopedFileDeleter&) = delete;
  ScopedFileDeleter& operator=(const ScopedFileDeleter&) = delete;
  ~ScopedFileDeleter() { ::DeleteFileW(path_.c_str()); }

 private:
  const std::wstring path_;
};

}  // namespace

// Holds the archive against writers from before its verification until setup has ended, so the
// bytes that run are the bytes that were verified.
class Installer::VerifiedArchive {
 public:
  VerifiedArchive(const VerifiedArchive&) = delete;
  VerifiedArchive& operator=(const VerifiedArchive&) = delete;

  const std::wstring& path() const { return path_; }

 private:
  friend class Installer;
  VerifiedArchive(std::wstring path, std::unique_ptr<ArchiveFileLock> lock, base::ScopedHandle reader)
      : path_(std::move(path)), lock_(std::move(lock)), reader_(std::move(reader)) {}

  const std::wstring path_;
  const std::unique_ptr<ArchiveFileLock> lock_;
  const base::ScopedHandle reader_;
};

Installer::~Installer() { install_thread_.End(); }

void Installer::InstallAsync() {
  if (install_thread_.IsRunning()) return;
  // The window would otherwise wait for an installation that never comes.
  if (!install_thread_.Start(&RunInstall, this) && ui_) ui_->OnInstallError(kInstallFailed);
}

// static
void Installer::RunInstall(void* installer) { static_cast<Installer*>(installer)->Install(); }

int32_t Installer::InstallSync() {
  installation_start_time_ = interrupt_clock_();
  install_thread_.PrepareToRunHere();
  Install();
  return result_;
}

bool Installer::WaitForInstallAsync() { return install_thread_.Stop(kInstallThreadExitTimeoutMs); }

void Installer::Install() {
  stat_reporter_->Send(installer::InstallerStartedEvent(DisplayScaleFactor(), ::GetSystemMetrics(SM_CXSCREEN),
                                                        ::GetSystemMetrics(SM_CYSCREEN)));
  installation_id_ = NewInstallationId();
  if (brand_info_) brand_info_->StoreLanguage();
  WriteInstallerDataFiles();
  for (const auto& [name, value] : InstallerDataRegistryValues(data_files_.paths())) {
    installer::StoreBrowserValue(name, value);
  }
  if (brand_info_) brand_info_->StoreBrandInfo();

  int32_t code = InstallBrowser();
  const bool success = code == kInstallSucceeded;
  if (success) {
    for (const wchar_t* name : RegistryValuesRemovedOnSuccess()) installer::RemoveBrowserValue(name);
    if (brand_info_) {
      brand_info_->RemoveBrandInfo();
      for (const std::wstring* package : {&brand_info_->brand_package_path(), &brand_info_->partner_package_path()}) {
        if (!package->empty()) ::DeleteFileW(package->c_str());
      }
    }
  } else {
    const SetupErrorKind kind = GetSetupErrorKind();
    code = FailureCodeForUi(code, kind);
    if (ui_ && ShouldReportInstallError(IsStopped(), kind)) ui_->OnInstallError(code);
  }
  WaitForBrowserExit();
  ReportInstallationFinished(success);
}

void Installer::WaitForBrowserExit() {
  while (ui_) {
    if (::WaitForSingleObject(stop_event(), browser_window_poll_ms_) != WAIT_TIMEOUT) return;
    if (!::FindWindowExW(HWND_MESSAGE, nullptr, kBrowserMessageWindowClass, nullptr)) {
      ui_->OnInstallFinished(kInstallFinishedArgument);
      ui_ = nullptr;
    }
  }
}

int32_t Installer::InstallBrowser() {
  LOG(INFO) << "Install Browser.";
  const std::wstring module_path = GetModulePath();
  if (module_path.empty()) return kInstallFailed;
  module_path_ = module_path;
  std::string lock_param;
  const bool lock_mode =
      distrib_params_ && distrib_params_->GetParam(kPermanentLockParam, &lock_param) && IsPermanentLockMode(lock_param);

  LOG(INFO) << "Executable path: " << module_path;
  ::DeleteFileW(module_path.c_str());
  // Declared before the lock so that the file goes only after every handle on it is closed.
  const ScopedFileDeleter delete_module(module_path);
  std::unique_ptr<ArchiveFileLock> lock;
  if (lock_mode) lock = std::make_unique<ArchiveFileLock>();

  const int64_t download_start = Now();
  const int module_code = GetModule(module_path, lock.get());
  if (module_code != kModuleOk) return module_code;
  const int64_t download_end = Now();

  if (!install_thread_.WaitForContinue()) {
    LOG_ERROR_WITH_CODE(::GetLastError())
        << "Installation after download event isn't in signal state or installation was stopped early.";
    return kInstallFailed;
  }
  const int64_t continued = Now();

  // Writers are refused from here until setup has ended, so the bytes that run are the bytes verified.
  base::ScopedHandle reader;
  if (lock) {
    if (!lock->Lock()) {
      stat_reporter_->Send(installer::SetupArchiveLockFailedEvent());
      LOG_ERROR_WITH_CODE(::GetLastError()) << "Cannot lock file: " << module_path;
      return kInstallFailed;
    }
  } else {
    reader.Reset(::CreateFileW(module_path.c_str(), GENERIC_READ | GENERIC_EXECUTE, FILE_SHARE_READ, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!reader.IsValid()) {
      LOG_ERROR_WITH_CODE(::GetLastError()) << "Cannot lock file: " << module_path;
      return kInstallFailed;
    }
  }
  if (!VerifyModule(module_path)) {
    LOG_ERROR_WITH_CODE(::GetLastError()) << "Module verification failed: " << module_path;
    result_ = kExitVerificationFailed;
    stat_reporter_->Send(installer::VerificationFailedEvent());
    return kInstallFailed;
  }
  LOG(INFO) << "Verification succeeded: " << module_path;
  auto archive = std::unique_ptr<VerifiedArchive>(new VerifiedArchive(module_path, std::move(lock), std::move(reader)));
  // The user may have cancelled while the archive was being verified.
  if (IsStopped()) {
    LOG_ERROR_WITH_CODE(::GetLastError()) << "Installation was stopped before setup was started.";
    return kInstallFailed;
  }

  const int64_t setup_start = Now();
  stat_reporter_->StoreInstallStat();
  const bool elevated = elevated_process_ != nullptr;
  const bool uac_enabled =
      uac_notifications_query_ ? uac_notifications_query_() : InstallUACUtil::AreUACNotificationsEnabled();
  stat_reporter_->Send(installer::SetupLaunchedEvent(stat_reporter_->GetParam(installer::StatParam::kOldVersion),
                                                     SetupElevationFor(uac_enabled, elevated)));

  bool params_written = true;
  const bool launched = LaunchSetup(*archive, &params_written);
  if (!params_written) {
    LOG_ERROR_WITH_CODE(::GetLastError()) << "Unexpected error in CreateDelayedParamsMapping()";
    return kInstallFailed;
  }
  // The elevated copy may still be starting setup from the archive: it ends (or is ended) before
  // the archive is let go.
  const uint32_t elevated_exit_code = elevated ? elevated_process_->exit_code() : 0;
  if (elevated) SetElevatedProcess(nullptr);
  archive.reset();

  setup_duration_us_ = SaturatingSubtract(Now(), setup_start);
  stat_reporter_->Send(installer::SetupExitedEvent(stat_reporter_->GetParam(installer::StatParam::kOldVersion),
                                                   SetupExitCodeForStatistics(launched, result_, GetSetupErrorKind()),
                                                   elevated, setup_duration_us_));
  if (!launched) {
    if (!elevated) return kInstallFailed;
    return ElevatedLaunchFailureCode(GetSetupErrorKind(), elevated_exit_code);
  }
  // Setup ran in the elevated copy and succeeded there: the run succeeded, not "nothing ran".
  if (elevated) result_ = static_cast<int32_t>(elevated_exit_code);
  if (!ShouldLaunchBrowser() && ui_) {
    ui_->SetProgress(kInstallFinishedProgress);
    ui_->OnInstallFinished(kInstallFinishedArgument);
    ui_ = nullptr;
  }
  install_duration_us_ = InstallDuration(download_start, download_end, continued, Now());
  return kInstallSucceeded;
}

bool Installer::LaunchSetup(const VerifiedArchive& archive, bool* params_written) {
  *params_written = true;
  if (!elevated_process_) {
    const CommandLine command_line = BuildSetupCommandLine(archive.path(), /*direct=*/true);
    launch_allowed_ = RunModule(archive.path(), command_line);
    return launch_allowed_;
  }
  const bool with_brand = brand_info_ != nullptr;
  DelayedParamsValues values;
  values.archive_path = archive.path();
  values.clids_path = clids_file_path();
  values.icon_path = website_icon_path();
  values.installer_data_path = installer_data_path();
  if (with_brand && brand_info_->brand_package_extracted())
    values.brand_package_path = brand_info_->brand_package_path();
  if (with_brand && brand_info_->partner_package_extracted())
    values.partner_package_path = brand_info_->partner_package_path();
  values.partner_package_override_path = partner_package_override_path_;
  values.download_time = DurationSecondsText(download_duration_us_);
  values.start_time = std::to_wstring(installation_start_time_);
  values.send_statistics = send_statistics_;
  values.make_default = make_default_ ? 1 : 0;
  values.install_kvpin = install_kvpin_ ? 1 : 0;
  if (!ElevatedProcessHolder::WriteDelayedParams(values)) {
    *params_written = false;
    return false;
  }
  return RunModuleInElevatedProcess();
}

bool Installer::VerifyModule(const std::wstring& module_path) {
  return VerifyModuleWithTrustedList(module_path,
                                     install_util::KorvelTrustVerifier::GetTrustJsonFromModule(module_path),
                                     /*prevents_net_usage=*/false);
}

bool Installer::VerifyModuleWithTrustedList(const std::wstring& module_path, const std::string& trusted_json,
                                            bool prevents_net_usage) {
  const install_util::KorvelTrustVerifier verifier(trusted_json);
  if (VerifyModuleOnce(module_path, verifier, prevents_net_usage)) return true;
  return prevents_net_usage && VerifyModuleOnce(module_path, verifier, /*prevents_net_usage=*/false);
}

bool Installer::VerifyModuleOnce(const std::wstring& module_path, const install_util::KorvelTrustVerifier& verifier,
                                 bool prevents_net_usage) {
  return verifier.VerifyModule(module_path, prevents_net_usage);
}

void Installer::ReportInstallationFinished(bool success) {
  const std::string url =
      installer::GetSummaryUrl(installer::endpoints::kStorageHost, installation_id_, SummaryResult(success, IsCancelled()),
                               install_duration_us_, download_duration_us_, setup_duration_us_);
  installer::StringByteSink sink;
  std::string error;
  std::wstring final_url;
  if (!Download(url, &sink, &error, &final_url)) {
    LOG_ERROR_WITH_CODE(::GetLastError()) << "Cannot report installation status: " << error;
  }
}

}  // namespace lite_installer
