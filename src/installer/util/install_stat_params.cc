/*
 * Builds the statistics traffic as plain data. Event helpers produce StatParams maps of extra
 * keys. InstallStatParams merges those extras with its standing parameters into one path-style
 * event URL, in which each pair becomes an escaped "-key=value" element and the elements are
 * joined by commas. SerializeInstallStat and ParseInstallStat carry the standing map between
 * processes as alternating lines. GetSummaryUrl builds the end-of-run query string. Durations
 * arrive in microseconds and leave as whole seconds through DurationSeconds.
 */
#include "installer/util/install_stat_params.h"

#include <cmath>

#include "base/decimal_text.h"
#include "base/log_statement.h"
#include "base/utf_string.h"
#include "installer/util/endpoints.h"
#include "installer/util/url_escape.h"

namespace installer {

namespace {

// One row per StatEventKind, indexed by the enum's value, so the rows must stay in enumerator
// order. Two kinds share a cid and differ only by path.
struct EventKindInfo {
  int32_t cid;
  const wchar_t* path;
};

constexpr EventKindInfo kEventKinds[] = {
    {72992, L"extended_stat"},
    {72696, L"kvbrowser_reinstall_dialog"},
    {72696, L"kvbrowser_pf_migration"},
    {72924, L"zombo_window"},
};

std::wstring Widen(std::string_view ascii) {
  std::wstring wide;
  wide.reserve(ascii.size());
  // Each byte becomes the code point with the same number, so only ASCII is carried faithfully.
  // The unsigned char cast stops a byte such as 0xE9 from sign-extending into a huge wchar_t.
  for (const char c : ascii) wide += static_cast<wchar_t>(static_cast<unsigned char>(c));
  return wide;
}

std::wstring Decimal(int64_t value) { return base::DecimalWide(value); }

StatParams ActionAndStage(const wchar_t* action, const wchar_t* stage) {
  StatParams params{{"action", action}};
  // A null stage leaves the "stage" key out entirely.
  if (stage) params["stage"] = stage;
  return params;
}

const wchar_t* SetupAction(std::wstring_view old_version) { return old_version.empty() ? L"setup" : L"update"; }

void AddUrlAndRedirect(const DownloadAttemptReport& attempt, StatParams* params) {
  // The URL goes to UTF-8 and is escaped as a query value twice. Widen copies byte by byte, which
  // keeps the result unchanged as long as it is ASCII. GetQueryUrl later escapes the value once
  // more as a stat element.
  const std::string once = EscapeQueryValue(base::WideToUtf8(attempt.url));
  (*params)["url"] = Widen(EscapeQueryValue(once));
  if (attempt.redirect) (*params)["redirect"] = *attempt.redirect;
}

}  // namespace

const char* StatParamKey(StatParam param) {
  switch (param) {
    case StatParam::kBrandId:
      return "brand_id";
    case StatParam::kPartnerId:
      return "partner_id";
    case StatParam::kBannerId:
      return "banner_id";
    case StatParam::kKorvelUid:
      return "korvel_uid";
    case StatParam::kDistrKorvelUid:
      return "distr_korvel_uid";
    case StatParam::kNewVersion:
      return "new_ver";
    case StatParam::kOldVersion:
      return "old_ver";
    case StatParam::kInstallType:
      return "install_type";
    case StatParam::kBrowserPresent:
      return "browser_present";
    case StatParam::kTestIds:
      return "testids";
  }
  // Reached for numbers with no enumerator, such as 8 or 9 cast to StatParam.
  return nullptr;
}

// Values must not contain a line feed, or ParseInstallStat would read them back as different
// pairs.
std::wstring SerializeInstallStat(const StatParams& params) {
  std::wstring text;
  for (const auto& [key, value] : params) {
    text += Widen(key);
    text += L'\n';
    text += value;
    text += L'\n';
  }
  return text;
}

void ParseInstallStat(std::wstring_view text, StatParams* params) {
  std::optional<std::string> pending_key;
  size_t start = 0;
  while (true) {
    const size_t end = text.find(L'\n', start);
    // With no further line feed, npos takes the rest of the text as the final line.
    const std::wstring_view line = text.substr(start, end == std::wstring_view::npos ? text.npos : end - start);
    if (pending_key) {
      (*params)[*pending_key] = std::wstring(line);
      pending_key.reset();
    } else if (!line.empty()) {
      std::string key;
      key.reserve(line.size());
      // Keeping the low 8 bits reverses Widen, so keys written by SerializeInstallStat come back
      // as the same bytes.
      for (const wchar_t c : line) key += static_cast<char>(static_cast<unsigned char>(c & 0xFF));
      pending_key = std::move(key);
    }
    if (end == std::wstring_view::npos) break;
    start = end + 1;
  }
}

std::optional<std::wstring> LaunchEventName(std::wstring_view command_line) {
  // The length test runs before the quotes are stripped, so "\"a\"" passes and yields "Global\a".
  // For "\"C:\App\B.exe\"" the result is "Global\c:!app!b.exe", because a kernel object name
  // allows only the one backslash after its namespace prefix.
  if (command_line.size() < 3) return std::nullopt;
  if (command_line.front() == L'"') command_line.remove_prefix(1);
  if (!command_line.empty() && command_line.back() == L'"') command_line.remove_suffix(1);
  std::wstring name = L"Global\\";
  for (wchar_t c : command_line) {
    if (c == L'\\') c = L'!';
    if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
    name += c;
  }
  return name;
}

void InstallStatParams::SetParam(StatParam param, std::string_view utf8_value) {
  // Numbers without a key are dropped silently. The value is converted from UTF-8 before it is
  // stored.
  if (const char* key = StatParamKey(param)) params_[key] = base::Utf8ToWide(utf8_value);
}

std::wstring InstallStatParams::GetParam(StatParam param) const {
  // Only these three keys are readable here. Any other number gives empty even after SetParam set
  // it.
  if (param != StatParam::kOldVersion && param != StatParam::kBrowserPresent && param != StatParam::kTestIds)
    return std::wstring();
  const auto it = params_.find(StatParamKey(param));
  return it == params_.end() ? std::wstring() : it->second;
}

std::wstring EscapeStatElement(std::wstring_view text) {
  std::wstring replaced(text);
  for (wchar_t& c : replaced) {
    // These characters would break the "-key=value,..." syntax, so "a-b=c" becomes "a_b_c" before
    // URL escaping.
    if (c == L',' || c == L'-' || c == L'=') c = L'_';
  }
  return EscapeUrlSegment(replaced).value_or(std::wstring());
}

std::wstring InstallStatParams::GetQueryUrl(const StatParams& extra, std::string_view host) const {
  StatParams merged = params_;
  merged.insert(extra.begin(), extra.end());  // keeps the standing value of a key both have
  // "old_style" is forced over both maps, while "brand_id" gets "unknown" only when neither map
  // holds it. Both keys are always present, so vars is never empty.
  merged["old_style"] = L"0";
  merged.emplace("brand_id", L"unknown");

  LOG(INFO) << "InstallStatSender::Send:";
  std::wstring vars;
  // Iteration follows key byte order. With standing {brand_id:7} and extras {action:download,
  // stage:started}, the unescaped vars read
  // "-action=download,-brand_id=7,-old_style=0,-stage=started".
  for (const auto& [key, value] : merged) {
    LOG(INFO) << key << "=" << value;
    if (!vars.empty()) vars += L',';
    vars += L'-' + EscapeStatElement(Widen(key)) + L'=' + EscapeStatElement(value);
  }

  // event_kind_ must be one of the four enumerators, since it indexes kEventKinds directly.
  const EventKindInfo& kind = kEventKinds[static_cast<size_t>(event_kind_)];
  std::wstring url = Widen(host) + Widen(installer::endpoints::kStatisticsEventPath);
  url += L"/cid=" + Decimal(kind.cid) + L"/path=" + kind.path;
  if (!vars.empty()) url += L"/vars=" + vars;
  url += L"/*";
  return url;
}

int64_t DurationSeconds(int64_t microseconds) {
  // Division truncates toward zero, so 2,500,000 gives 2 and -1,500,000 gives -1. The unbounded
  // value is passed through instead of being divided.
  return microseconds == kUnboundedDuration ? kUnboundedDuration : microseconds / 1000000;
}

StatParams InstallerStartedEvent(double scale_factor, int32_t screen_width, int32_t screen_height) {
  StatParams params = ActionAndStage(L"installer_started", nullptr);
  // A scale factor of 1.25 is reported as 125, with rounding to the nearest integer. The
  // resolution reads like "1920x1080".
  params["dpi"] = Decimal(std::llround(scale_factor * 100));
  params["resolution"] = base::DecimalWide(screen_width) + L"x" + base::DecimalWide(screen_height);
  return params;
}

StatParams DownloadStartedEvent() { return ActionAndStage(L"download", L"started"); }

StatParams DownloadAttemptEvent(const DownloadAttemptReport& attempt) {
  StatParams params = ActionAndStage(L"download_attempt", nullptr);
  params["status"] = attempt.success ? L"success" : L"failed";
  if (!attempt.success) params["error"] = base::Utf8ToWide(attempt.error);
  params["attempt_number"] = Decimal(attempt.attempt_number);
  params["downloaded_size"] = Decimal(attempt.downloaded_size);
  params["total_size"] = Decimal(attempt.total_size);
  AddUrlAndRedirect(attempt, &params);
  if (attempt.x64) params["x64"] = L"1";
  return params;
}

StatParams DownloadErrorEvent(const DownloadAttemptReport& attempt) {
  StatParams params = ActionAndStage(L"download", L"error");
  // Attempt 2 failing with "timeout" gives "attempt-2-timeout".
  params["error"] = L"attempt-" + Decimal(attempt.attempt_number) + L"-" + base::Utf8ToWide(attempt.error);
  AddUrlAndRedirect(attempt, &params);
  return params;
}

StatParams DownloadFinishedEvent(bool success, int64_t download_duration_us) {
  StatParams params = ActionAndStage(L"download", L"finished");
  // The download time is reported only on success.
  if (success) params["download_time"] = Decimal(DurationSeconds(download_duration_us));
  return params;
}

StatParams SetupArchiveLockFailedEvent() { return ActionAndStage(L"setup_arc_lock", L"error"); }

StatParams VerificationFailedEvent() { return ActionAndStage(L"verification", L"error"); }

StatParams SetupLaunchedEvent(std::wstring_view old_version, SetupElevation elevation) {
  StatParams params = ActionAndStage(SetupAction(old_version), L"setup_exe_launched");
  // UAC-disabled is reported as "100" and the elevated holder as "1". Every other case is reported
  // as "0".
  params["uac"] = elevation == SetupElevation::kUacDisabled      ? L"100"
                  : elevation == SetupElevation::kElevatedHolder ? L"1"
                                                                 : L"0";
  return params;
}

StatParams SetupExitedEvent(std::wstring_view old_version, std::optional<int32_t> exit_code, bool elevated_holder,
                            int64_t setup_duration_us) {
  StatParams params = ActionAndStage(SetupAction(old_version), L"setup_exe_exited");
  if (!exit_code) {
    params["error"] = L"FailedToStart";
  } else {
    const int32_t code = *exit_code;
    // Through the elevated holder only 400 counts as success. Otherwise 1, 3 and 5 do. Any other
    // code, such as 2, is reported as error "2".
    const bool success = elevated_holder ? code == 400 : (code == 1 || code == 3 || code == 5);
    if (!success) params["error"] = Decimal(code);
  }
  // The setup time is always sent. An unbounded duration stays INT64_MAX.
  params["setup_time"] = Decimal(DurationSeconds(setup_duration_us));
  return params;
}

StatParams InstallButtonClickedEvent(bool checkbox_default, bool checkbox_sendstat) {
  StatParams params = ActionAndStage(L"install_browser_button_clicked", nullptr);
  params["checkbox_default"] = checkbox_default ? L"1" : L"0";
  params["checkbox_sendstat"] = checkbox_sendstat ? L"1" : L"0";
  return params;
}

StatParams DialogEvent(DialogChoice choice, std::wstring_view value) {
  // Any choice other than button or link maps to "chosen_checkbox".
  const char* key = choice == DialogChoice::kClickedButton ? "clicked_button"
                    : choice == DialogChoice::kClickedLink ? "clicked_link"
                                                           : "chosen_checkbox";
  return StatParams{{"dialog_window", L"liteinstall"}, {key, std::wstring(value)}};
}

std::string GetSummaryUrl(std::string_view host, std::string_view installation_id, InstallationResult result,
                          int64_t install_duration_us, int64_t download_duration_us, int64_t setup_duration_us) {
  // The id is appended without escaping.
  std::string url(host);
  url += installer::endpoints::kSummaryPath;
  url += "?ui=";
  url += installation_id;
  url += "&result=";
  url += result == InstallationResult::kCancelled ? "cancelled"
         : result == InstallationResult::kSuccess ? "success"
                                                  : "failed";
  // The total time is always present, while a zero download or setup duration omits its key. For
  // 12,000,000 total, 0 download and 3,400,000 setup the tail reads "&time=12&install_time=3".
  url += "&time=" + std::to_string(DurationSeconds(install_duration_us));
  if (download_duration_us != 0) url += "&download_time=" + std::to_string(DurationSeconds(download_duration_us));
  if (setup_duration_us != 0) url += "&install_time=" + std::to_string(DurationSeconds(setup_duration_us));
  return url;
}

}  // namespace installer
