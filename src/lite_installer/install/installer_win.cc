// One installation from start to end: the install thread or the silent run, the lock and the
// verification of the archive, setup's launch, the clean-up and the summary.
#include <objbase.h>

#include <memory>
#include <string>
#include <utility>

#include "base/decimal_text.h"
#include "base/log_statement.h"
#include "base/unbiased_interrupt_time_win.h"
#include "base/utf_string.h"
#include "installer/util/byte_sink.h"
#include "installer/util/endpoints.h"
#include "installer/util/install_stat_params.h"
#include "installer/util/registry_util_win.h"
#include "lite_installer/command_line.h"
#include "lite_installer/config/brand_package_info.h"
#include "lite_installer/config/distrib_info_params.h"
#include "lite_installer/contract.h"
#include "lite_installer/elevation/delayed_params_win.h"
#include "lite_installer/elevation/elevated_copy_starter_win.h"
#include "lite_installer/elevation/elevated_process_holder_win.h"
#include "lite_installer/exit_codes.h"
#include "lite_installer/install/archive_file_lock_win.h"
#include "lite_installer/install/async_install_tasks_win.h"
#include "lite_installer/install/installer.h"
#include "lite_installer/install/installer_ui.h"
#include "lite_installer/install/run_decisions.h"
#include "lite_installer/install/stat_reporter_win.h"
#include "lite_installer/install/time_units.h"
#include "lite_installer/switches.h"
#include "lite_installer/ui/scale_factor.h"

namespace lite_installer {

namespace {

// The new browser's hidden window; while it exists the browser is still running its first start.
constexpr wchar_t kBrowserMessageWindowClass[] = L"KorvelBrowser_MessageWindow";
// The SetProgress value sent when the run ends without launching the browser, filling the bar.
constexpr int32_t kInstallFinishedProgress = 100;
// Passed to OnInstallFinished, which does not use it.
constexpr int32_t kInstallFinishedArgument = 1;
// Stands in for the brand and partner ids when no brand info was given.
constexpr char kUnknown[] = "unknown";

// Distribution parameters that become standing statistics parameters.
constexpr char kBannerIdParam[] = "banerid";
// Looked up in the distribution parameters by InitStatistics, like kBannerIdParam.
constexpr char kDistrKorvelUidParam[] = "distr_korveluid";
constexpr char kKorvelUidParam[] = "korveluid";

// A new GUID in text form without braces; empty if none can be made.
std::string NewInstallationId() {
  GUID guid;
  if (FAILED(::CoCreateGuid(&guid))) return std::string();
  wchar_t text[40] = {};
  // StringFromGUID2 returns the characters written including the null: 38 for the braced form plus
  // 1. Only 39 is a full success, and the 36 characters after the opening brace are the GUID
  // without braces.
  if (::StringFromGUID2(guid, text, 40) != 39) return std::string();
  return base::WideToUtf8(std::wstring(text + 1, 36));
}

// Deletes a file when the scope ends, on every path out of it.
class ScopedFileDeleter {
 public:
  explicit ScopedFileDeleter(std::wstring path) : path_(std::move(path)) {}
  ScopedFileDeleter(const ScopedFileDeleter&) = delete;
  ScopedFileDeleter& operator=(const ScopedFileDeleter&) = delete;
  // A failed delete, as for a missing file or one still open, is ignored.
  ~ScopedFileDeleter() { ::DeleteFileW(path_.c_str()); }

 private:
  const std::wstring path_;
};

}  // namespace

// Holds the archive against writers from before its verification until setup has ended, so the
// bytes that run are the bytes that were verified.
class Installer::VerifiedArchive {
 public:
  // Not copyable, so exactly one owner closes the handle and releases the lock.
  VerifiedArchive(const VerifiedArchive&) = delete;
  VerifiedArchive& operator=(const VerifiedArchive&) = delete;

  const std::wstring& path() const { return path_; }

