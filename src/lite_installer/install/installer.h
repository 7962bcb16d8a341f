// One installation of the browser: obtains the setup archive, locks and verifies it, runs it
// (directly or through the elevated copy), reporting every stage to the statistics service and a
// summary at the end. The window owns one for its install thread; a silent run owns one on the
// entry thread.
//
// The jobs live in parts of their own; this class owns them, runs the flow and keeps the result.
// Its virtual operations are the seams tests and special builds replace.
#ifndef LITE_INSTALLER_INSTALL_INSTALLER_H_
#define LITE_INSTALLER_INSTALL_INSTALLER_H_

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "installer/util/byte_sink.h"
#include "installer/util/download_progress.h"
#include "lite_installer/command_line.h"
#include "lite_installer/config/test_id.h"
#include "lite_installer/install/install_choices.h"
#include "lite_installer/install/install_thread_win.h"
#include "lite_installer/install/installer_data_files_win.h"
#include "lite_installer/install/setup_archive_download_win.h"
#include "lite_installer/install/setup_launcher_win.h"
#include "lite_installer/install/window_statistics_win.h"

namespace install_util {
class KorvelTrustVerifier;
}  // namespace install_util

namespace lite_installer {

class ArchiveFileLock;
class AsyncInstallTasks;
class BrandPackageInfo;
class DistribInfoParams;
class ElevatedCopyStarter;
class InstallerUi;
class StatReporter;
struct BackgroundTaskPaths;

class Installer : private SetupArchiveDownload::Delegate {
 public:
  // The elevated copy of the installer while it exists (elevated_process_holder_win.h).
  class ElevatedProcessHolder;
  // Microseconds since 1601-01-01 UTC (the file-time epoch), or of the unbiased interrupt time.
  using Clock = SetupArchiveDownload::Clock;

  // How often the finished installation looks whether the new browser still runs.
  static constexpr DWORD kBrowserWindowPollMs = 20000;

  // |ui|, |brand_info| and |distrib_params| may be null and must outlive the installer;
  // |command_line| is the installer's own. With |start_tasks| the background tasks start at once,
  // on their own thread.
  Installer(const CommandLine& command_line, InstallerUi* ui, const BrandPackageInfo* brand_info,
            const DistribInfoParams* distrib_params, bool start_tasks);
  // The same with the statistics going through |stat_reporter| (tests).
  Installer(const CommandLine& command_line, InstallerUi* ui, const BrandPackageInfo* brand_info,
            const DistribInfoParams* distrib_params, bool start_tasks, std::unique_ptr<StatReporter> stat_reporter);
  Installer(const Installer&) = delete;
  Installer& operator=(const Installer&) = delete;
  // Stops the install thread, waiting at most a minute; a thread that still runs then ends the
  // process with the result (InstallThread::End).
  virtual ~Installer();

  // --- The overridable operations. ---

