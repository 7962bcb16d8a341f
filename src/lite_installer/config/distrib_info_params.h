// The distribution parameters: a short "key=value&key=value" string that a distributor stamps into
// each copy of the installer file (or passes with a switch). Read once at start-up, handed to the
// browser's setup as a registry value and a JSON file, and asked small questions afterwards.
#ifndef LITE_INSTALLER_CONFIG_DISTRIB_INFO_PARAMS_H_
#define LITE_INSTALLER_CONFIG_DISTRIB_INFO_PARAMS_H_

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lite_installer/config/test_id.h"

namespace lite_installer {

// The parameter that replaces the interface language of the brand configuration.
inline constexpr char kLanguageParam[] = "lang";

class BrandPackageInfo;
class CommandLine;

using DistribParamMap = std::map<std::string, std::string>;

// Pairs separated by "&"; the first "=" of a pair ends its key and any later "=" belongs to the
// value; a pair without "=" has an empty value. Nothing is decoded or trimmed, and a later pair
// replaces an earlier one with the same key.
DistribParamMap ParseDistribInfoParams(std::string_view text);

// The "distrib_info" file's content: one string member per pair, in key order.
std::string DistribInfoParamsToJson(const DistribParamMap& params);

class DistribInfoParams {
 public:
  DistribInfoParams();
  virtual ~DistribInfoParams();
  DistribInfoParams(const DistribInfoParams&) = delete;
  DistribInfoParams& operator=(const DistribInfoParams&) = delete;

  // Copies the value to |value| when |key| exists; leaves |value| alone otherwise.
  virtual bool GetParam(const std::string& key, std::string* value) const;
  // Only the full installer restores its parameters from an earlier run.
  virtual bool IsFullInstaller() const { return false; }
  // Writes the raw text as the browser key's value "DistribInfoParams".
  virtual bool StoreToRegistry() const;
  // The installer's own file, whose tag carries the parameters.
  virtual std::wstring GetInstallerFilePath() const;

  // Takes the text of the switch `distr-info-params`, or else the tag of the installer's file;
  // stores a non-empty text in the registry and, when it holds pairs, writes |temp_dir| +
  // "distrib_info" for setup. True when that file's path is set, that is when there are pairs.
  // |temp_dir| ends with a separator. Windows only.
  bool Init(const CommandLine& command_line, const std::wstring& temp_dir);

  // Replaces the raw text and the pairs parsed from it.
  void SetRawText(std::string raw_text);

  // "1" sets |flag| true and "2" sets it false, and both give true; anything else, or no such key,
  // gives false with |flag| false.
  bool GetBoolParam(const std::string& key, bool* flag) const;

  const std::string& raw_text() const { return raw_text_; }
  const DistribParamMap& params() const { return params_; }
  const std::wstring& info_file_path() const { return info_file_path_; }

 private:
  std::string raw_text_;
  DistribParamMap params_;
  std::wstring info_file_path_;
};

// The questions the rest of the installer asks. |params| may be null: every answer is then the
// brand's own, or "not set".

// The brand's test ids with those of "testids" merged in: a known id takes the new value (and is
// logged as a duplicate), a new one is appended. Either argument may be null.
std::vector<TestId> CombineBrandAndDistribTestIds(const BrandPackageInfo* brand_info, const DistribInfoParams* params);

// 0 to 3. A brand without `install.pin` always gives 1. Otherwise the first non-empty of the brand's
// state, the switch `kvpin-state` and the parameter "kvpin"; a state that is not a whole decimal
// number from 0 to 3 gives 0.
int GetKvpinTrialState(const DistribInfoParams* params, const BrandPackageInfo& brand_info,
                       const CommandLine& command_line);

// Presets that replace the window's check boxes; nullopt when the distribution sets none.
std::optional<bool> GetMakeDefaultPreset(const DistribInfoParams* params);
std::optional<bool> GetSendStatisticsPreset(const DistribInfoParams* params);

// Whether the first screen can be skipped: the brand turns it off or "first" is "1", and both presets
// are set.
bool HasPresetChoices(const BrandPackageInfo& brand_info, const DistribInfoParams* params);
bool IsDefaultBrowserUiInSetup(const BrandPackageInfo& brand_info, const DistribInfoParams* params);
bool IsProgramFilesInstallation(const BrandPackageInfo& brand_info);
bool UseTaskScheduler2(const DistribInfoParams* params);

// The elevation mode 0, 1 or 2. 0 with the switch `system-level` or `program-files-installation`.
// Otherwise "uac" read like strtol (leading blanks and a sign allowed, trailing text ignored): 1 and
// 2 as they are, 0 becomes 1 when HasPresetChoices holds; any other number, a value without a
// leading number, one outside the 32-bit signed range, or no "uac" at all gives 0.
int GetUacMode(const BrandPackageInfo& brand_info, const DistribInfoParams* params, const CommandLine& command_line);

}  // namespace lite_installer

#endif  // LITE_INSTALLER_CONFIG_DISTRIB_INFO_PARAMS_H_
