/*
 * Obtains the setup archive into a file. Obtain creates the file, either directly or through an
 * ArchiveFileLock, and lets the delegate fill it from a built-in archive or through
 * DownloadModule. It times the whole step with the injectable clock and sends the finished
 * statistics. DownloadInto, which a delegate's DownloadModule can call back, picks the
 * architecture, gets the ordered address list and runs the attempts on each address through the
 * delegate, pausing on the stop event between them. failure_code_ is shared state: each failing
 * step stores its system error there so that Obtain's log line shows it, and the Listener relays
 * download progress to the optional window.
 */
#include "lite_installer/install/setup_archive_download_win.h"

#include <limits>

#include "base/log_statement.h"
#include "base/scoped_handle_win.h"
#include "base/utf_string.h"
#include "base/windows_version.h"
#include "installer/util/delay_load_exception.h"
#include "installer/util/download_progress.h"
#include "installer/util/endpoints.h"
#include "installer/util/file_byte_sink_win.h"
#include "installer/util/file_version_win.h"
#include "installer/util/install_stat_params.h"
#include "installer/util/install_stat_sender_win.h"
#include "lite_installer/command_line.h"
#include "lite_installer/install/archive_file_lock_win.h"
#include "lite_installer/install/installer_ui.h"
#include "lite_installer/install/stat_reporter_win.h"
#include "lite_installer/install/time_units.h"
#include "lite_installer/switches.h"

