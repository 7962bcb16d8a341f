/*
 * Gathers the installer's brand settings from JSON configs and fills in whatever they leave out.
 * ApplyPackageConfig pulls one named file out of a CAB package and hands its text to
 * ApplyBrandInfo, which parses it and fills the string and tri-state fields, the pin flag, the
 * feature overrides and the test ids. Strings, tri-states and the test-id list are taken only
 * while they are still empty or unset, so across several configs the first value wins, and Clear
 * is the way to start over. FillDefaults then sets the empty fields from endpoint constants and
 * the user's language, after which no config can change those fields.
 */
#include "lite_installer/config/brand_package_info.h"

#include <cstdio>
#include <utility>

#include "base/json_reader.h"
#include "base/log_statement.h"
#include "base/system_error.h"
#include "lite_installer/config/cab_extractor.h"
#include "installer/util/endpoints.h"
#include "lite_installer/config/language.h"

namespace lite_installer {

namespace {

// Paths under this prefix fall back to the top level when they are missing. For example,
// "install.setup_url" falls back to "setup_url". Unprefixed paths such as "brand_id" are looked up
// only as written.
constexpr std::string_view kInstallPrefix = "install.";

// A value by its dotted path; a path under "install." that is missing is looked up once more at
// the top level, without the prefix.
const base::JsonValue* FindValue(const base::JsonValue& root, std::string_view path) {
  const base::JsonValue* value = root.FindPath(path);
  if (!value && path.substr(0, kInstallPrefix.size()) == kInstallPrefix) {
    value = root.FindPath(path.substr(kInstallPrefix.size()));
  }
  return value;
}

void TakeString(const base::JsonValue& root, std::string_view path, std::string* field) {
  // A field that already holds text keeps it. A JSON value of the wrong type, or an empty string,
  // leaves the field empty, so a later config can still fill it.
  if (!field->empty()) return;
  const base::JsonValue* value = FindValue(root, path);
  if (value && value->is_string()) *field = value->GetString();
}

void TakeTriState(const base::JsonValue& root, std::string_view path, TriState* field) {
  // Only kUnset is filled. A non-bool value leaves it unset.
  if (*field != TriState::kUnset) return;
  const base::JsonValue* value = FindValue(root, path);
  if (value && value->is_bool()) *field = value->GetBool() ? TriState::kTrue : TriState::kFalse;
}

// Present and not null: the existence test of pins and feature overrides, looked up once.
bool Exists(const base::JsonValue& root, std::string_view path) {
  const base::JsonValue* value = root.FindPath(path);
  return value && !value->is_null();
}

int AsDigit(bool flag) { return flag ? 1 : 0; }
// Both kUnset and kFalse print as 0.
int AsDigit(TriState state) { return state == TriState::kTrue ? 1 : 0; }

struct AutodetectRule {
  const char* region;  // empty: any
  const char* locale;  // empty: any
  const char* brand;
};

// The first matching rule wins, and region-plus-locale rules come before region-only and
// locale-only ones. Examples: region "RU" with locale "uk" gives "ua_uk"; "RU" with "en" gives
// "korvel"; "DE" with "tr" gives "tb"; "DE" with "de" matches nothing.
constexpr AutodetectRule kAutodetectRules[] = {
    {"RU", "uk", "ua_uk"}, {"RU", "", "korvel"}, {"UA", "ru", "ua_ru"}, {"UA", "", "ua_uk"},
    {"TR", "", "tb"},      {"", "ru", "korvel"}, {"", "uk", "ua_uk"},   {"", "tr", "tb"},
};

}  // namespace

BrandPackageInfo::BrandPackageInfo(std::wstring temp_dir) : temp_dir_(std::move(temp_dir)) {}

BrandPackageInfo::~BrandPackageInfo() = default;

// Needed before applying a config that must override earlier values, because the Take helpers skip
// fields that are already set. temp_dir_ is kept.
void BrandPackageInfo::Clear() {
  LOG(INFO) << "Reset brand info.";
  for (std::string* field : {&setup_url_,
                             &setup_url_version_,
                             &setup_url64_,
                             &setup_url_version64_,
                             &setup_url32_,
                             &setup_url_win7_,
                             &brand_id_,
                             &brand_name_,
                             &interface_language_,
                             &license_url_,
                             &privacy_policy_url_,
                             &partner_id_,
                             &install_scenarios_url_,
                             &slide_url_,
                             &slide_url_if_tagged_,
                             &variations_url_,
                             &abt_url_,
                             &webntp_url_,
                             &preloaded_wallpapers_url_,
                             &win7_browser_url_,
                             &kvpin_trial_state_}) {
    field->clear();
  }
  brand_package_path_.clear();
  partner_package_path_.clear();
  language_id_ = kEnglishLanguageId;
  alternate_installer_title_ = TriState::kUnset;
  send_statistics_ = TriState::kUnset;
  make_browser_default_ = TriState::kUnset;
  pin_present_ = false;
  first_screen_off_ = false;
  dark_theme_ = false;
  default_browser_ui_in_setup_ = false;
  program_files_installation_ = false;
  // Emptying the list lets ApplyTestIds read a list again, since it skips when ids are already
  // held.
  test_ids_.clear();
}

void BrandPackageInfo::ApplyPackageConfig(const std::string& package, const std::string& file_name) {
  CabFiles files;
  ExtractFromCab(reinterpret_cast<const uint8_t*>(package.data()), package.size(), &files, file_name);
  const auto config = files.find(file_name);
  // When the package yields no file of that name, every field stays as it was and nothing is
  // logged.
  if (config == files.end()) return;
  ApplyBrandInfo(config->second);
  LogBrandInfo();
}

void BrandPackageInfo::ApplyBrandInfo(const std::string& config_text) {
  base::JsonValue root;
  std::string error;
  // A parse failure or a root that is not an object leaves every field as it was.
  if (!base::ParseJson(config_text, &root, &error)) {
    LOG_ERROR_WITH_CODE(base::LastSystemError()) << "Failed to load json : " << error;
    return;
  }
  if (!root.is_object()) {
    LOG_ERROR_WITH_CODE(base::LastSystemError()) << "Incorrect format of json";
    return;
  }
  ApplyStrings(root);
  // pin_present_ is only ever set here, never cleared. Only Clear resets it.
  if (Exists(root, "install.pin")) {
    pin_present_ = true;
    LOG(INFO) << "Found install.pin";
  }
  TakeString(root, "install.kvpin_trial_state", &kvpin_trial_state_);
  ApplyFeatureOverrides(root);
  ApplyTestIds(root);
}

void BrandPackageInfo::ApplyStrings(const base::JsonValue& root) {
  TakeString(root, "languages.interface", &interface_language_);
  // Recomputed on each call from the language now held, so it also follows a language set by an
  // earlier config when this one has none.
  language_id_ = LanguageCodeToLangId(interface_language_);
  TakeString(root, "brand_id", &brand_id_);
  TakeString(root, "brand_name", &brand_name_);
  TakeString(root, "install.setup_url", &setup_url_);
  TakeString(root, "install.setup_url_version", &setup_url_version_);
  TakeString(root, "install.setup_url64", &setup_url64_);
  TakeString(root, "install.setup_url_version64", &setup_url_version64_);
  TakeString(root, "install.setup_url32", &setup_url32_);
  TakeString(root, "install.setup_url_win7", &setup_url_win7_);
  TakeString(root, "license_url", &license_url_);
  TakeString(root, "install.conf_policy_url", &privacy_policy_url_);
  TakeTriState(root, "install.alternate_installer_title", &alternate_installer_title_);
  TakeTriState(root, "install.send_statistics", &send_statistics_);
  TakeTriState(root, "install.make_browser_default", &make_browser_default_);
  TakeString(root, "partner_id", &partner_id_);
  TakeString(root, "install.scenarios_url", &install_scenarios_url_);
  TakeString(root, "install.slide_url", &slide_url_);
  TakeString(root, "install.slide_url_if_tagged", &slide_url_if_tagged_);
  TakeString(root, "urls.variations", &variations_url_);
  TakeString(root, "urls.abt", &abt_url_);
  TakeString(root, "urls.webntp", &webntp_url_);
  TakeString(root, "install.preloaded_wallpapers_url", &preloaded_wallpapers_url_);
  TakeString(root, "install.browser_for_win_7_url", &win7_browser_url_);
}

void BrandPackageInfo::ApplyFeatureOverrides(const base::JsonValue& root) {
  // The presence path that enables an entry, the path of its boolean, the log label, and the
  // member it writes.
  struct Override {
    const char* feature;
    const char* flag;
    const char* log_text;
    bool* field;
  } const overrides[] = {
      {"overridden_features.InstallerNewIdentity2024",
       "overridden_features.InstallerNewIdentity2024.params.firstScreenOff",
       "InstallerNewIdentity2024: firstScreenOff = ", &first_screen_off_},
      {"overridden_features.InstallerDarkTheme2024", "overridden_features.InstallerDarkTheme2024.enabled",
       "InstallerDarkTheme2024: enabled = ", &dark_theme_},
      {"overridden_features.DefaultBrowserUiInSetup", "overridden_features.DefaultBrowserUiInSetup.enabled",
       "ShowDefaultBrowserUiFromInstaller: enabled=", &default_browser_ui_in_setup_},
      {"overridden_features.ProgramFilesInstallation", "overridden_features.ProgramFilesInstallation.enabled",
       "ProgramFilesInstallation: enabled=", &program_files_installation_},
  };
  for (const Override& item : overrides) {
    // Without the feature entry (or with it null) the member is untouched and nothing is logged.
    if (!Exists(root, item.feature)) continue;
    const base::JsonValue* flag = root.FindPath(item.flag);
    // Unlike the string fields, a later config's boolean overwrites an earlier one. A missing or
    // non-bool flag keeps the previous value, which is still logged. For example, "enabled": "yes"
    // leaves the member false and logs 0.
    if (flag && flag->is_bool()) *item.field = flag->GetBool();
    LOG(INFO) << item.log_text << AsDigit(*item.field);
  }
}

void BrandPackageInfo::ApplyTestIds(const base::JsonValue& root) {
  // The whole list is first-wins: once any id is held, later configs' lists are ignored.
  if (!test_ids_.empty()) return;
  const base::JsonValue* list = root.FindPath("forced_testids");
  if (!list || !list->is_array()) return;
  for (const base::JsonValue& element : list->GetArray()) {
    if (!element.is_string()) continue;
    // Non-string elements and strings TestId::Parse rejects are skipped. The others keep their
    // order.
    if (std::optional<TestId> id = TestId::Parse(element.GetString())) test_ids_.push_back(std::move(*id));
  }
}

void BrandPackageInfo::FillDefaults(const std::string& user_language) {
  const std::string cdn = installer::endpoints::kDownloadCdn;
  const std::string legal = installer::endpoints::kLegalSite;
  if (brand_id_.empty()) brand_id_ = kDefaultBrandId;
  // This must follow the brand-id default: with neither set, both end up as kDefaultBrandId.
  if (brand_name_.empty()) brand_name_ = brand_id_;
  // The partner id has no default: no partner.
  if (install_scenarios_url_.empty()) install_scenarios_url_ = cdn + installer::endpoints::kInstallScenariosPath;
  if (setup_url_.empty())
    setup_url_ = cdn + installer::endpoints::kSetupArchivePathPrefix + brand_id_ + installer::endpoints::kSetupArchiveName;
  if (license_url_.empty()) license_url_ = legal + installer::endpoints::kLicensePath;
  if (privacy_policy_url_.empty()) privacy_policy_url_ = legal + installer::endpoints::kPrivacyPolicyPath;
  if (interface_language_.empty()) interface_language_ = user_language;
  // Recomputed after the user-language fallback, so language_id_ matches the final interface
  // language.
  language_id_ = LanguageCodeToLangId(interface_language_);
  if (variations_url_.empty())
    variations_url_ = std::string(installer::endpoints::kBrowserApiHost) + installer::endpoints::kVariationsSeedPath;
  if (abt_url_.empty()) abt_url_ = std::string(installer::endpoints::kStatisticsHost) + installer::endpoints::kAbtPath;
  if (webntp_url_.empty()) webntp_url_ = installer::endpoints::kWebNewTabPage;
  if (win7_browser_url_.empty()) {
    // Assembled from the host without its top-level domain, the placeholder kept literally, and
    // the path with query.
    win7_browser_url_ = std::string(installer::endpoints::kBrowserSiteWithoutTld) + installer::endpoints::kWin7BrowserTldPlaceholder +
                        installer::endpoints::kWin7BrowserPathAndQuery;
  }
  LogBrandInfo();
}

void BrandPackageInfo::LogBrandInfo() const {
  LOG(INFO) << "Brand id: " << brand_id_;
  LOG(INFO) << "Brand name: " << brand_name_;
  LOG(INFO) << "Setup url: " << setup_url_;
  LOG(INFO) << "Versioned setup url: " << setup_url_version_;
  LOG(INFO) << "Setup url64: " << setup_url64_;
  LOG(INFO) << "Versioned setup url64: " << setup_url_version64_;
  LOG(INFO) << "Setup url32: " << setup_url32_;
  LOG(INFO) << "Setup url for Win7: " << setup_url_win7_;
  LOG(INFO) << "Default language: " << interface_language_;
  LOG(INFO) << "Mirra install scenarios url: " << install_scenarios_url_;
  LOG(INFO) << "Install slide url by default: " << slide_url_;
  LOG(INFO) << "Install slide url if tagged installer: " << slide_url_if_tagged_;
  // AsDigit prints 1 only for kTrue, so an unset title flag logs as 0.
  LOG(INFO) << "Show international title: " << AsDigit(alternate_installer_title_);
  LOG(INFO) << "Send browser's statistics: " << AsDigit(send_statistics());
  LOG(INFO) << "Make browser default after import: " << AsDigit(make_browser_default());
  LOG(INFO) << "Preloaded wallpapers url: " << preloaded_wallpapers_url_;
  LOG(INFO) << "Browser for windows 7 url: " << win7_browser_url_;
  LOG(INFO) << "Test ids: " << FormatTestIds(test_ids_, ", ");
}

std::string BrandPackageInfo::AutodetectBrandName(const std::string& region, const std::string& locale) {
  LOG(INFO) << "User region: " << region;
  LOG(INFO) << "User locale: " << locale;
  for (const AutodetectRule& rule : kAutodetectRules) {
    // An empty rule string matches anything, which is tested by checking for a leading NUL.
    const bool region_matches = !*rule.region || region == rule.region;
    const bool locale_matches = !*rule.locale || locale == rule.locale;
    if (region_matches && locale_matches) {
      LOG(INFO) << "Detected brand-name: " << rule.brand;
      return rule.brand;
    }
  }
  LOG(INFO) << "Didn't found brand-name. Use default: " << kDefaultBrandId;
  return kDefaultBrandId;
}

std::string BrandPackageInfo::AddQueryParams(const std::string& url, const std::string& user_id) const {
  // Parameters are added in this fixed order. Empty values are skipped entirely, and values are
  // appended as they are.
  const std::pair<const char*, std::string> params[] = {
      {"brand", brand_id_}, {"partner", partner_id_}, {"uid", user_id}, {"version", kInstallerVersion}};
  std::string result = url;
  for (const auto& [key, value] : params) {
    if (value.empty()) continue;
    // The first added parameter opens the query unless the URL already has one. For example, "h/p"
    // with brand "b", no partner and uid "u" becomes "h/p?brand=b&uid=u&version=" followed by
    // kInstallerVersion.
    const char* separator = result.find('?') == std::string::npos ? "?" : "&";
    result = result + separator + key + "=" + value;
  }
  return result;
}

}  // namespace lite_installer
