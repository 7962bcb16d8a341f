#include "lite_installer/install/installer.h"

#include <cwchar>
#include <limits>
#include <utility>

#include "base/log_statement.h"
#include "base/unbiased_interrupt_time_win.h"
#include "base/utf_string.h"
#include "installer/util/delay_load_exception.h"
#include "installer/util/downloader_win.h"
#include "installer/util/file_byte_sink_win.h"
#include "installer/util/file_version_win.h"
#include "installer/util/install_stat_params.h"
#include "installer/util/install_stat_sender_win.h"
#include "lite_installer/install/archive_file_lock_win.h"
#include "lite_installer/install/async_install_tasks_win.h"
#include "lite_installer/command_line.h"
#include "lite_installer/config/brand_package_info.h"
#include "lite_installer/config/distrib_info_params.h"
#include "installer/util/endpoints.h"
#include "lite_installer/elevation/elevated_process_holder_win.h"
#include "lite_installer/exit_codes.h"
#include "lite_installer/install/installer_ui.h"
#include "lite_installer/install/stat_reporter_win.h"
#include "lite_installer/switches.h"

namespace lite_installer {

namespace {

constexpr wchar_t kModuleFilePrefix[] = L"kb";
constexpr char kUnknown[] = "unknown";
constexpr char kInstallTypeNormal[] = "normal";

// Distribution parameters that become standing statistics parameters.
constexpr char kBannerIdParam[] = "banerid";
constexpr char kDistrKorvelUidParam[] = "distr_korveluid";
constexpr char kKorvelUidParam[] = "korveluid";

int64_t SystemClockMicros() {
  FILETIME now;
  ::GetSystemTimeAsFileTime(&now);
  return FileTimeUnitsToMicros((static_cast<uint64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime);
}

// Download addresses are ASCII: each byte becomes one character.
std::wstring WidenBytes(const std::string& bytes) {
  std::wstring wide;
  wide.reserve(bytes.size());
  for (char c : bytes) wide.push_back(static_cast<wchar_t>(static_cast<unsigned char>(c)));
  return wide;
}

std::wstring OwnExecutablePath() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = ::GetModuleFileNameW(nullptr, &path[0], static_cast<DWORD>(path.size()));
    if (length == 0) return std::wstring();
    if (length < path.size()) {
      path.resize(length);
      return path;
    }
    if (path.size() >= 32768) return std::wstring();
    path.resize(path.size() * 2);
  }
}

}  // namespace

Installer::Installer(InstallerUi* ui, const BrandPackageInfo* brand_info, const DistribInfoParams* distrib_params,
                     bool start_tasks)
    : Installer(ui, brand_info, distrib_params, start_tasks, std::make_unique<StatReporter>()) {}

Installer::Installer(InstallerUi* ui, const BrandPackageInfo* brand_info, const DistribInfoParams* distrib_params,
                     bool start_tasks, std::unique_ptr<StatReporter> stat_reporter)
    : stat_reporter_(std::move(stat_reporter)),
      ui_(ui),
      brand_info_(brand_info),
      distrib_params_(distrib_params),
      temp_dir_(brand_info ? brand_info->temp_dir() : std::wstring()),
      result_(kExitNothingRan),
      data_files_(*CommandLine::ForCurrentProcess(), temp_dir_),
      download_listener_(this),
      clock_(&SystemClockMicros),
      interrupt_clock_(&base::UnbiasedInterruptTimeMicros) {
  if (start_tasks) async_tasks_ = std::make_unique<AsyncInstallTasks>(brand_info_, distrib_params_);
  InitStatistics(brand_info_, distrib_params_);
}

DWORD Installer::GetRetryDelay() {
#if defined(KORVEL_LOCAL_FLAVOUR)
  const std::wstring test_delay = CommandLine::ForCurrentProcess()->GetSwitchValue(switches::kTestRetryDelayMs);
  if (!test_delay.empty()) return static_cast<DWORD>(std::wcstoul(test_delay.c_str(), nullptr, 10));
#endif
  return kRetryDelayMs;
}

void Installer::InitStatistics(const BrandPackageInfo* brand_info, const DistribInfoParams* distrib_params) {
  test_ids_ = CombineBrandAndDistribTestIds(brand_info, distrib_params);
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
      if (distrib_params->GetParam(key, &value)) stat_reporter_->SetParam(param, value);
    }
  }
}

bool Installer::Download(const std::string& url, installer::ByteSink* sink, std::string* error,
                         std::wstring* final_url) {
  LOG(INFO) << "Attempt to download module: " << url;
  sink->Reset();
  const std::wstring wide_url = WidenBytes(url);
  return installer::DownloadWithProgress(wide_url.c_str(), sink, error, final_url, nullptr, stop_event(), nullptr,
                                         nullptr);
}

