// What the installer knows about the installation so far, and the statistics requests built from it.
// The event service takes one GET per event with every parameter packed into the URL path; the
// storage service takes one summary GET when the installation ends. Nothing here does I/O: the
// platform side reads and writes the registry and hands the URLs to the request sender.
#ifndef INSTALLER_UTIL_INSTALL_STAT_PARAMS_H_
#define INSTALLER_UTIL_INSTALL_STAT_PARAMS_H_

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace installer {

// Keys in byte order; values as the requests carry them before escaping.
using StatParams = std::map<std::string, std::wstring>;

// The standing parameters the installer sets by number. The numbers are fixed; 8 and 9 are unused.
enum class StatParam : int32_t {
  kBrandId = 0,
  kPartnerId = 1,
  kBannerId = 2,
  kKorvelUid = 3,
  kDistrKorvelUid = 4,
  kNewVersion = 5,
  kOldVersion = 6,
  kInstallType = 7,
  kBrowserPresent = 10,
  kTestIds = 11,
};

// The request key of |param|, or nullptr for a number without one.
const char* StatParamKey(StatParam param);

// Which request an event goes to. Only the first two are sent by this installer.
enum class StatEventKind : int32_t {
  kExtendedStat = 0,
  kReinstallDialog = 1,
  kPfMigration = 2,
  kZomboWindow = 3,
};

// The persisted form: for each pair in key order, the key, a line feed, the value, a line feed.
std::wstring SerializeInstallStat(const StatParams& params);
// Reads the persisted form into |params|, overwriting keys it already holds. Lines alternate
// between key and value; an empty line where a key is expected is skipped, a key without a
// following line is dropped. Keys keep the low 8 bits of each character.
void ParseInstallStat(std::wstring_view text, StatParams* params);

// The event whose existence tells that the browser was launched by a finished installation: from the
// command line recorded by that installation, one surrounding quote removed at each end, every
// backslash made "!", lower case (ASCII letters), under "Global\". None for a text shorter than 3.
std::optional<std::wstring> LaunchEventName(std::wstring_view command_line);

// The standing parameters and the event kind; builds the event requests.
class InstallStatParams {
 public:
  InstallStatParams() = default;

  void Set(std::string_view key, std::wstring value) { params_[std::string(key)] = std::move(value); }
  // Sets |param| from a UTF-8 value. A number without a key is ignored.
  void SetParam(StatParam param, std::string_view utf8_value);
  // The value of "old_ver", "browser_present" or "testids"; empty when absent and for every other number.
  std::wstring GetParam(StatParam param) const;
  bool Has(std::string_view key) const { return params_.count(std::string(key)) != 0; }

  void SetEventKind(StatEventKind kind) { event_kind_ = kind; }
  StatEventKind event_kind() const { return event_kind_; }
  const StatParams& params() const { return params_; }
  StatParams& mutable_params() { return params_; }

  // The event URL for |extra| under |host| (scheme and authority, no trailing slash). Standing
  // parameters win over extra ones with the same key. Logs the merged parameters.
  std::wstring GetQueryUrl(const StatParams& extra, std::string_view host) const;

 private:
  StatParams params_;
  StatEventKind event_kind_ = StatEventKind::kExtendedStat;
};

// One element text of the request: "," "-" and "=" become "_", then the text is escaped as a URL
// segment; empty when escaping fails.
std::wstring EscapeStatElement(std::wstring_view text);

// Durations are microsecond counts; this one means "never ended".
inline constexpr int64_t kUnboundedDuration = INT64_MAX;
// Whole seconds, truncated; the unbounded duration stays the largest 64-bit value.
int64_t DurationSeconds(int64_t microseconds);

// ---- The event catalogue: the extra parameters of each event. ----

StatParams InstallerStartedEvent(double scale_factor, int32_t screen_width, int32_t screen_height);
StatParams DownloadStartedEvent();

struct DownloadAttemptReport {
  bool success = false;
  std::string error;  // the failure text; unused on success
  int32_t attempt_number = 0;
  int64_t downloaded_size = 0;
  int64_t total_size = 0;
  std::wstring url;                      // the URL requested
  std::optional<std::wstring> redirect;  // the host the request was redirected to, if any
  bool x64 = false;                      // the run chose the 64-bit setup addresses
};
StatParams DownloadAttemptEvent(const DownloadAttemptReport& attempt);
// Sent for a failed attempt before the attempt's own event.
StatParams DownloadErrorEvent(const DownloadAttemptReport& attempt);
StatParams DownloadFinishedEvent(bool success, int64_t download_duration_us);
StatParams SetupArchiveLockFailedEvent();
StatParams VerificationFailedEvent();

enum class SetupElevation {
  kUacDisabled,     // UAC notifications are off
  kElevatedHolder,  // setup runs through the elevated copy of the installer
  kNotElevated,
};
// |old_version| is the standing "old_ver": empty means a new installation.
StatParams SetupLaunchedEvent(std::wstring_view old_version, SetupElevation elevation);
// |exit_code| is absent when setup could not be started.
StatParams SetupExitedEvent(std::wstring_view old_version, std::optional<int32_t> exit_code, bool elevated_holder,
                            int64_t setup_duration_us);
StatParams InstallButtonClickedEvent(bool checkbox_default, bool checkbox_sendstat);

enum class DialogChoice { kClickedButton, kClickedLink, kChosenCheckbox };
// Sent with the dialog event kind.
StatParams DialogEvent(DialogChoice choice, std::wstring_view value);

// ---- The summary request. ----

enum class InstallationResult { kSuccess, kFailed, kCancelled };
// |installation_id| is the run's GUID without braces.
std::string GetSummaryUrl(std::string_view host, std::string_view installation_id, InstallationResult result,
                          int64_t install_duration_us, int64_t download_duration_us, int64_t setup_duration_us);

}  // namespace installer

#endif  // INSTALLER_UTIL_INSTALL_STAT_PARAMS_H_
