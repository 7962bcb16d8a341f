// One installation of the browser: obtains the setup archive, locks and verifies it, runs it
// (directly or through the elevated copy), reporting every stage to the statistics service and a
// summary at the end. The window owns one for its install thread; a silent run owns one on the
// entry thread.
#ifndef LITE_INSTALLER_INSTALL_INSTALLER_H_
#define LITE_INSTALLER_INSTALL_INSTALLER_H_

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/scoped_handle_win.h"
#include "installer/util/byte_sink.h"
#include "installer/util/download_progress.h"
#include "lite_installer/config/test_id.h"
#include "lite_installer/install/install_thread_win.h"
#include "lite_installer/install/installer_data_files_win.h"
#include "lite_installer/install/download_urls.h"
#include "lite_installer/install/setup_command_line.h"
#include "lite_installer/install/setup_launcher_win.h"

namespace install_util {
class KorvelTrustVerifier;
}  // namespace install_util

namespace lite_installer {

class ArchiveFileLock;
class AsyncInstallTasks;
class BrandPackageInfo;
class CommandLine;
class DistribInfoParams;
class InstallerUi;
class StatReporter;

class Installer {
 public:
  // The elevated copy of the installer while it exists (elevated_process_holder_win.h).
  class ElevatedProcessHolder;
  using CreateProcessFunction = SetupLauncher::CreateProcessFunction;

  // Result codes of the module acquisition, as the install flow passes them on.
  static constexpr int kModuleOk = 0;
  static constexpr int kModuleFileFailed = 1;
  static constexpr int kModuleDownloadFailed = 2;
  static constexpr int kModuleCryptoProFailed = 3;

  // Pause between two download attempts.
  static constexpr DWORD kRetryDelayMs = 15000;

  // Microseconds since 1601-01-01 UTC (the file-time epoch).
  using Clock = int64_t (*)();
  // Whether the system shows UAC prompts to administrators.
  using UacNotificationsQuery = bool (*)();

  // How long the destructor waits for the install thread before it terminates it.
  static constexpr DWORD kInstallThreadExitTimeoutMs = InstallThread::kExitTimeoutMs;
  // How often the finished installation looks whether the new browser still runs.
  static constexpr DWORD kBrowserWindowPollMs = 20000;

  // |ui|, |brand_info| and |distrib_params| may be null and must outlive the installer. With
  // |start_tasks| the background tasks start at once, on their own thread.
  Installer(InstallerUi* ui, const BrandPackageInfo* brand_info, const DistribInfoParams* distrib_params,
            bool start_tasks);
  // The same with the statistics going through |stat_reporter| (tests).
  Installer(InstallerUi* ui, const BrandPackageInfo* brand_info, const DistribInfoParams* distrib_params,
            bool start_tasks, std::unique_ptr<StatReporter> stat_reporter);
  Installer(const Installer&) = delete;
  Installer& operator=(const Installer&) = delete;
  // Stops the install thread, waiting at most a minute before terminating it.
  virtual ~Installer();

  // Releases the elevated copy, which runs setup, and waits for it (or for the stop event). True
  // when the copy ended with 0.
  virtual bool RunModuleInElevatedProcess();
  // Runs setup at |module_path| with |command_line| plus `source`=lite, hidden, and waits for it.
  // Its exit code becomes the result; false when it could not run or exited with 7 or 8.
  virtual bool RunModule(const std::wstring& module_path, const CommandLine& command_line);

  // The standing statistics parameters from the brand and the distribution; creates the stop and
  // continue events.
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
  virtual bool GetModuleCreationTime(const std::wstring& path, int64_t* time);

  // Downloads the setup archive into |file| from the addresses chosen for this system, retrying each
  // address. kModuleOk, kModuleDownloadFailed (also when stopped) or kModuleCryptoProFailed.
  virtual int DownloadModule(HANDLE file, const CommandLine& command_line);

  // One download attempt into |sink|, resuming after the bytes it holds. Outputs as the downloader
  // fills them; |exception| gets the structured exception that broke the attempt, if any.
  virtual bool DownloadAttempt(const std::string& url, installer::ByteSink* sink, std::string* error,
                               std::wstring* final_url, uint32_t* content_length,
                               installer::DownloadExceptionInfo* exception);

  // Milliseconds to wait (on the stop event) after a failed attempt.
  virtual DWORD GetRetryDelay();

  // This installer carries no setup archive of its own: always false, |file| untouched.
  virtual bool ExtractBrowserSetupResource(HANDLE file);

  // A new empty file for the archive in the temporary directory; empty when none can be made.
  virtual std::wstring GetModulePath();

  // Obtains the archive at |path|, timing it; with |lock| the archive stays held by it. Sets the
  // result to 401 on failure. kModuleOk, or the code of the failure.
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
  virtual bool IsNativeX64();