bool Installer::GetModuleCreationTime(const std::wstring& path, int64_t* time) {
  uint64_t date = 0;
  const bool has_version_resource = installer::GetVersionInfoFileDate(path, &date);
  if (has_version_resource && date != 0) {
    *time = VersionDateToMicros(date);
    return true;
  }
  if (has_version_resource) {
    LOG(WARNING) << "Version time is 0 in " << path;
  } else {
    LOG(WARNING) << "File version resource is absent in " << path;
  }
  LOG(WARNING) << "Used the last write file time";
  FILETIME write;
  if (!installer::GetFileTimes(path, nullptr, nullptr, &write)) return false;
  *time = FileTimeUnitsToMicros((static_cast<uint64_t>(write.dwHighDateTime) << 32) | write.dwLowDateTime);
  return true;
}

int Installer::DownloadModule(HANDLE file, const CommandLine& command_line) {
  installer::FileByteSink sink(file);
  bool x64 = false;
  if (command_line.HasSwitch(switches::kDownloadX64)) {
    x64 = true;
  } else if (command_line.HasSwitch(switches::kDownloadX32)) {
    x64 = false;
  } else {
    x64 = IsNativeX64();
  }

  const DownloadUrlList urls = GetDownloadUrls(x64);
  if (urls.empty()) {
    LOG_ERROR_WITH_CODE(::GetLastError()) << "Setup url is empty.";
    return kModuleDownloadFailed;
  }
  {
    auto statement = LOG(INFO);
    statement << "Selected download urls:";
    for (const DownloadUrl& entry : urls) statement << "\n" << entry.url;
  }
  stat_reporter_->Send(installer::DownloadStartedEvent());

  for (const DownloadUrl& entry : urls) {
    sink.Reset();
    for (int32_t attempt = 1; attempt <= entry.attempts; ++attempt) {
      if (IsStopped()) {
        LOG(INFO) << "Installation stopped";
        return kModuleDownloadFailed;
      }
      std::string error;
      std::wstring final_url;
      uint32_t content_length = 0;
      installer::DownloadExceptionInfo exception;
      const bool succeeded = DownloadAttempt(entry.url, &sink, &error, &final_url, &content_length, &exception);
      if (!succeeded && exception.code != 0) {
        // Opening the address broke inside a system component: another address would break the same way.
        LOG_ERROR_WITH_CODE(::GetLastError()) << installer::FormatDelayLoadException(exception);
        return installer::IsCryptoProDelayLoadFailure(exception) ? kModuleCryptoProFailed : kModuleDownloadFailed;
      }
      const uint32_t downloaded = sink.count();
      if (succeeded) {
        ReportDownloadAttempt(true, entry.url, attempt, downloaded, content_length, error, final_url, x64);
        return kModuleOk;
      }
      if (!ShouldKeepPartialDownload(downloaded, content_length)) sink.Reset();
      ReportDownloadAttempt(false, entry.url, attempt, downloaded, content_length, error, final_url, x64);
      ::WaitForSingleObject(stop_event(), GetRetryDelay());
    }
  }
  LOG_ERROR_WITH_CODE(::GetLastError()) << "Max download attempts failed";
  return kModuleDownloadFailed;
}

bool Installer::DownloadAttempt(const std::string& url, installer::ByteSink* sink, std::string* error,
                                std::wstring* final_url, uint32_t* content_length,
                                installer::DownloadExceptionInfo* exception) {
  const std::wstring wide_url = WidenBytes(url);
  return installer::DownloadWithProgress(wide_url.c_str(), sink, error, final_url, content_length, stop_event(),
                                         &download_listener_, exception);
}

bool Installer::ExtractBrowserSetupResource(HANDLE /*file*/) { return false; }

std::wstring Installer::GetModulePath() {
  wchar_t path[MAX_PATH] = {};
  if (temp_dir_.empty() || !::GetTempFileNameW(temp_dir_.c_str(), kModuleFilePrefix, 0, path)) {
    LOG_ERROR_WITH_CODE(::GetLastError()) << "Cannot obtain temp file.";
    return std::wstring();
  }
  return path;
}

int Installer::GetModule(const std::wstring& path, ArchiveFileLock* lock) {
  const int64_t start = Now();
  bool downloaded = false;
  const int code = DownloadOrExtractModule(path, &downloaded, lock);
  download_duration_us_ = SaturatingSubtract(Now(), start);
  if (code != kModuleOk) {
    LOG_ERROR_WITH_CODE(::GetLastError()) << "Module was not downloaded: " << path;
    result_ = kExitDownloadFailed;
    return code;
  }
  LOG(INFO) << "Module downloaded: " << path;
  stat_reporter_->SetParam(installer::StatParam::kNewVersion, base::WideToUtf8(installer::GetFileVersionString(path)));
  stat_reporter_->SetParam(installer::StatParam::kInstallType, kInstallTypeNormal);
  stat_reporter_->Send(installer::DownloadFinishedEvent(true, download_duration_us_));
  return kModuleOk;
}

