// The Installer's overridable operations as this program does them; each hands its job to the part
// that holds it.
#include <cwchar>

#include "base/log_statement.h"
#include "install_util/trust_verifier_win.h"
#include "installer/util/downloader_win.h"
#include "installer/util/file_version_win.h"
#include "lite_installer/elevation/elevated_copy_starter_win.h"
#include "lite_installer/elevation/elevated_process_holder_win.h"
#include "lite_installer/exit_codes.h"
#include "lite_installer/install/installer.h"
#include "lite_installer/install/time_units.h"
#include "lite_installer/switches.h"

namespace lite_installer {

namespace {

// The prefix GetTempFileNameW puts before the unique part of the temp file name in GetModulePath;
// that API uses at most three characters of it.
constexpr wchar_t kModuleFilePrefix[] = L"kb";

// Routes each data file through the slot for numbered or for named resources.
class SlotWriter : public InstallerDataFiles::ResourceWriter {
 public:
  // The installer is borrowed, not owned; the writer lives only on WriteInstallerDataFiles' stack,
  // inside the installer's lifetime.
  explicit SlotWriter(Installer* installer) : installer_(installer) {}
  bool WriteResource(const wchar_t* name, const std::wstring& path) override {
    // IS_INTRESOURCE is true when the pointer holds a 16-bit numeric resource id packed by
    // MAKEINTRESOURCE rather than a string. The id is unpacked to an int so that each file reaches
    // the overload for its kind of resource.
    if (IS_INTRESOURCE(name)) {
      return installer_->ExtractResourceToFile(static_cast<int>(reinterpret_cast<uintptr_t>(name)), path);
    }
    return installer_->ExtractResourceToFile(name, path);
  }

