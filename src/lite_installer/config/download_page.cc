/*
 * Builds the addresses the window opens: the download page from the brand's domain suffix plus a
 * filtered copy of the distribution parameters, the licence page, and the slide folder. The suffix
 * and the parameter filter are fixed tables searched linearly.
 */
#include "lite_installer/config/download_page.h"

#include "base/utf_string.h"
#include "lite_installer/config/brand_package_info.h"
#include "installer/util/endpoints.h"

namespace lite_installer {

namespace {

// Only these distribution parameters travel to the download page.
constexpr const char* kDownloadPageParams[] = {
    "banerid",    "beta",     "betacusto", "bgid",       "calypso", "custo",
    "expcalypso", "football", "lang",      "partner_id", "grida",   "kvpartner_id",
};

// Exact, case-sensitive comparison, so "Lang" is not copied.
bool IsDownloadPageParam(const std::string& key) {
  for (const char* name : kDownloadPageParams) {
    if (key == name) return true;
  }
  return false;
}

}  // namespace

std::string DownloadPageDomainSuffix(const std::string& brand_id) {
  struct Suffix {
    const char* brand_id;
    const char* suffix;
  };
  static constexpr Suffix kSuffixes[] = {
      {"by", "by"}, {"int", "com"}, {"tb", "com.tr"}, {"ua", "ua"}, {"ua-uk", "ua"}, {"ua-ru", "ua"}, {"korvel", "ru"},
  };
  for (const Suffix& entry : kSuffixes) {
    if (brand_id == entry.brand_id) return entry.suffix;
  }
  return "ru";
}

std::string GetDownloadPageUrl(const BrandPackageInfo& brand, const std::map<std::string, std::string>& params) {
  // Parameters are appended in map key order without any escaping, each followed by "&", which the
  // fixed tail closes. Trace: brand "tb" with {clid:"5", lang:"tr"} gives the site, "com.tr", the
  // page path, then "?lang=tr&full=1&code=lite_install_failed".
  std::string url = std::string(installer::endpoints::kBrowserSiteWithoutTld) + DownloadPageDomainSuffix(brand.brand_id()) +
                    installer::endpoints::kDownloadPagePath + "?";
  for (const auto& [key, value] : params) {
    if (IsDownloadPageParam(key)) url += key + "=" + value + "&";
  }
  return url + "full=1&code=lite_install_failed";
}

std::wstring GetLicenseUrlWithLanguage(const BrandPackageInfo& brand) {
  return base::Utf8ToWide(brand.license_url() + "?lang=" + brand.interface_language());
}

std::string GetSlideUrl(const BrandPackageInfo& brand, const std::string& sub_path) {
  // A brand slide URL is returned as it is, and |sub_path| is then ignored.
  if (!brand.slide_url().empty()) return brand.slide_url();
  return std::string(installer::endpoints::kDownloadCdn) + installer::endpoints::kSlidesPath + sub_path + brand.interface_language() + "/";
}

}  // namespace lite_installer