 private:
  friend class Installer;
  // Private and reached through friendship, so only Installer makes one, and it does so only after
  // verification succeeds.
  VerifiedArchive(std::wstring path, std::unique_ptr<ArchiveFileLock> lock, base::ScopedHandle reader)
      : path_(std::move(path)), lock_(std::move(lock)), reader_(std::move(reader)) {}

  const std::wstring path_;
  // In permanent-lock mode the lock holds the archive and reader_ is empty; otherwise the lock is
  // null and reader_ holds it. Members are destroyed in reverse order, so the reader closes before
  // the lock goes.
  const std::unique_ptr<ArchiveFileLock> lock_;
  const base::ScopedHandle reader_;
};

// Delegates with a fresh StatReporter; the other constructor lets a caller supply one.
Installer::Installer(const CommandLine& command_line, InstallerUi* ui, const BrandPackageInfo* brand_info,
                     const DistribInfoParams* distrib_params, bool start_tasks)
    : Installer(command_line, ui, brand_info, distrib_params, start_tasks, std::make_unique<StatReporter>()) {}

// Several initializers read earlier members: data_files_ uses command_line_ and temp_dir_, and
// window_statistics_ and archive_download_ use stat_reporter_. Those members must stay declared,
// and so initialised, before their users.
Installer::Installer(const CommandLine& command_line, InstallerUi* ui, const BrandPackageInfo* brand_info,
                     const DistribInfoParams* distrib_params, bool start_tasks,
                     std::unique_ptr<StatReporter> stat_reporter)
    : stat_reporter_(std::move(stat_reporter)),
      command_line_(command_line),
      ui_(ui),
      brand_info_(brand_info),
      distrib_params_(distrib_params),
      temp_dir_(brand_info ? brand_info->temp_dir() : std::wstring()),
      result_(kExitNothingRan),
      data_files_(command_line_, temp_dir_),
      clock_(&SetupArchiveDownload::SystemClockMicros),
      interrupt_clock_(&base::UnbiasedInterruptTimeMicros),
      window_statistics_(stat_reporter_.get()),
      elevation_(std::make_unique<ElevatedCopyStarter>(command_line_, &window_statistics_)),
      archive_download_(this, stat_reporter_.get(), ui, brand_info, install_thread_.stop_event(),
                        &cancellation_count_) {
  // Background tasks start only when asked. InitStatistics runs after every member exists, since
  // it writes through stat_reporter_.
  if (start_tasks) async_tasks_ = std::make_unique<AsyncInstallTasks>(brand_info_, distrib_params_);
  InitStatistics(brand_info_, distrib_params_);
}

// Ends the install thread and hands it the current result as its exit code.
Installer::~Installer() { install_thread_.End(static_cast<UINT>(result_.load())); }

void Installer::InitStatistics(const BrandPackageInfo* brand_info, const DistribInfoParams* distrib_params) {
  test_ids_ = CombineBrandAndDistribTestIds(brand_info, distrib_params);
  // The test ids are joined with "%3B", a URL-encoded semicolon, so the list can go into a request
  // URL.
  stat_reporter_->SetParam(installer::StatParam::kTestIds, FormatTestIds(test_ids_, "%3B"));
  stat_reporter_->SetParam(installer::StatParam::kBrandId, brand_info ? brand_info->brand_id() : kUnknown);
  stat_reporter_->SetParam(installer::StatParam::kPartnerId, brand_info ? brand_info->partner_id() : kUnknown);
  if (distrib_params) {
    const std::pair<const char*, installer::StatParam> params[] = {
        {kBannerIdParam, installer::StatParam::kBannerId},
        {kDistrKorvelUidParam, installer::StatParam::kDistrKorvelUid},
        {kKorvelUidParam, installer::StatParam::kKorvelUid},
    };
    for (const auto& [key, param] : params) {
      std::string value;
      // A key that is missing from the distribution parameters leaves its statistics parameter
      // unset.
      if (distrib_params->GetParam(key, &value)) stat_reporter_->SetParam(param, value);
    }
  }
}

void Installer::set_clocks_for_testing(Clock wall_clock, Clock interrupt_clock) {
  // A null clock keeps the current one. A new wall clock also goes to the archive download, so
  // durations measured on both sides share one clock.
  if (wall_clock) {
    clock_ = wall_clock;
    archive_download_.set_clock_for_testing(wall_clock);
  }
  if (interrupt_clock) interrupt_clock_ = interrupt_clock;
}

void Installer::InstallAsync() {
  // A second call while the thread runs does nothing.
  if (install_thread_.IsRunning()) return;
  // The window would otherwise wait for an installation that never comes.
  if (!install_thread_.Start(&RunInstall, this) && ui_) ui_->OnInstallError(kInstallFailed);
}

// static
void Installer::RunInstall(void* installer) { static_cast<Installer*>(installer)->Install(); }

int32_t Installer::InstallSync() {
  // Stamps the start time on the caller's thread, as ContinueInstallation does for the threaded
  // run.
  choices_.installation_start_time = interrupt_clock_();
  install_thread_.PrepareToRunHere();
  Install();
  return result_;
}

bool Installer::WaitForInstallAsync() { return install_thread_.Stop(); }

void Installer::OnInstallButtonPressed() { choices_.install_button_time = interrupt_clock_(); }

void Installer::ContinueInstallation() {
  choices_.installation_start_time = interrupt_clock_();
  install_thread_.Continue();
}

bool Installer::NeedStartThisProcessAsAdmin() const { return elevation_->NeedStart(); }

bool Installer::StartThisProcessAsAdmin() {
  // The elevated copy receives setup's command line with a placeholder instead of a real archive
  // path.
  return elevation_->Start(
      BuildSetupCommandLine(contract::kElevatedProgramPlaceholder, /*direct=*/false).GetCommandLineString());
}

void Installer::Install() {
  // The started event goes out first, then the id, language, data files and registry values are
  // stored, all before setup runs. The summary at the end is sent on every path.
  stat_reporter_->Send(installer::InstallerStartedEvent(
      DisplayScaleFactor(command_line_), ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)));
  installation_id_ = NewInstallationId();
  if (brand_info_) brand_info_->StoreLanguage();
  WriteInstallerDataFiles();
  // All five values are stored before setup, empty paths included.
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
      // After success the extracted brand and partner packages are deleted; empty paths are
      // skipped.
      for (const std::wstring* package : {&brand_info_->brand_package_path(), &brand_info_->partner_package_path()}) {
        if (!package->empty()) ::DeleteFileW(package->c_str());
      }
    }
  } else {
    const SetupErrorKind kind = GetSetupErrorKind();
    // For example, kInstallFailed with a recorded setup error kind becomes that kind's number.
    code = FailureCodeForUi(code, kind);
    // A stop from the window hides the notice unless setup recorded an error kind.
    if (ui_ && ShouldReportInstallError(install_thread_.IsStopped(), kind)) ui_->OnInstallError(code);
  }
  WaitForBrowserExit();
  ReportInstallationFinished(success);
}