  // Releases the elevated copy, which runs setup, and waits for it (or for the stop event). True
  // when the copy ended with 0.
  virtual bool RunModuleInElevatedProcess();
  // Runs setup at |module_path| with |command_line| plus `source`=lite, hidden, and waits for it.
  // Its exit code becomes the result; false when it could not run or exited with 7 or 8.
  virtual bool RunModule(const std::wstring& module_path, const CommandLine& command_line);
  // The standing statistics parameters from the brand and the distribution.
  virtual void InitStatistics(const BrandPackageInfo* brand_info, const DistribInfoParams* distrib_params);
  // Fetches |url| into |sink| (emptied first) in one attempt; stops with the stop event. For small
  // requests such as the installation summary.
  virtual bool Download(const std::string& url, installer::ByteSink* sink, std::string* error, std::wstring* final_url);
  // Writes the "BIN" resource |resource_id| (or |resource_name|) of this program to |path|, replacing
  // the file; the file is made even when the resource is missing or empty. True when the resource
  // had content.
  virtual bool ExtractResourceToFile(int resource_id, const std::wstring& path);
  virtual bool ExtractResourceToFile(const wchar_t* resource_name, const std::wstring& path);
  // When the file at |path| was made: the date of its version resource, else its last write time.
  // Microseconds since 1601-01-01 UTC. False when neither can be read.
  bool GetModuleCreationTime(const std::wstring& path, int64_t* time) override;
  // Downloads the setup archive into |file| (see SetupArchiveDownload::DownloadInto).
  int DownloadModule(HANDLE file, const CommandLine& command_line) override;
  // One download attempt into |sink|, resuming after the bytes it holds. Outputs as the downloader
  // fills them; |exception| gets the structured exception that broke the attempt, if any.
  bool DownloadAttempt(const std::string& url, installer::ByteSink* sink, std::string* error, std::wstring* final_url,
                       uint32_t* content_length, installer::DownloadExceptionInfo* exception) override;
  // Milliseconds to wait (on the stop event) after a failed attempt.
  DWORD GetRetryDelay() override;
  // This installer carries no setup archive of its own: always false, |file| untouched.
  bool ExtractBrowserSetupResource(HANDLE file) override;
  // A new empty file for the archive in the temporary directory; empty when none can be made.
  virtual std::wstring GetModulePath();
  // Obtains the archive at |path|, timing it; with |lock| the archive stays held by it. Sets the
  // result to 401 on failure. SetupArchiveDownload::kOk, or the code of the failure.
  virtual int GetModule(const std::wstring& path, ArchiveFileLock* lock);
  // Whether the module at |module_path| carries a trusted list signed by one of our keys and an
  // Authenticode signature by a certificate on it.
  virtual bool VerifyModule(const std::wstring& module_path);
  // The same check against |trusted_json|; an attempt that kept off the network
  // (|prevents_net_usage|) and failed is repeated with the network allowed.
  virtual bool VerifyModuleWithTrustedList(const std::wstring& module_path, const std::string& trusted_json,
                                           bool prevents_net_usage);
  // One attempt of the check with |verifier|.
  virtual bool VerifyModuleOnce(const std::wstring& module_path, const install_util::KorvelTrustVerifier& verifier,
                                bool prevents_net_usage);
  // Whether the processor is x64, whatever this process is built for.
  bool IsNativeX64() override;

  // --- Running. ---

  // Window mode: runs the installation on the install thread, which waits after the download until
  // ContinueInstallation. A thread that cannot start is reported to the ui as a failure.
  void InstallAsync();
  // Silent mode: runs the whole installation on this thread. Returns the result: 400 nothing ran,
  // 401 no archive, 402 the archive failed verification, else setup's exit code (the elevated
  // copy's when it ran setup).
  int32_t InstallSync();
  // Stops the install thread and waits up to a minute for it. False on time-out; true also when
  // there is no thread.
  bool WaitForInstallAsync();
  // Install-button time = now (unbiased interrupt time).
  void OnInstallButtonPressed();
  // Installation start time = now, then lets the install thread go on with the choices as they are.
  void ContinueInstallation();

  // --- The window's side. ---

  // The user's choices: written on the window thread before ContinueInstallation only.
  InstallChoices& choices() { return choices_; }
  WindowStatistics& window_statistics() { return window_statistics_; }
  ElevatedCopyStarter& elevation() { return *elevation_; }
  // Whether to start an elevated copy; logs why not.
  bool NeedStartThisProcessAsAdmin() const;
  // Starts the elevated copy (it waits for the go event) with setup's command line as it stands.
  // False when the prompt was declined or the start failed: the installation then goes on unelevated.
  bool StartThisProcessAsAdmin();
  // Called (atomically) each time the user confirms cancelling; the installation then reports no
  // further download attempts.
  void IncrementCancellationCount() { cancellation_count_.fetch_add(1); }
  bool IsCancelled() const { return cancellation_count_.load() >= 1; }

  // --- The hand-over to setup. ---

