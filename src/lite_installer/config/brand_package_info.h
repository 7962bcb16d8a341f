// The brand and partner configuration of the run: which packages the installer carries, what their
// configuration files say, and the defaults for everything they leave out. Created once at start-up,
// filled by GetInfo and FillDefaults, read-only afterwards.
#ifndef LITE_INSTALLER_CONFIG_BRAND_PACKAGE_INFO_H_
#define LITE_INSTALLER_CONFIG_BRAND_PACKAGE_INFO_H_

#include <cstdint>
#include <string>
#include <vector>

#include "lite_installer/config/test_id.h"
#include "lite_installer/product_version.h"

namespace base {
class JsonValue;
}

namespace lite_installer {

// The installer's own version, as services receive it.
inline constexpr char kInstallerVersion[] = KORVEL_VERSION_TEXT;
inline constexpr char kDefaultBrandId[] = "korvel";

// A configuration value that may be absent, true or false; the numbers are how it is stored.
enum class TriState : uint8_t { kUnset = 0, kTrue = 1, kFalse = 2 };

class BrandPackageInfo {
 public:
  // |temp_dir| ends with a separator; the package files are written there.
  explicit BrandPackageInfo(std::wstring temp_dir);
  virtual ~BrandPackageInfo();
  BrandPackageInfo(const BrandPackageInfo&) = delete;
  BrandPackageInfo& operator=(const BrandPackageInfo&) = delete;

  virtual bool GetProgramFilesInstallation() const { return program_files_installation_; }
  // Restoring an earlier run's choice from the registry belongs to the full installer; the lite
  // installer always starts afresh, so this does nothing and says so.
  virtual bool RestoreFromRegistry() { return false; }
  // Back to the state of a fresh object, except the temporary directory and the extracted flags.
  virtual void Clear();

  // Selects and applies the packages for |brand_name| (the `brand-name` switch: empty, a name, or
  // "auto"). Removes the previous run's registry values first.
  void GetInfo(const std::wstring& brand_name);
  void GetInfoFromResources(const std::wstring& brand_name);
  // Applies the configuration file |file_name| of the cabinet |package|; silent when it is missing.
  void ApplyPackageConfig(const std::string& package, const std::string& file_name);
  // Applies one configuration text. Strings and tri-states: the first package to supply a value
  // wins. Feature overrides: the last one wins.
  void ApplyBrandInfo(const std::string& config_text);
  // Fills what the packages left empty; |user_language| is the user's interface language code.
  void FillDefaults(const std::string& user_language);
  void FillDefaults();  // with the system's interface language
  void LogBrandInfo() const;

  // The brand for the user's region and interface language (region "RU", locale "uk" and so on).
  static std::string AutodetectBrandName(const std::string& region, const std::string& locale);
  static std::string AutodetectBrandName();  // from the system's settings

  // |url| with brand, partner, uid (|user_id| without braces) and version appended as a query.
  std::string AddQueryParams(const std::string& url, const std::string& user_id) const;
  std::string GetVariationsUrl() const;  // with the user id of this machine
  std::string GetAbtUrl() const;

  // The registry values setup reads: "lang"; "brand", "BrandFile" and "PartnerFile".
  void StoreLanguage() const;
  void StoreBrandInfo() const;
  void RemoveBrandInfo() const;

  bool IsDefaultBrand() const { return brand_id_ == kDefaultBrandId; }

  const std::string& setup_url() const { return setup_url_; }
  const std::string& setup_url_version() const { return setup_url_version_; }
  const std::string& setup_url64() const { return setup_url64_; }
  const std::string& setup_url_version64() const { return setup_url_version64_; }
  const std::string& setup_url32() const { return setup_url32_; }
  const std::string& setup_url_win7() const { return setup_url_win7_; }
  const std::string& brand_id() const { return brand_id_; }
  const std::string& brand_name() const { return brand_name_; }
  const std::string& interface_language() const { return interface_language_; }
  void set_interface_language(std::string language) { interface_language_ = std::move(language); }
  uint16_t language_id() const { return language_id_; }
  const std::string& license_url() const { return license_url_; }
  const std::string& privacy_policy_url() const { return privacy_policy_url_; }
  const std::wstring& temp_dir() const { return temp_dir_; }
  const std::wstring& brand_package_path() const { return brand_package_path_; }
  const std::wstring& partner_package_path() const { return partner_package_path_; }
  const std::string& partner_id() const { return partner_id_; }
  const std::string& install_scenarios_url() const { return install_scenarios_url_; }
  const std::string& slide_url() const { return slide_url_; }
  const std::string& slide_url_if_tagged() const { return slide_url_if_tagged_; }
  const std::string& variations_url() const { return variations_url_; }
  const std::string& abt_url() const { return abt_url_; }
  const std::string& webntp_url() const { return webntp_url_; }
  const std::string& preloaded_wallpapers_url() const { return preloaded_wallpapers_url_; }
  const std::string& win7_browser_url() const { return win7_browser_url_; }
  bool pin_present() const { return pin_present_; }
  const std::string& kvpin_trial_state() const { return kvpin_trial_state_; }
  bool first_screen_off() const { return first_screen_off_; }
  bool dark_theme() const { return dark_theme_; }
  bool default_browser_ui_in_setup() const { return default_browser_ui_in_setup_; }
  bool alternate_installer_title() const { return alternate_installer_title_ == TriState::kTrue; }
  bool send_statistics() const { return send_statistics_ != TriState::kFalse; }
  bool make_browser_default() const { return make_browser_default_ != TriState::kFalse; }
  const std::vector<TestId>& test_ids() const { return test_ids_; }
  bool brand_package_extracted() const { return brand_package_extracted_; }
  bool partner_package_extracted() const { return partner_package_extracted_; }

 private:
  void ApplyStrings(const base::JsonValue& root);
  void ApplyFeatureOverrides(const base::JsonValue& root);
  void ApplyTestIds(const base::JsonValue& root);
  // Writes a package as stored in the resources to |path|; false (and no file) when that fails.
  bool WritePackageFile(const std::wstring& path, const std::string& bytes) const;

  std::string setup_url_;
  std::string setup_url_version_;
  std::string setup_url64_;
  std::string setup_url_version64_;
  std::string setup_url32_;
  std::string setup_url_win7_;
  std::string brand_id_;
  std::string brand_name_;
  std::string interface_language_;
  uint16_t language_id_ = 0;
  std::string license_url_;
  std::string privacy_policy_url_;
  std::wstring temp_dir_;
  std::wstring brand_package_path_;
  std::wstring partner_package_path_;
  std::string partner_id_;
  std::string install_scenarios_url_;
  std::string slide_url_;
  std::string slide_url_if_tagged_;
  std::string variations_url_;
  std::string abt_url_;
  std::string webntp_url_;
  std::string preloaded_wallpapers_url_;
  std::string win7_browser_url_;
  bool pin_present_ = false;
  std::string kvpin_trial_state_;
  bool first_screen_off_ = false;
  bool dark_theme_ = false;
  bool default_browser_ui_in_setup_ = false;
  bool program_files_installation_ = false;
  TriState alternate_installer_title_ = TriState::kUnset;
  TriState send_statistics_ = TriState::kUnset;
  TriState make_browser_default_ = TriState::kUnset;
  std::vector<TestId> test_ids_;
  bool brand_package_extracted_ = false;
  bool partner_package_extracted_ = false;
};

}  // namespace lite_installer

#endif  // LITE_INSTALLER_CONFIG_BRAND_PACKAGE_INFO_H_
