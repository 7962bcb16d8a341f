// The parameter string comes from the installer file's tag or a switch, both in a distributor's
// hands. Parsing arbitrary bytes must not fault; the pairs never hold a separator where the format
// cannot carry one; writing every pair back as key=value joined by "&" and parsing that again gives
// the same pairs (this holds for empty keys and values too, since "=" always ends a key); and the
// queries stay within their ranges.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "lite_installer/command_line.h"
#include "lite_installer/config/brand_package_info.h"
#include "lite_installer/config/distrib_info_params.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const lite_installer::DistribParamMap params = lite_installer::ParseDistribInfoParams(text);

  std::string rendered;
  for (const auto& [key, value] : params) {
    if (key.find_first_of("&=") != std::string::npos || value.find('&') != std::string::npos) std::abort();
    if (text.find(key) == std::string_view::npos || text.find(value) == std::string_view::npos) std::abort();
    if (!rendered.empty()) rendered += '&';
    rendered += key + "=" + value;
  }
  if (lite_installer::ParseDistribInfoParams(rendered) != params) std::abort();

  lite_installer::DistribInfoParams distrib;
  distrib.SetRawText(std::string(text));
  if (distrib.params() != params) std::abort();
  static const lite_installer::BrandPackageInfo* const brand = new lite_installer::BrandPackageInfo(L"");
  static const lite_installer::CommandLine* const command_line = new lite_installer::CommandLine();
  const int uac_mode = lite_installer::GetUacMode(*brand, &distrib, *command_line);
  if (uac_mode < 0 || uac_mode > 2) std::abort();
  const int kvpin_state = lite_installer::GetKvpinTrialState(&distrib, *brand, *command_line);
  if (kvpin_state != 1) std::abort();  // the brand has no install.pin
  lite_installer::CombineBrandAndDistribTestIds(brand, &distrib);
  return 0;
}