  // Setup's command line for |module_path|. |direct|: this process starts setup; otherwise the
  // elevated copy will, and the data-file paths reach it later through the shared block.
  CommandLine BuildSetupCommandLine(const std::wstring& module_path, bool direct);
  // Writes each installer data file that no switch names, through the ExtractResourceToFile slots.
  void WriteInstallerDataFiles();
  // Fixed from construction on: the window thread reads them while the install thread writes the files.
  const InstallerDataFilePaths& data_file_paths() const { return data_files_.paths(); }
  // Whether setup launched the browser itself: false after a failed direct launch.
  bool launch_allowed() const { return launch_allowed_; }
  void set_launch_allowed(bool allowed) { launch_allowed_ = allowed; }
  // Launch allowed and no `do-not-launch-browser` on the installer's command line.
  bool ShouldLaunchBrowser() const;

  // --- What the run leaves. ---

  struct Durations {
    int64_t install_us = 0;
    int64_t download_us = 0;
    int64_t setup_us = 0;
  };
  int32_t result() const { return result_.load(); }
  const Durations& durations() const { return durations_; }
  // This run's GUID without braces, sent with the summary; empty before the run starts.
  const std::string& installation_id() const { return installation_id_; }
  const std::wstring& module_path() const { return module_path_; }

  // --- Tests. ---

  InstallThread& install_thread() { return install_thread_; }
  SetupLauncher& setup_launcher() { return setup_launcher_; }
  SetupArchiveDownload& archive_download() { return archive_download_; }
  // A null clock stays as it is.
  void set_clocks_for_testing(Clock wall_clock, Clock interrupt_clock);
  void set_browser_window_poll_for_testing(DWORD ms) { browser_window_poll_ms_ = ms; }

 protected:
  // The whole run: statistics, installer data files and their registry values, InstallBrowser, the
  // clean-up of a success, the wait for the new browser, the summary.
  void Install();
  // Obtains, locks, verifies and runs the archive. 0 success, 1 failure, 2 or 3 the download
  // failed, 4 to 6 setup's error kinds, 7 the elevated copy met another installer instance.
  int32_t InstallBrowser();

  HANDLE stop_event() const { return install_thread_.stop_event(); }
  StatReporter* stat_reporter() { return stat_reporter_.get(); }

 private:
  // A locked archive that passed verification; only InstallBrowser makes one, right after the
  // verification, and only LaunchSetup runs an archive, so an archive that failed verification can
  // never run.
  class VerifiedArchive;

  static void RunInstall(void* installer);
  // Runs setup from |archive|, directly or through the elevated copy. False when it did not run
  // well; *|params_written| false (with the system's last error kept) when the elevated copy could
  // not be given its parameters.
  bool LaunchSetup(const VerifiedArchive& archive, bool* params_written);
  // While the window lives and the new browser's message window exists, keeps waiting.
  void WaitForBrowserExit();
  // The summary request of the run.
  void ReportInstallationFinished(bool success);
  // The files of the background tasks, once the installer has them.
  BackgroundTaskPaths GetBackgroundTaskPaths() const;

  // First, so that it goes last: its thread may still be fetching while the rest is torn down.
  std::unique_ptr<AsyncInstallTasks> async_tasks_;
  std::unique_ptr<StatReporter> stat_reporter_;
  const CommandLine command_line_;
  InstallerUi* ui_;
  const BrandPackageInfo* brand_info_;
  const DistribInfoParams* distrib_params_;
  const std::wstring temp_dir_;
  // Written by the install thread; read by the destruction even when that thread hangs.
  std::atomic<int32_t> result_;
  const InstallerDataFiles data_files_;
  std::atomic<int32_t> cancellation_count_{0};
  Durations durations_;
  std::string installation_id_;
  std::vector<TestId> test_ids_;
  InstallChoices choices_;
  bool launch_allowed_ = true;
  std::wstring module_path_;
  Clock clock_;
  Clock interrupt_clock_;
  DWORD browser_window_poll_ms_ = kBrowserWindowPollMs;
  WindowStatistics window_statistics_;
  const std::unique_ptr<ElevatedCopyStarter> elevation_;
  // The thread and its stop and continue events; ended first when the installer goes.
  InstallThread install_thread_;
  SetupLauncher setup_launcher_{install_thread_.stop_event()};
  SetupArchiveDownload archive_download_;
};

}  // namespace lite_installer

#endif  // LITE_INSTALLER_INSTALL_INSTALLER_H_
