// Addresses the window offers the user: the browser's download page (when the lite installation
// fails), the licence with the interface language, and the folder of the background slides.
#ifndef LITE_INSTALLER_CONFIG_DOWNLOAD_PAGE_H_
#define LITE_INSTALLER_CONFIG_DOWNLOAD_PAGE_H_

#include <map>
#include <string>

namespace lite_installer {

class BrandPackageInfo;

// The download page on the browser site of the brand's country, with the distribution parameters
// that campaigns track copied into the query.
std::string GetDownloadPageUrl(const BrandPackageInfo& brand, const std::map<std::string, std::string>& params);

// The top-level domain of the browser site for a brand id ("tb" -> "com.tr"; unknown ids -> "ru").
std::string DownloadPageDomainSuffix(const std::string& brand_id);

// The licence URL with "?lang=" and the interface language appended as they are.
std::wstring GetLicenseUrlWithLanguage(const BrandPackageInfo& brand);

// The brand's slide URL, or the CDN's slide folder |sub_path| for the interface language.
std::string GetSlideUrl(const BrandPackageInfo& brand, const std::string& sub_path);

}  // namespace lite_installer

#endif  // LITE_INSTALLER_CONFIG_DOWNLOAD_PAGE_H_
