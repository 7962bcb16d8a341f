/*
 * Chooses the setup archive's download addresses and retry counts, and decides whether a failed
 * attempt's partial file is kept. SelectDownloadUrls first tries FixedDownloadUrls, which covers
 * the older systems. Only when that returns nothing does it build the brand configuration's list
 * from BrandSetupUrlsOf's copy of the brand fields. The remaining helpers are pure checks on
 * strings, times and byte counts.
 */
#include "lite_installer/install/download_urls.h"

#include <utility>

#include "base/log_statement.h"
#include "installer/util/endpoints.h"
#include "lite_installer/config/brand_package_info.h"
#include "lite_installer/install/time_units.h"

namespace lite_installer {

BrandSetupUrls BrandSetupUrlsOf(const BrandPackageInfo* brand_info) {
  BrandSetupUrls urls;
  if (!brand_info) return urls;
  urls.brand_id = brand_info->brand_id();
  urls.setup_url = brand_info->setup_url();
  urls.setup_url_version = brand_info->setup_url_version();
  urls.setup_url64 = brand_info->setup_url64();
  urls.setup_url_win7 = brand_info->setup_url_win7();
  return urls;
}

// A result of nullopt, rather than an empty list, tells the caller to fall back to the brand
// configuration.
std::optional<DownloadUrlList> FixedDownloadUrls(base::WindowsVersion version, const BrandSetupUrls& brand,
                                                 std::string_view cdn_base) {
  if (version == base::VERSION_XP || version == base::VERSION_VISTA) {
    return DownloadUrlList{
        {std::string(cdn_base) + installer::endpoints::kXpSetupArchivePath, kAttemptsForSingleDownloadUrl}};
  }
  // This range relies on the enum's order, so every version between Windows 7 and 8.1 gets this
  // branch.
  if (version >= base::VERSION_WIN7 && version <= base::VERSION_WIN8_1) {
    if (!brand.setup_url_win7.empty()) return DownloadUrlList{{brand.setup_url_win7, kAttemptsForSingleDownloadUrl}};
    const std::string& brand_id = brand.brand_id.empty() ? std::string(kDefaultBrandId) : brand.brand_id;
    return DownloadUrlList{{std::string(cdn_base) + installer::endpoints::kWin7SetupArchivePathPrefix + brand_id +
                                installer::endpoints::kSetupArchiveName,
                            kAttemptsForSingleDownloadUrl}};
  }
  return std::nullopt;
}

DownloadUrlList BrandConfigDownloadUrls(const BrandSetupUrls& brand, bool x64, bool versioned_url_allowed) {
  DownloadUrlList urls;
  if (x64 && !brand.setup_url64.empty()) urls.push_back({brand.setup_url64, kAttemptsPerDownloadUrl});
  if (versioned_url_allowed && !brand.setup_url_version.empty()) {
    urls.push_back({brand.setup_url_version, kAttemptsPerDownloadUrl});
  }
  if (!brand.setup_url.empty()) urls.push_back({brand.setup_url, kAttemptsPerDownloadUrl});
  // Only a lone address gets the larger count. A 64-bit address plus the plain one gives two
  // entries with three attempts each; the plain one alone gives one entry with six. With every
  // address empty, the list is empty.
  if (urls.size() == 1) urls.front().attempts = kAttemptsForSingleDownloadUrl;
  return urls;
}

DownloadUrlList SelectDownloadUrls(base::WindowsVersion version, const BrandSetupUrls& brand, bool x64,
                                   std::string_view cdn_base, const std::function<bool()>& versioned_url_allowed) {
  // Because a fixed list was found, versioned_url_allowed is never called on the older systems.
  std::optional<DownloadUrlList> urls = FixedDownloadUrls(version, brand, cdn_base);
  if (!urls) {
    if (x64 && brand.setup_url64.empty()) LOG(WARNING) << "Setup url x64 empty!";
    urls = BrandConfigDownloadUrls(brand, x64, versioned_url_allowed());
  }
  AppendFromInstallerQuery(&*urls);
  return std::move(*urls);
}

std::wstring WidenUrlBytes(const std::string& bytes) {
  std::wstring wide;
  wide.reserve(bytes.size());
  // The byte goes through unsigned char first. Otherwise 0xE9 would sign-extend to 0xFFE9 instead
  // of becoming U+00E9.
  for (char c : bytes) wide.push_back(static_cast<wchar_t>(static_cast<unsigned char>(c)));
  return wide;
}

void AppendFromInstallerQuery(DownloadUrlList* urls) {
  for (DownloadUrl& entry : *urls) entry.url += installer::endpoints::kFromInstallerQuery;
}

VersionedSetupUrlForm ClassifyVersionedSetupUrl(std::string_view url) {
  if (url.empty()) return VersionedSetupUrlForm::kEmpty;
  // A '{' anywhere counts as an unfilled template, even without a closing brace.
  if (url.find('{') != std::string_view::npos) return VersionedSetupUrlForm::kUnfilledPlaceholder;
  return VersionedSetupUrlForm::kUsable;
}

bool IsYoungEnoughForVersionedUrl(int64_t now_us, int64_t creation_us) {
  return SaturatingSubtract(now_us, creation_us) < kVersionedSetupUrlMaxAgeUs;
}

bool ShouldKeepPartialDownload(uint32_t received, uint32_t content_length) {
  // With a length of 15, the threshold is 150/100 = 1 byte, because of integer division. With
  // 5,000,000 it is 500,000. With 0 it is 0, so any count passes.
  return uint64_t{received} >= uint64_t{content_length} * 10 / 100;
}

}  // namespace lite_installer
