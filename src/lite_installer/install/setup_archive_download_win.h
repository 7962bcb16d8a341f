// Obtaining the browser's setup archive: the addresses for this system and brand, the attempts on
// each with their pauses and statistics, what a failed attempt keeps for the next, the progress the
// window shows, and how long it all took.
//
// The steps that tests and special builds replace (one attempt, the pause, the architecture, a
// built-in archive, the installer file's age) come from a delegate: the Installer's overridable
// operations.
#ifndef LITE_INSTALLER_INSTALL_SETUP_ARCHIVE_DOWNLOAD_WIN_H_
#define LITE_INSTALLER_INSTALL_SETUP_ARCHIVE_DOWNLOAD_WIN_H_

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <string>

#include "installer/util/byte_sink.h"
#include "installer/util/download_progress.h"
#include "lite_installer/install/download_urls.h"

namespace lite_installer {

class ArchiveFileLock;
class BrandPackageInfo;
class CommandLine;
class InstallerUi;
class StatReporter;

class SetupArchiveDownload {
 public:
  // Result codes, as the install flow passes them on.
  static constexpr int kOk = 0;
  static constexpr int kFileFailed = 1;
  static constexpr int kDownloadFailed = 2;
  static constexpr int kCryptoProFailed = 3;

  // Pause between two download attempts.
  static constexpr DWORD kRetryDelayMs = 15000;

  // Microseconds since 1601-01-01 UTC (the file-time epoch).
  using Clock = int64_t (*)();
  static int64_t SystemClockMicros();

  class Delegate {
   public:
    // Fills |file| with the archive from the network (DownloadInto), or what replaces that.
    virtual int DownloadModule(HANDLE file, const CommandLine& command_line) = 0;
    // One attempt on |url| into |sink|, resuming after the bytes it holds.
    virtual bool DownloadAttempt(const std::string& url, installer::ByteSink* sink, std::string* error,
                                 std::wstring* final_url, uint32_t* content_length,
                                 installer::DownloadExceptionInfo* exception) = 0;
    virtual DWORD GetRetryDelay() = 0;
    virtual bool IsNativeX64() = 0;
    // Fills |file| from an archive this program carries; false when it carries none.
    virtual bool ExtractBrowserSetupResource(HANDLE file) = 0;
    virtual bool GetModuleCreationTime(const std::wstring& path, int64_t* time) = 0;

   protected:
    ~Delegate() = default;
  };

  // Everything given must outlive this object; |ui| may be null. |stop_event| ends the attempts and
  // the pauses; once |cancellation_count| is above 0 no further attempts are reported.
  SetupArchiveDownload(Delegate* delegate, StatReporter* stat_reporter, InstallerUi* ui,
                       const BrandPackageInfo* brand_info, HANDLE stop_event,
                       const std::atomic<int32_t>* cancellation_count);
  SetupArchiveDownload(const SetupArchiveDownload&) = delete;
  SetupArchiveDownload& operator=(const SetupArchiveDownload&) = delete;

  // Creates the archive file at |path| (through |lock| when given) and fills it with the delegate's
  // built-in archive or DownloadModule, timing it and reporting the end. kOk or the failure's code.
  int Obtain(const std::wstring& path, ArchiveFileLock* lock, const CommandLine& command_line);

  // Downloads into |file| from the addresses chosen for this system (the switches `download-x64` and
  // `download-x32` choose the setup's architecture), retrying each address. kOk, kDownloadFailed
  // (also when stopped) or kCryptoProFailed.
  int DownloadInto(HANDLE file, const CommandLine& command_line);

  // The addresses to try, in order, for this system (|x64|: the 64-bit setup is wanted).
  DownloadUrlList GetDownloadUrls(bool x64);

  // Forwards the downloader's progress to the ui (for the delegate's attempts).
  installer::DownloadProgressListener* progress_listener() { return &listener_; }
  int64_t duration_us() const { return duration_us_; }

  void set_clock_for_testing(Clock clock) { clock_ = clock; }

 private:
  class Listener : public installer::DownloadProgressListener {
   public:
    explicit Listener(InstallerUi* ui) : ui_(ui) {}
    void SetProgress(float fraction) override;
    void OnSlowDownload() override;
    void SetTimeLeft(int32_t seconds, TimeLeftKind kind) override;

   private:
    InstallerUi* const ui_;
  };

  // Creates the file and fills it; kOk or the failure's code.
  int CreateAndFill(const std::wstring& path, ArchiveFileLock* lock, const CommandLine& command_line);
  // Whether the brand's versioned setup address may be used: set, filled in, and this installer's
  // file is younger than 30 days.
  bool IsVersionedSetupUrlAllowed(const std::string& url);
  // The download-attempt event, and for a failure the download-error event before it.
  void ReportDownloadAttempt(bool success, const std::string& url, int32_t attempt, uint32_t downloaded,
                             uint32_t content_length, const std::string& error, const std::wstring& final_url,
                             bool x64);

  Delegate* const delegate_;
  StatReporter* const stat_reporter_;
  const BrandPackageInfo* const brand_info_;
  const HANDLE stop_event_;
  const std::atomic<int32_t>* const cancellation_count_;
  Listener listener_;
  Clock clock_ = &SystemClockMicros;
  int64_t duration_us_ = 0;
  // The system error of the step that ended the last Obtain without the archive, for its log line
  // (the logging of the failure itself changes the thread's last error).
  uint32_t failure_code_ = 0;
};

}  // namespace lite_installer

#endif  // LITE_INSTALLER_INSTALL_SETUP_ARCHIVE_DOWNLOAD_WIN_H_