  // Window mode: runs the installation on the install thread, which waits after the download until
  // ContinueInstallation.
  void InstallAsync();
  // Silent mode: runs the whole installation on this thread. Returns the result: 400 nothing ran,
  // 401 no archive, 402 the archive failed verification, else setup's exit code (400 when the
  // elevated copy ran setup).
  int32_t InstallSync();
  // Stops the install thread and waits up to a minute for it. False on time-out; true also when
  // there is no thread.
  bool WaitForInstallAsync();

  // Creates the archive file (through |lock| when given) and fills it. |downloaded| tells whether it
  // came from the network.
  int DownloadOrExtractModule(const std::wstring& path, bool* downloaded, ArchiveFileLock* lock);

  // The addresses to try, in order, for this system (|x64|: the 64-bit setup is wanted).
  DownloadUrlList GetDownloadUrls(bool x64);
  DownloadUrlList GetDownloadUrlsFromBrandConfig(bool x64);
  // Whether the brand's versioned setup address may be used: set, filled in, and this installer's
  // file is younger than 30 days.
  bool IsVersionedSetupUrlAllowed(const std::string& url);

  // Called (atomically) each time the user confirms cancelling; the installation then reports no
  // further download attempts.
  void IncrementCancellationCount() { cancellation_count_.fetch_add(1); }
  bool IsCancelled() const { return cancellation_count_.load() >= 1; }

  // Runs |command_line| through the setup launcher with this installer's ui and stop event.
  bool RunModuleAndWait(const wchar_t* application_name, const std::wstring& command_line, int32_t* exit_code);

  // --- Restarting with administrator rights (installer_elevation_win.cc). ---

  // Whether to start an elevated copy: the user is an administrator, the system is Vista or later,
  // the command line installs, and this process is not the elevated copy already. Logs why not.
  bool NeedStartThisProcessAsAdmin() const;
  // Starts the elevated copy through the system's elevation prompt; it waits for the go event. False
  // when the prompt was declined or the start failed: the installation then goes on unelevated.
  bool StartThisProcessAsAdmin();
  // The same for an installer started with |own_command_line| (tests).
  bool StartThisProcessAsAdmin(const CommandLine& own_command_line);

  // Replaces (destroys) the holder of a previous elevated copy; null just destroys it.
  void SetElevatedProcess(std::unique_ptr<ElevatedProcessHolder> holder);
  ElevatedProcessHolder* elevated_process() const { return elevated_process_.get(); }

  void set_create_process_for_testing(CreateProcessFunction create_process) {
    setup_launcher_.set_create_process_for_testing(create_process);
  }
  void set_thread_start_for_testing(InstallThread::ThreadStartFunction thread_start) {
    install_thread_.set_thread_start_for_testing(thread_start);
  }

  int32_t result() const { return result_; }
  int64_t download_duration_us() const { return download_duration_us_; }
  int64_t setup_duration_us() const { return setup_duration_us_; }
  int64_t install_duration_us() const { return install_duration_us_; }
  // This run's GUID without braces, sent with the summary; empty before the run starts.
  const std::string& installation_id() const { return installation_id_; }
  const std::vector<TestId>& test_ids() const { return test_ids_; }

  void set_clock_for_testing(Clock clock) { clock_ = clock; }

  // --- The user's choices, the hand-over to setup and the installer data files. ---

  // Writes each installer data file that no switch names, through the ExtractResourceToFile slots.
  // The paths were decided when the installer was made and stay as they are.
  void WriteInstallerDataFiles();

  // Setup's command line for |module_path|. |direct|: this process starts setup; otherwise the
  // elevated copy will, and the data-file paths reach it later through the shared block.
  CommandLine BuildSetupCommandLine(const std::wstring& module_path, bool direct);

  // Ignored on Windows 8 and 8.1: there the option stays off.
  void SetMakeDefault(bool make_default);
  bool make_default() const { return make_default_; }
  void set_send_statistics(uint8_t send_statistics) { send_statistics_ = send_statistics; }
  uint8_t send_statistics() const { return send_statistics_; }
  void set_install_kvpin(bool install_kvpin) { install_kvpin_ = install_kvpin; }
  bool install_kvpin() const { return install_kvpin_; }
  // "none", "user" or "corporate": whether the browser is installed already, for the statistics.
  void SetBrowserPresence(const std::string& presence);

  // The window's statistics: a button, a link (its address) or a check box the user clicked, as
  // dialog events; and the Install click with the two check boxes' states.
  void ReportClickedButton(const std::wstring& name);
  void ReportClickedLink(const std::wstring& address);
  void ReportChosenCheckbox(const std::wstring& name);
  void ReportInstallButtonClicked(bool checkbox_default, bool checkbox_sendstat);

  // Install-button time = now (unbiased interrupt time).
  void OnInstallButtonPressed();
  // Installation start time = now, then lets the install thread go on after the download.
  void ContinueInstallation();
  int64_t install_button_time() const { return install_button_time_; }
  int64_t installation_start_time() const { return installation_start_time_; }
  void set_installation_start_time(int64_t time) { installation_start_time_ = time; }

