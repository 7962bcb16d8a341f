#include "lite_installer/install/download_urls.h"

#include <limits>

#include "lite_installer/config/brand_package_info.h"
#include "installer/util/endpoints.h"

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

std::optional<DownloadUrlList> FixedDownloadUrls(base::WindowsVersion version, const BrandSetupUrls& brand,
                                                 std::string_view cdn_base) {
  if (version == base::VERSION_XP || version == base::VERSION_VISTA) {
    return DownloadUrlList{{std::string(cdn_base) + installer::endpoints::kXpSetupArchivePath, kAttemptsForSingleDownloadUrl}};
  }
  if (version >= base::VERSION_WIN7 && version <= base::VERSION_WIN8_1) {
    if (!brand.setup_url_win7.empty()) return DownloadUrlList{{brand.setup_url_win7, kAttemptsForSingleDownloadUrl}};
    const std::string& brand_id = brand.brand_id.empty() ? std::string(kDefaultBrandId) : brand.brand_id;
    return DownloadUrlList{
        {std::string(cdn_base) + installer::endpoints::kWin7SetupArchivePathPrefix + brand_id + installer::endpoints::kSetupArchiveName,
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
  if (urls.size() == 1) urls.front().attempts = kAttemptsForSingleDownloadUrl;
  return urls;
}

void AppendFromInstallerQuery(DownloadUrlList* urls) {
  for (DownloadUrl& entry : *urls) entry.url += installer::endpoints::kFromInstallerQuery;
}

VersionedSetupUrlForm ClassifyVersionedSetupUrl(std::string_view url) {
  if (url.empty()) return VersionedSetupUrlForm::kEmpty;
  if (url.find('{') != std::string_view::npos) return VersionedSetupUrlForm::kUnfilledPlaceholder;
  return VersionedSetupUrlForm::kUsable;
}

int64_t SaturatingSubtract(int64_t a, int64_t b) {
  int64_t difference = 0;
  if (!__builtin_sub_overflow(a, b, &difference)) return difference;
  return b < 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
}

bool IsYoungEnoughForVersionedUrl(int64_t now_us, int64_t creation_us) {
  return SaturatingSubtract(now_us, creation_us) < kVersionedSetupUrlMaxAgeUs;
}

int64_t FileTimeUnitsToMicros(uint64_t units) {
  if (units == std::numeric_limits<uint64_t>::max()) return std::numeric_limits<int64_t>::max();
  return static_cast<int64_t>(units / 10);
}

int64_t VersionDateToMicros(uint64_t date) {
  constexpr uint64_t kLargest = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
  return static_cast<int64_t>(date > kLargest ? kLargest : date);
}

bool ShouldKeepPartialDownload(uint32_t received, uint32_t content_length) {
  return uint64_t{received} >= uint64_t{content_length} * 10 / 100;
}

}  // namespace lite_installer