bool Installer::IsNativeX64() {
  SYSTEM_INFO info = {};
  ::GetNativeSystemInfo(&info);
  return info.wProcessorArchitecture == PROCESSOR_ARCHITECTURE_AMD64;
}

int Installer::DownloadOrExtractModule(const std::wstring& path, bool* downloaded, ArchiveFileLock* lock) {
  *downloaded = false;
  base::ScopedHandle own_file;
  HANDLE file = nullptr;
  if (lock) {
    if (!lock->Create(path)) {
      LOG_ERROR_WITH_CODE(::GetLastError()) << "Cannot create file:" << path;
      return kModuleFileFailed;
    }
    file = lock->handle();
  } else {
    own_file.Reset(
        ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!own_file.IsValid()) {
      LOG_ERROR_WITH_CODE(::GetLastError()) << "Cannot create file:" << path;
      return kModuleFileFailed;
    }
    file = own_file.Get();
  }

  if (ExtractBrowserSetupResource(file)) return kModuleOk;

  LOG(INFO) << "Try to download module:" << path;
  const int result = DownloadModule(file, *CommandLine::ForCurrentProcess());
  *downloaded = result == kModuleOk;
  return result;
}

DownloadUrlList Installer::GetDownloadUrls(bool x64) {
  std::optional<DownloadUrlList> urls =
      FixedDownloadUrls(base::GetWindowsVersion(), BrandSetupUrlsOf(brand_info_), installer::endpoints::kDownloadCdn);
  if (!urls) urls = GetDownloadUrlsFromBrandConfig(x64);
  AppendFromInstallerQuery(&*urls);
  return std::move(*urls);
}

DownloadUrlList Installer::GetDownloadUrlsFromBrandConfig(bool x64) {
  const BrandSetupUrls brand = BrandSetupUrlsOf(brand_info_);
  if (x64 && brand.setup_url64.empty()) LOG(WARNING) << "Setup url x64 empty!";
  return BrandConfigDownloadUrls(brand, x64, IsVersionedSetupUrlAllowed(brand.setup_url_version));
}

bool Installer::IsVersionedSetupUrlAllowed(const std::string& url) {
  switch (ClassifyVersionedSetupUrl(url)) {
    case VersionedSetupUrlForm::kEmpty:
      return false;
    case VersionedSetupUrlForm::kUnfilledPlaceholder:
      LOG_ERROR_WITH_CODE(::GetLastError()) << "Wrong setup url:" << url;
      return false;
    case VersionedSetupUrlForm::kUsable:
      break;
  }
  int64_t created = 0;
  if (!GetModuleCreationTime(OwnExecutablePath(), &created) || created == 0) return false;
  return IsYoungEnoughForVersionedUrl(Now(), created);
}

void Installer::ReportDownloadAttempt(bool success, const std::string& url, int32_t attempt, uint32_t downloaded,
                                      uint32_t content_length, const std::string& error, const std::wstring& final_url,
                                      bool x64) {
  if (IsCancelled()) return;
  installer::DownloadAttemptReport report;
  report.success = success;
  report.error = error;
  report.attempt_number = attempt;
  report.downloaded_size = downloaded;
  report.total_size = content_length;
  report.url = WidenBytes(url);
  report.redirect = installer::RedirectHost(final_url);
  report.x64 = x64;
  if (!success) stat_reporter_->Send(installer::DownloadErrorEvent(report));
  stat_reporter_->Send(installer::DownloadAttemptEvent(report));
}

void Installer::DownloadListener::SetProgress(float fraction) {
  if (installer_->ui_) installer_->ui_->OnDownloadProgress(fraction);
}

void Installer::DownloadListener::OnSlowDownload() {
  if (installer_->ui_) installer_->ui_->OnSlowDownload();
}

void Installer::DownloadListener::SetTimeLeft(int32_t seconds, TimeLeftKind kind) {
  if (!installer_->ui_) return;
  // Setup still has to run after the download; never let the reserve wrap a huge estimate.
  const int64_t with_reserve = int64_t{seconds} + kTimeLeftReserveSeconds;
  installer_->ui_->OnRemainingTime(
      static_cast<int32_t>(with_reserve > std::numeric_limits<int32_t>::max() ? std::numeric_limits<int32_t>::max()
                                                                              : with_reserve),
      kind);
}

}  // namespace lite_installer