  void set_uac_declined(bool declined) { uac_declined_ = declined; }
  bool uac_declined() const { return uac_declined_; }
  void set_launch_allowed(bool allowed) { launch_allowed_ = allowed; }
  bool launch_allowed() const { return launch_allowed_; }
  // Launch allowed and no `do-not-launch-browser` on the installer's command line.
  bool ShouldLaunchBrowser() const;
  void AddDoNotLaunchSwitch(CommandLine* command_line) const;

  void set_module_path(std::wstring path) { module_path_ = std::move(path); }
  const std::wstring& module_path() const { return module_path_; }

  const std::wstring& installer_data_path() const { return data_files_.paths().installer_data; }
  const std::wstring& clids_file_path() const { return data_files_.paths().clids; }
  const std::wstring& website_icon_path() const { return data_files_.paths().website_icon; }
  const std::wstring& abt_config_path() const { return data_files_.paths().abt_config; }
  const std::wstring& variations_path() const { return data_files_.paths().variations; }
  const std::wstring& partner_package_override_path() const { return partner_package_override_path_; }

  // Microseconds of the unbiased interrupt time (tests).
  void set_interrupt_clock_for_testing(Clock clock) { interrupt_clock_ = clock; }
  void set_uac_notifications_query(UacNotificationsQuery query) { uac_notifications_query_ = query; }
  void set_browser_window_poll_for_testing(DWORD ms) { browser_window_poll_ms_ = ms; }
  void set_install_thread_exit_timeout_for_testing(DWORD ms) { install_thread_.set_exit_timeout_for_testing(ms); }

 protected:
  // The whole run: statistics, installer data files and their registry values, InstallBrowser, the
  // clean-up of a success, the wait for the new browser, the summary.
  void Install();
  // Obtains, locks, verifies and runs the archive. 0 success, 1 failure, 2 or 3 the download
  // failed, 4 to 6 setup's error kinds, 7 the elevated copy met another installer instance.
  int32_t InstallBrowser();
  // The summary request of the run.
  void ReportInstallationFinished(bool success);

  HANDLE stop_event() const { return install_thread_.stop_event(); }
  HANDLE continue_event() const { return install_thread_.continue_event(); }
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

  // Forwards the downloader's progress to the ui, if there is one.
  class DownloadListener : public installer::DownloadProgressListener {
   public:
    explicit DownloadListener(Installer* installer) : installer_(installer) {}
    void SetProgress(float fraction) override;
    void OnSlowDownload() override;
    void SetTimeLeft(int32_t seconds, TimeLeftKind kind) override;

   private:
    Installer* const installer_;
  };

  int64_t Now() const { return clock_(); }
  bool IsStopped() const { return install_thread_.IsStopped(); }
  // The download-attempt event, and for a failure the download-error event before it.
  void ReportDownloadAttempt(bool success, const std::string& url, int32_t attempt, uint32_t downloaded,
                             uint32_t content_length, const std::string& error, const std::wstring& final_url,
                             bool x64);

  // First, so that it goes last: its thread may still be fetching while the rest is torn down.
  std::unique_ptr<AsyncInstallTasks> async_tasks_;
  std::unique_ptr<StatReporter> stat_reporter_;
  InstallerUi* ui_;
  const BrandPackageInfo* brand_info_;
  const DistribInfoParams* distrib_params_;
  std::wstring temp_dir_;
  int32_t result_;
  // Fixed from construction on: the window thread reads them while the install thread writes the files.
  const InstallerDataFiles data_files_;
  std::atomic<int32_t> cancellation_count_{0};
  int64_t download_duration_us_ = 0;
  int64_t setup_duration_us_ = 0;
  int64_t install_duration_us_ = 0;
  std::string installation_id_;
  // The thread and its stop and continue events; ended first when the installer goes.
  InstallThread install_thread_;
  SetupLauncher setup_launcher_{install_thread_.stop_event()};
  DWORD browser_window_poll_ms_ = kBrowserWindowPollMs;
  UacNotificationsQuery uac_notifications_query_ = nullptr;  // null: read the system policy
  std::vector<TestId> test_ids_;
  DownloadListener download_listener_;
  Clock clock_;

  std::unique_ptr<ElevatedProcessHolder> elevated_process_;

  // The files of the background tasks, once the installer has them.
  BackgroundTaskPaths GetBackgroundTaskPaths() const;

  bool make_default_ = false;
  uint8_t send_statistics_ = 0;
  bool install_kvpin_ = true;
  int64_t install_button_time_ = 0;
  int64_t installation_start_time_ = 0;
  bool launch_allowed_ = true;
  bool uac_declined_ = false;
  std::wstring module_path_;
  // Always empty in this installer; setup still receives it where it is named.
  std::wstring partner_package_override_path_;
  Clock interrupt_clock_;
};

}  // namespace lite_installer

#endif  // LITE_INSTALLER_INSTALL_INSTALLER_H_
