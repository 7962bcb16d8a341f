/*
 * Parses the distribution text into a key-sorted map and answers the installer's questions about
 * it. SetRawText fills both the raw text and the map, and every query reads only the map through
 * GetParam, so queries see nothing until SetRawText has run. Each free helper accepts a null
 * DistribInfoParams and then falls back to the brand's setting, 0 or nullopt. Numeric and boolean
 * values are read by small local parsers rather than library conversions.
 */
#include "lite_installer/config/distrib_info_params.h"

#include <cstdint>
#include <utility>

#include "base/json_writer.h"
#include "base/log_statement.h"
#include "base/utf_string.h"
#include "lite_installer/command_line.h"
#include "lite_installer/config/brand_package_info.h"
#include "lite_installer/switches.h"

namespace lite_installer {

namespace {

// Keys of the distribution text read by the helpers below; matching is exact and case-sensitive.
constexpr char kTestIdsKey[] = "testids";
constexpr char kKvpinKey[] = "kvpin";
constexpr char kMakeDefaultKey[] = "def";
constexpr char kStatKey[] = "stat";
constexpr char kStatPromoKey[] = "statpromo";
constexpr char kFirstScreenKey[] = "first";
constexpr char kDefaultBrowserUiKey[] = "defbruiinsp";
constexpr char kTaskScheduler2Key[] = "uts2";
constexpr char kUacKey[] = "uac";

// A brand without a pin gets state 1; states above kMaxKvpinState are rejected as 0.
constexpr int kKvpinStateWithoutPin = 1;
constexpr int kMaxKvpinState = 3;

bool IsAsciiSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::string_view TrimAsciiSpace(std::string_view text) {
  while (!text.empty() && IsAsciiSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsAsciiSpace(text.back())) text.remove_suffix(1);
  return text;
}

// Whether the parameter |key| exists and is exactly |expected|.
bool ParamEquals(const DistribInfoParams* params, const std::string& key, std::string_view expected) {
  std::string value;
  return params && params->GetParam(key, &value) && value == expected;
}

// A kvpin state: the whole text a decimal number from 0 to 3, else 0.
int KvpinStateFromText(std::string_view text) {
  // An empty state text gives 0 like any invalid one.
  if (text.empty()) return 0;
  int state = 0;
  for (char c : text) {
    if (!IsDigit(c)) return 0;
    state = state * 10 + (c - '0');
    // Checking after each digit stops long inputs early: "12" reaches 1, then 12 > 3 returns 0.
    // Leading zeros pass, so "03" gives 3.
    if (state > kMaxKvpinState) return 0;
  }
  return state;
}

// The decimal number at the start of |text| after blanks and an optional sign; nullopt without
// digits or outside the 32-bit signed range.
std::optional<int32_t> LeadingInt32(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && IsAsciiSpace(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  // "+", "  -" and "x1" have no digit here and give nullopt.
  if (i == text.size() || !IsDigit(text[i])) return std::nullopt;
  // A negative number may reach 2147483648, one more than INT32_MAX, so "-2147483648" still fits;
  // int64_t keeps that magnitude representable, and the check after each digit keeps the product
  // from growing further.
  const int64_t limit = negative ? -static_cast<int64_t>(INT32_MIN) : INT32_MAX;
  int64_t magnitude = 0;
  for (; i < text.size() && IsDigit(text[i]); ++i) {
    magnitude = magnitude * 10 + (text[i] - '0');
    if (magnitude > limit) return std::nullopt;
  }
  return static_cast<int32_t>(negative ? -magnitude : magnitude);
}

}  // namespace

DistribParamMap ParseDistribInfoParams(std::string_view text) {
  DistribParamMap params;
  size_t pos = 0;
  // Trace for "a=1&b&c=x=y": a="1", then b="" (stopped by '&'), then c="x=y". "a&&b" also stores
  // an empty key with an empty value. A trailing "&" ends the loop because pos then equals the
  // size, and pos may step one past the end, which the loop condition covers.
  while (pos < text.size()) {
    const size_t stop = text.find_first_of("&=", pos);
    if (stop != std::string_view::npos && text[stop] == '=') {
      size_t value_end = text.find('&', stop + 1);
      if (value_end == std::string_view::npos) value_end = text.size();
      params[std::string(text.substr(pos, stop - pos))] = std::string(text.substr(stop + 1, value_end - stop - 1));
      pos = value_end + 1;
    } else {
      const size_t key_end = stop == std::string_view::npos ? text.size() : stop;
      params[std::string(text.substr(pos, key_end - pos))] = std::string();
      pos = key_end + 1;
    }
  }
  return params;
}

std::string DistribInfoParamsToJson(const DistribParamMap& params) {
  // The map iterates in key order, so the JSON members come out sorted by key.
  return base::WriteJsonStringObject(std::vector<std::pair<std::string, std::string>>(params.begin(), params.end()));
}

DistribInfoParams::DistribInfoParams() = default;
DistribInfoParams::~DistribInfoParams() = default;

bool DistribInfoParams::GetParam(const std::string& key, std::string* value) const {
  const auto it = params_.find(key);
  if (it == params_.end()) return false;
  *value = it->second;
  return true;
}

void DistribInfoParams::SetRawText(std::string raw_text) {
  // The text is parsed from the member after the move, because the moved-from argument may no
  // longer hold it.
  raw_text_ = std::move(raw_text);
  params_ = ParseDistribInfoParams(raw_text_);
}

bool DistribInfoParams::GetBoolParam(const std::string& key, bool* flag) const {
  *flag = false;
  std::string value;
  if (!GetParam(key, &value)) return false;
  if (value == "1") {
    *flag = true;
    return true;
  }
  // "2" gives true while |flag| stays false from the first line.
  return value == "2";
}

std::vector<TestId> CombineBrandAndDistribTestIds(const BrandPackageInfo* brand_info, const DistribInfoParams* params) {
  std::vector<TestId> combined;
  // The brand's ids come first, so distribution ids can overwrite their values while keeping their
  // positions.
  if (brand_info) combined = brand_info->test_ids();
  std::string text;
  if (!params || !params->GetParam(kTestIdsKey, &text)) return combined;

  std::string_view rest = text;
  // substr(0, npos) takes the rest of the text for the last piece. Trace with no brand ids for
  // "10, 20/3,,10/5": 10 and 20/3 are appended, the empty piece is skipped, and 10/5 overwrites
  // 10's value, giving [10/5, 20/3].
  while (true) {
    const size_t comma = rest.find(',');
    const std::string_view part = TrimAsciiSpace(rest.substr(0, comma));
    if (!part.empty()) {
      // Pieces that TestId::Parse rejects are dropped silently.
      if (std::optional<TestId> parsed = TestId::Parse(part)) {
        auto it = combined.begin();
        while (it != combined.end() && it->id != parsed->id) ++it;
        if (it != combined.end()) {
          LOG(INFO) << "Duplicate testid found: " << parsed->id;
          // Matching is by id only; a repeat without a value, such as "10" or "10/-1", clears the
          // existing value.
          it->value = std::move(parsed->value);
        } else {
          combined.push_back(std::move(*parsed));
        }
      }
    }
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  return combined;
}

int GetKvpinTrialState(const DistribInfoParams* params, const BrandPackageInfo& brand_info,
                       const CommandLine& command_line) {
  // Without a pin the result is 1, whatever the switch or parameter says.
  if (!brand_info.pin_present()) {
    if (!brand_info.kvpin_trial_state().empty()) {
      LOG(WARNING) << "No install.pin for kvpin_state=" << brand_info.kvpin_trial_state();
    }
    return kKvpinStateWithoutPin;
  }
  std::string state = brand_info.kvpin_trial_state();
  if (state.empty()) state = base::WideToUtf8(command_line.GetSwitchValue(switches::kKvpinState));
  // GetParam leaves |state| untouched on a missing key, so it stays empty and gives 0.
  if (state.empty() && params) params->GetParam(kKvpinKey, &state);
  // "2" gives 2, while "4" and " 1" give 0, because blanks count as non-digits here.
  return KvpinStateFromText(state);
}

std::optional<bool> GetMakeDefaultPreset(const DistribInfoParams* params) {
  bool flag = false;
  // "def=1" gives true, "def=2" gives false, and a missing key or any other value gives nullopt.
  if (!params || !params->GetBoolParam(kMakeDefaultKey, &flag)) return std::nullopt;
  return flag;
}

std::optional<bool> GetSendStatisticsPreset(const DistribInfoParams* params) {
  if (!params) return std::nullopt;
  std::string value;
  // "stat" counts only as "1" or "2"; otherwise "statpromo" decides, where any value other than
  // "true" means false. So "stat=3&statpromo=true" gives true.
  if (params->GetParam(kStatKey, &value) && (value == "1" || value == "2")) return value == "1";
  if (params->GetParam(kStatPromoKey, &value)) return value == "true";
  return std::nullopt;
}

bool HasPresetChoices(const BrandPackageInfo& brand_info, const DistribInfoParams* params) {
  return (brand_info.first_screen_off() || ParamEquals(params, kFirstScreenKey, "1")) &&
         GetMakeDefaultPreset(params).has_value() && GetSendStatisticsPreset(params).has_value();
}

bool IsDefaultBrowserUiInSetup(const BrandPackageInfo& brand_info, const DistribInfoParams* params) {
  return brand_info.default_browser_ui_in_setup() || ParamEquals(params, kDefaultBrowserUiKey, "1");
}

bool IsProgramFilesInstallation(const BrandPackageInfo& brand_info) { return brand_info.GetProgramFilesInstallation(); }

bool UseTaskScheduler2(const DistribInfoParams* params) { return ParamEquals(params, kTaskScheduler2Key, "1"); }

int GetUacMode(const BrandPackageInfo& brand_info, const DistribInfoParams* params, const CommandLine& command_line) {
  // The switches win before the parameters are even consulted.
  if (command_line.HasSwitch(switches::kSystemLevel) || command_line.HasSwitch(switches::kProgramFilesInstallation)) {
    return 0;
  }
  std::string value;
  if (!params || !params->GetParam(kUacKey, &value)) return 0;
  // " +2abc" gives 2, "-0" gives 0, and "3" reaches the default and gives 0.
  const std::optional<int32_t> mode = LeadingInt32(value);
  if (!mode) return 0;
  switch (*mode) {
    case 0:
      return HasPresetChoices(brand_info, params) ? 1 : 0;
    case 1:
    case 2:
      return *mode;
    default:
      return 0;
  }
}

}  // namespace lite_installer