namespace lite_installer {

namespace {

// Sent as the install-type statistic after every successful Obtain.
constexpr char kInstallTypeNormal[] = "normal";

// The running executable's full path, or empty when it cannot be read. A result that fills the
// whole buffer may be truncated, so the buffer doubles from MAX_PATH (260, 520, … 16640, 33280).
// The search gives up once a buffer of at least 32768 characters was still too small.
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

// static
int64_t SetupArchiveDownload::SystemClockMicros() {
  // FILETIME counts 100-nanosecond ticks since 1601 in two 32-bit halves; the high half is shifted
  // up and joined to the low half before the conversion to microseconds.
  FILETIME now;
  ::GetSystemTimeAsFileTime(&now);
  return FileTimeUnitsToMicros((static_cast<uint64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime);
}

// Only borrows its arguments; the Listener is built around |ui|, which may be null, so every
// progress call checks it.
SetupArchiveDownload::SetupArchiveDownload(Delegate* delegate, StatReporter* stat_reporter, InstallerUi* ui,
                                           const BrandPackageInfo* brand_info, HANDLE stop_event,
                                           const std::atomic<int32_t>* cancellation_count)
    : delegate_(delegate),
      stat_reporter_(stat_reporter),
      brand_info_(brand_info),
      stop_event_(stop_event),
      cancellation_count_(cancellation_count),
      listener_(ui) {}

// failure_code_ is cleared first so that a failure which set no code falls back to the thread's
// last error in the log. The duration covers both file creation and the fill, and
// SaturatingSubtract keeps the difference from overflowing.
int SetupArchiveDownload::Obtain(const std::wstring& path, ArchiveFileLock* lock, const CommandLine& command_line) {
  const int64_t start = clock_();
  failure_code_ = 0;
  const int code = CreateAndFill(path, lock, command_line);
  duration_us_ = SaturatingSubtract(clock_(), start);
  if (code != kOk) {
    // A download that a replaced delegate failed leaves no code of its own.
    LOG_ERROR_WITH_CODE(failure_code_ ? failure_code_ : ::GetLastError()) << "Module was not downloaded: " << path;
    return code;
  }
  LOG(INFO) << "Module downloaded: " << path;
  // The version and install-type parameters are set before the finished event is sent, and only on
  // success.
  stat_reporter_->SetParam(installer::StatParam::kNewVersion, base::WideToUtf8(installer::GetFileVersionString(path)));
  stat_reporter_->SetParam(installer::StatParam::kInstallType, kInstallTypeNormal);
  stat_reporter_->Send(installer::DownloadFinishedEvent(true, duration_us_));
  return kOk;
}

// With |lock|, the lock creates and keeps the handle. Otherwise the file is opened here with no
// sharing, replacing any existing file, and own_file closes it when this returns, after the fill.
// The built-in archive comes first: DownloadModule runs only when ExtractBrowserSetupResource
// returns false.
int SetupArchiveDownload::CreateAndFill(const std::wstring& path, ArchiveFileLock* lock,
                                        const CommandLine& command_line) {
  base::ScopedHandle own_file;
  HANDLE file = nullptr;
  if (lock) {
    if (!lock->Create(path)) {
      failure_code_ = ::GetLastError();
      LOG_ERROR_WITH_CODE(failure_code_) << "Cannot create file:" << path;
      return kFileFailed;
    }
    file = lock->handle();
  } else {
    own_file.Reset(
        ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!own_file.IsValid()) {
      failure_code_ = ::GetLastError();
      LOG_ERROR_WITH_CODE(failure_code_) << "Cannot create file:" << path;
      return kFileFailed;
    }
    file = own_file.Get();
  }
  if (delegate_->ExtractBrowserSetupResource(file)) return kOk;
  LOG(INFO) << "Try to download module:" << path;
  return delegate_->DownloadModule(file, command_line);
}

int SetupArchiveDownload::DownloadInto(HANDLE file, const CommandLine& command_line) {
  installer::FileByteSink sink(file);
  // An explicit `download-x64` switch wins over `download-x32`; with neither, the delegate decides
  // from the system.
  bool x64 = false;
  if (command_line.HasSwitch(switches::kDownloadX64)) {
    x64 = true;
  } else if (command_line.HasSwitch(switches::kDownloadX32)) {
    x64 = false;
  } else {
    x64 = delegate_->IsNativeX64();
  }

  // An empty list ends the download before the started event is sent; the failure code is whatever
  // last error building the list left.
  const DownloadUrlList urls = GetDownloadUrls(x64);
  if (urls.empty()) {
    failure_code_ = ::GetLastError();
    LOG_ERROR_WITH_CODE(failure_code_) << "Setup url is empty.";
    return kDownloadFailed;
  }
  {
    auto statement = LOG(INFO);
    statement << "Selected download urls:";
    for (const DownloadUrl& entry : urls) statement << "\n" << entry.url;
  }
  stat_reporter_->Send(installer::DownloadStartedEvent());

  // Each address starts from an empty sink and gets entry.attempts tries. The stop event is
  // checked before every try, and the pause after each failed try, the last one included, waits on
  // that event so that stopping cuts the pause short.
  for (const DownloadUrl& entry : urls) {
    sink.Reset();
    for (int32_t attempt = 1; attempt <= entry.attempts; ++attempt) {
      if (::WaitForSingleObject(stop_event_, 0) == WAIT_OBJECT_0) {
        LOG(INFO) << "Installation stopped";
        failure_code_ = ERROR_CANCELLED;
        return kDownloadFailed;
      }
      std::string error;
      std::wstring final_url;
      uint32_t content_length = 0;
      installer::DownloadExceptionInfo exception;
      const bool succeeded =
          delegate_->DownloadAttempt(entry.url, &sink, &error, &final_url, &content_length, &exception);
      if (!succeeded && exception.code != 0) {
        // Opening the address broke inside a system component: another address would break the same way.
        failure_code_ = ::GetLastError();
        LOG_ERROR_WITH_CODE(failure_code_) << installer::FormatDelayLoadException(exception);
        // CryptoPro failures get their own result code; any other exception is a plain download
        // failure.
        return installer::IsCryptoProDelayLoadFailure(exception) ? kCryptoProFailed : kDownloadFailed;
      }
      const uint32_t downloaded = sink.count();
      if (succeeded) {
        ReportDownloadAttempt(true, entry.url, attempt, downloaded, content_length, error, final_url, x64);
        return kOk;
      }
      // Here the failure code comes from the downloader's error text, not from the thread's last
      // error.
      failure_code_ = installer::DownloadErrorCode(error);
      // Bytes kept in the sink let the next try resume after them; otherwise the sink is emptied
      // and the next try starts over. The report still gives the size reached before any reset,
      // since downloaded was read first.
      if (!ShouldKeepPartialDownload(downloaded, content_length)) sink.Reset();
      ReportDownloadAttempt(false, entry.url, attempt, downloaded, content_length, error, final_url, x64);
      ::WaitForSingleObject(stop_event_, delegate_->GetRetryDelay());
    }
  }
  // Reached only when every address has used up its tries; the log carries the code of the last
  // failed try.
  LOG_ERROR_WITH_CODE(failure_code_) << "Max download attempts failed";
  return kDownloadFailed;
}

// The choice rests on the Windows version, the brand's addresses and the CDN endpoint. The
// versioned brand address is offered as a callback, so the creation-time check runs only if
// SelectDownloadUrls asks for it. |brand| is captured by reference and lives for the whole call.
DownloadUrlList SetupArchiveDownload::GetDownloadUrls(bool x64) {
  const BrandSetupUrls brand = BrandSetupUrlsOf(brand_info_);
  return SelectDownloadUrls(base::GetWindowsVersion(), brand, x64, installer::endpoints::kDownloadCdn,
                            [this, &brand] { return IsVersionedSetupUrlAllowed(brand.setup_url_version); });
}

// An empty address is refused silently, and one whose placeholder is still unfilled is refused
// with a log line. A usable one also needs this executable's creation time: a failed read or a
// zero time refuses it, and the age test runs against the injected clock.
bool SetupArchiveDownload::IsVersionedSetupUrlAllowed(const std::string& url) {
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
  if (!delegate_->GetModuleCreationTime(OwnExecutablePath(), &created) || created == 0) return false;
  return IsYoungEnoughForVersionedUrl(clock_(), created);
}

void SetupArchiveDownload::ReportDownloadAttempt(bool success, const std::string& url, int32_t attempt,
                                                 uint32_t downloaded, uint32_t content_length, const std::string& error,
                                                 const std::wstring& final_url, bool x64) {
  // Once any cancellation has been counted, no attempt is reported, whether it succeeded or
  // failed.
  if (cancellation_count_->load() >= 1) return;
  installer::DownloadAttemptReport report;
  report.success = success;
  report.error = error;
  report.attempt_number = attempt;
  report.downloaded_size = downloaded;
  report.total_size = content_length;
  report.url = WidenUrlBytes(url);
  report.redirect = installer::RedirectHost(final_url);
  report.x64 = x64;
  // A failed try sends the error event first, then the attempt event that every try sends.
  if (!success) stat_reporter_->Send(installer::DownloadErrorEvent(report));
  stat_reporter_->Send(installer::DownloadAttemptEvent(report));
}

// Every Listener call is dropped when there is no window.
void SetupArchiveDownload::Listener::SetProgress(float fraction) {
  if (ui_) ui_->OnDownloadProgress(fraction);
}

void SetupArchiveDownload::Listener::OnSlowDownload() {
  if (ui_) ui_->OnSlowDownload();
}

void SetupArchiveDownload::Listener::SetTimeLeft(int32_t seconds, TimeLeftKind kind) {
  if (!ui_) return;
  // Setup still has to run after the download; never let the reserve wrap a huge estimate.
  const int64_t with_reserve = int64_t{seconds} + kTimeLeftReserveSeconds;
  // The value is narrowed back to int32 only after the comparison with the maximum, so the cast
  // cannot overflow.
  ui_->OnRemainingTime(
      static_cast<int32_t>(with_reserve > std::numeric_limits<int32_t>::max() ? std::numeric_limits<int32_t>::max()
                                                                              : with_reserve),
      kind);
}

}  // namespace lite_installer