 private:
  Installer* const installer_;
};

}  // namespace

// The holder is borrowed from the elevation starter. With no elevated copy the result is false at
// once, without waiting. Otherwise the copy runs setup and is handed the install thread's stop
// event.
bool Installer::RunModuleInElevatedProcess() {
  LOG(INFO) << "Started waiting the elevated installer has finished its work.";
  ElevatedProcessHolder* const holder = elevation_->holder();
  const bool success = holder && holder->RunModule(stop_event());
  LOG(INFO) << "The elevated installer has finished, success=" << (success ? 1 : 0);
  return success;
}

bool Installer::RunModule(const std::wstring& module_path, const CommandLine& command_line) {
  // The launcher starts from the current result. If it writes nothing, result_ keeps its old value
  // (kExitNothingRan at first). Whatever code it leaves is stored back, even when the launch
  // fails.
  int32_t exit_code = result_.load();
  const bool success = setup_launcher_.RunSetup(ui_, module_path, command_line, &exit_code);
  result_ = exit_code;
  return success;
}

bool Installer::Download(const std::string& url, installer::ByteSink* sink, std::string* error,
                         std::wstring* final_url) {
  LOG(INFO) << "Attempt to download module: " << url;
  // Emptied first so bytes from an earlier use of the sink cannot precede this response.
  sink->Reset();
  const std::wstring wide_url = WidenUrlBytes(url);
  // The installation's summary, its last step: a stop (the window closing) is what it reports, so
  // the stop does not cut it short. The downloader's stall limit bounds it.
  return installer::DownloadWithProgress(wide_url.c_str(), sink, error, final_url, nullptr, nullptr, nullptr, nullptr);
}

// MAKEINTRESOURCEW packs the id into pointer form, so both overloads end in the same call. For
// example, id 101 becomes pointer value 101, which IS_INTRESOURCE in SlotWriter recognizes again.
bool Installer::ExtractResourceToFile(int resource_id, const std::wstring& path) {
  return InstallerDataFiles::WriteResourceToFile(MAKEINTRESOURCEW(resource_id), path);
}

bool Installer::ExtractResourceToFile(const wchar_t* resource_name, const std::wstring& path) {
  return InstallerDataFiles::WriteResourceToFile(resource_name, path);
}

// Each data file goes back through this installer's ExtractResourceToFile slots, so an override of
// those slots also governs the data files.
void Installer::WriteInstallerDataFiles() {
  SlotWriter writer(this);
  data_files_.WriteFiles(&writer);
}

bool Installer::GetModuleCreationTime(const std::wstring& path, int64_t* time) {
  uint64_t date = 0;
  // The version resource's date is preferred. A missing resource and a zero date both fall back to
  // the last-write time.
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
  // False only when even the file times cannot be read; *time is then left unchanged.
  if (!installer::GetFileTimes(path, nullptr, nullptr, &write)) return false;
  *time = FileTimeUnitsToMicros((static_cast<uint64_t>(write.dwHighDateTime) << 32) | write.dwLowDateTime);
  return true;
}

int Installer::DownloadModule(HANDLE file, const CommandLine& command_line) {
  return archive_download_.DownloadInto(file, command_line);
}

bool Installer::DownloadAttempt(const std::string& url, installer::ByteSink* sink, std::string* error,
                                std::wstring* final_url, uint32_t* content_length,
                                installer::DownloadExceptionInfo* exception) {
  // Unlike Download, this passes the stop event, the archive download's progress listener and
  // slots for the length and exception details, so the archive download can be stopped and can
  // report progress.
  const std::wstring wide_url = WidenUrlBytes(url);
  return installer::DownloadWithProgress(wide_url.c_str(), sink, error, final_url, content_length, stop_event(),
                                         archive_download_.progress_listener(), exception);
}

DWORD Installer::GetRetryDelay() {
#if defined(KORVEL_LOCAL_FLAVOUR)
  // Only local-flavour builds read this switch. wcstoul parses base 10 and yields 0 for
  // non-numeric text, so "abc" means no delay, while an absent or empty switch keeps the standard
  // delay.
  const std::wstring test_delay = command_line_.GetSwitchValue(switches::kTestRetryDelayMs);
  if (!test_delay.empty()) return static_cast<DWORD>(std::wcstoul(test_delay.c_str(), nullptr, 10));
#endif
  return SetupArchiveDownload::kRetryDelayMs;
}

// Always reports that nothing was extracted and leaves the file untouched.
bool Installer::ExtractBrowserSetupResource(HANDLE /*file*/) { return false; }

std::wstring Installer::GetModulePath() {
  wchar_t path[MAX_PATH] = {};
  // With 0 as the unique number, GetTempFileNameW both picks a name and creates the empty file,
  // returning 0 on failure. An empty temp directory is refused before the call. The empty result
  // makes InstallBrowser fail.
  if (temp_dir_.empty() || !::GetTempFileNameW(temp_dir_.c_str(), kModuleFilePrefix, 0, path)) {
    LOG_ERROR_WITH_CODE(::GetLastError()) << "Cannot obtain temp file.";
    return std::wstring();
  }
  return path;
}

int Installer::GetModule(const std::wstring& path, ArchiveFileLock* lock) {
  // The download duration is recorded whatever the outcome. Any code but kOk also sets the process
  // result to kExitDownloadFailed.
  const int code = archive_download_.Obtain(path, lock, command_line_);
  durations_.download_us = archive_download_.duration_us();
  if (code != SetupArchiveDownload::kOk) result_ = kExitDownloadFailed;
  return code;
}

bool Installer::VerifyModule(const std::wstring& module_path) {
  // The trust list is read from the module itself, and this single check may use the network.
  return VerifyModuleWithTrustedList(module_path,
                                     install_util::KorvelTrustVerifier::GetTrustJsonFromModule(module_path),
                                     /*prevents_net_usage=*/false);
}

bool Installer::VerifyModuleWithTrustedList(const std::wstring& module_path, const std::string& trusted_json,
                                            bool prevents_net_usage) {
  const install_util::KorvelTrustVerifier verifier(trusted_json);
  // Only a first check that kept off the network gets a second, networked try, so at most two
  // checks run.
  if (VerifyModuleOnce(module_path, verifier, prevents_net_usage)) return true;
  return prevents_net_usage && VerifyModuleOnce(module_path, verifier, /*prevents_net_usage=*/false);
}

bool Installer::VerifyModuleOnce(const std::wstring& module_path, const install_util::KorvelTrustVerifier& verifier,
                                 bool prevents_net_usage) {
  return verifier.VerifyModule(module_path, prevents_net_usage);
}

bool Installer::IsNativeX64() {
  // GetNativeSystemInfo reports the machine's architecture even to a 32-bit process under WOW64.
  // Only AMD64 counts, so ARM64 and x86 machines give false.
  SYSTEM_INFO info = {};
  ::GetNativeSystemInfo(&info);
  return info.wProcessorArchitecture == PROCESSOR_ARCHITECTURE_AMD64;
}

}  // namespace lite_installer