void Installer::WaitForBrowserExit() {
  // Runs only while a window is attached. Each round waits one poll interval on the stop event; a
  // stop or a failed wait returns. When no message-only window of the browser's class remains, the
  // window is told the run finished and ui_ is cleared, which ends the loop.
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
  // An empty path means no temp file could be made.
  if (module_path.empty()) return kInstallFailed;
  module_path_ = module_path;
  std::string lock_param;
  // Lock mode needs the parameter to be present and non-empty.
  const bool lock_mode =
      distrib_params_ && distrib_params_->GetParam(kPermanentLockParam, &lock_param) && IsPermanentLockMode(lock_param);

  LOG(INFO) << "Executable path: " << module_path;
  ::DeleteFileW(module_path.c_str());
  // Declared before the lock so that the file goes only after every handle on it is closed.
  const ScopedFileDeleter delete_module(module_path);
  std::unique_ptr<ArchiveFileLock> lock;
  // In lock mode, the lock goes into GetModule so that the archive is held from its creation on.
  if (lock_mode) lock = std::make_unique<ArchiveFileLock>();

  const int64_t download_start = clock_();
  const int module_code = GetModule(module_path, lock.get());
  // A failed download returns its own code unchanged, before any waiting.
  if (module_code != SetupArchiveDownload::kOk) return module_code;
  const int64_t download_end = clock_();

  // Waits for ContinueInstallation. A false result means the wait failed or the run was stopped.
  if (!install_thread_.WaitForContinue()) {
    LOG_ERROR_WITH_CODE(::GetLastError())
        << "Installation after download event isn't in signal state or installation was stopped early.";
    return kInstallFailed;
  }
  // The gap between download_end and this time is the user's wait, which InstallDuration leaves
  // out.
  const int64_t continued = clock_();

  // Writers are refused from here until setup has ended, so the bytes that run are the bytes verified.
  base::ScopedHandle reader;
  if (lock) {
    if (!lock->Lock()) {
      stat_reporter_->Send(installer::SetupArchiveLockFailedEvent());
      LOG_ERROR_WITH_CODE(::GetLastError()) << "Cannot lock file: " << module_path;
      return kInstallFailed;
    }
  } else {
    // Sharing only reading means that, while this handle is open, no one can open the file to
    // write or delete it, so verification and setup see the same bytes.
    reader.Reset(::CreateFileW(module_path.c_str(), GENERIC_READ | GENERIC_EXECUTE, FILE_SHARE_READ, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!reader.IsValid()) {
      LOG_ERROR_WITH_CODE(::GetLastError()) << "Cannot lock file: " << module_path;
      return kInstallFailed;
    }
  }
  if (!VerifyModule(module_path)) {
    LOG_ERROR_WITH_CODE(::GetLastError()) << "Module verification failed: " << module_path;
    // A distinct process result for verification failures, apart from the general failure returned
    // to the window.
    result_ = kExitVerificationFailed;
    stat_reporter_->Send(installer::VerificationFailedEvent());
    return kInstallFailed;
  }
  LOG(INFO) << "Verification succeeded: " << module_path;
  // The lock or reader moves into the archive object and stays held until archive.reset below.
  auto archive = std::unique_ptr<VerifiedArchive>(new VerifiedArchive(module_path, std::move(lock), std::move(reader)));
  // The user may have cancelled while the archive was being verified.
  if (install_thread_.IsStopped()) {
    LOG_ERROR_WITH_CODE(::GetLastError()) << "Installation was stopped before setup was started.";
    return kInstallFailed;
  }

  const int64_t setup_start = clock_();
  stat_reporter_->StoreInstallStat();
  // Whether an elevated copy is held decides both the statistics value and LaunchSetup's path.
  const bool elevated = elevation_->holder() != nullptr;
  const bool uac_enabled = elevation_->AreUacNotificationsEnabled();
  stat_reporter_->Send(installer::SetupLaunchedEvent(stat_reporter_->GetParam(installer::StatParam::kOldVersion),
                                                     SetupElevationFor(uac_enabled, elevated)));

  bool params_written = true;
  bool launched = LaunchSetup(*archive, &params_written);
  // Only a failure to write the delayed parameters clears this flag. That case returns before the
  // setup-exited event is sent.
  if (!params_written) {
    LOG_ERROR_WITH_CODE(::GetLastError()) << "Unexpected error in CreateDelayedParamsMapping()";
    return kInstallFailed;
  }
  // The elevated copy may still be starting setup from the archive: it ends (or is ended) before
  // the archive is let go. A stop (the window closing on setup's request) does not stop setup in a
  // released copy, so the copy's own end still tells how setup went.
  uint32_t elevated_exit_code = 0;
  if (elevated) {
    ElevatedProcessHolder* const holder = elevation_->holder();
    // When the copy's run reported failure, the copy is finished and its answer replaces launched.
    // Its exit code is read before SetHolder(nullptr) drops the holder.
    if (!launched) launched = holder->FinishReleasedCopy();
    elevated_exit_code = holder->exit_code();
    elevation_->SetHolder(nullptr);
  }
  // The archive is let go only after the elevated copy is dropped, so the lock or handle outlasts
  // setup.
  archive.reset();

  durations_.setup_us = SaturatingSubtract(clock_(), setup_start);
  stat_reporter_->Send(installer::SetupExitedEvent(stat_reporter_->GetParam(installer::StatParam::kOldVersion),
                                                   SetupExitCodeForStatistics(launched, result_, GetSetupErrorKind()),
                                                   elevated, durations_.setup_us));
  if (!launched) {
    // A direct launch failure gives a general failure; an elevated one gives the more specific
    // code.
    if (!elevated) return kInstallFailed;
    return ElevatedLaunchFailureCode(GetSetupErrorKind(), elevated_exit_code);
  }
  // Setup ran in the elevated copy and succeeded there: the run succeeded, not "nothing ran".
  if (elevated) result_ = static_cast<int32_t>(elevated_exit_code);
  // When the browser will not be launched there is nothing to wait for: the bar is filled, the
  // window is told, and clearing ui_ makes WaitForBrowserExit return at once.
  if (!ShouldLaunchBrowser() && ui_) {
    ui_->SetProgress(kInstallFinishedProgress);
    ui_->OnInstallFinished(kInstallFinishedArgument);
    ui_ = nullptr;
  }
  // The user's wait between download_end and continued is left out of the duration.
  durations_.install_us = InstallDuration(download_start, download_end, continued, clock_());
  return kInstallSucceeded;
}

bool Installer::LaunchSetup(const VerifiedArchive& archive, bool* params_written) {
  *params_written = true;
  // The direct path runs setup with the archive path, and launch_allowed_ records the outcome. The
  // elevated path hands its values to the copy through delayed parameters, then waits for it.
  if (!elevation_->holder()) {
    const CommandLine command_line = BuildSetupCommandLine(archive.path(), /*direct=*/true);
    launch_allowed_ = RunModule(archive.path(), command_line);
    return launch_allowed_;
  }
  const bool with_brand = brand_info_ != nullptr;
  DelayedParamsValues values;
  values.archive_path = archive.path();
  values.clids_path = data_file_paths().clids;
  values.icon_path = data_file_paths().website_icon;
  values.installer_data_path = data_file_paths().installer_data;
  // A package path is passed only when that package was extracted; otherwise the value stays
  // empty.
  if (with_brand && brand_info_->brand_package_extracted())
    values.brand_package_path = brand_info_->brand_package_path();
  if (with_brand && brand_info_->partner_package_extracted())
    values.partner_package_path = brand_info_->partner_package_path();
  // This installer has no partner package override: the value stays empty.
  values.download_time = DurationSecondsText(durations_.download_us);
  // The interrupt-clock start time is sent as decimal text.
  values.start_time = base::DecimalWide(choices_.installation_start_time);
  values.send_statistics = choices_.send_statistics;
  // Booleans travel as 1 or 0.
  values.make_default = choices_.make_default ? 1 : 0;
  values.install_kvpin = choices_.install_kvpin ? 1 : 0;
  // Failure here clears params_written, so InstallBrowser can tell it apart from a failed setup.
  if (!ElevatedProcessHolder::WriteDelayedParams(values)) {
    *params_written = false;
    return false;
  }
  return RunModuleInElevatedProcess();
}

void Installer::ReportInstallationFinished(bool success) {
  // Cancellation wins over success in the verdict. The request carries the id and all three
  // durations.
  const std::string url = installer::GetSummaryUrl(installer::endpoints::kStorageHost, installation_id_,
                                                   SummaryResult(success, IsCancelled()), durations_.install_us,
                                                   durations_.download_us, durations_.setup_us);
  installer::StringByteSink sink;
  std::string error;
  std::wstring final_url;
  // A failed report is only logged; the installation's outcome is already decided.
  if (!Download(url, &sink, &error, &final_url)) {
    LOG_ERROR_WITH_CODE(::GetLastError()) << "Cannot report installation status: " << error;
  }
}

}  // namespace lite_installer
