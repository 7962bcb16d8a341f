// Where the setup archive comes from and how hard to try: the download addresses for the running
// system and brand, the age rule for the versioned setup address, and what to keep of a failed
// attempt. Nothing here touches the network or the disk.
#ifndef LITE_INSTALLER_INSTALL_DOWNLOAD_URLS_H_
#define LITE_INSTALLER_INSTALL_DOWNLOAD_URLS_H_

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/windows_version.h"

namespace lite_installer {

class BrandPackageInfo;

// Attempts on one address of a list that has several, and on the only address of a list.
inline constexpr int32_t kAttemptsPerDownloadUrl = 3;
inline constexpr int32_t kAttemptsForSingleDownloadUrl = 6;
// The versioned setup address serves only installers younger than this (30 days, in microseconds).
inline constexpr int64_t kVersionedSetupUrlMaxAgeUs = 2'592'000'000'000;
// Added to every time-left estimate the window shows: setup still has to run after the download.
inline constexpr int32_t kTimeLeftReserveSeconds = 240;

struct DownloadUrl {
  std::string url;
  int32_t attempts = 0;

  bool operator==(const DownloadUrl& other) const { return url == other.url && attempts == other.attempts; }
};
using DownloadUrlList = std::vector<DownloadUrl>;

// The brand's setup addresses; all empty without brand information.
struct BrandSetupUrls {
  std::string brand_id;
  std::string setup_url;
  std::string setup_url_version;
  std::string setup_url64;
  std::string setup_url_win7;
};
BrandSetupUrls BrandSetupUrlsOf(const BrandPackageInfo* brand_info);

// Systems before Windows 10 get one fixed address with six attempts: XP and Vista the XP build on
// the CDN, Windows 7 to 8.1 the brand's Windows 7 address or the CDN's Windows 7 build of the brand
// ("korvel" without a brand id). For every other system the brand configuration decides: nullopt.
// |cdn_base| is scheme and host without a trailing slash.
std::optional<DownloadUrlList> FixedDownloadUrls(base::WindowsVersion version, const BrandSetupUrls& brand,
                                                 std::string_view cdn_base);

// The brand configuration's list: the 64-bit address first (when |x64| and it is set), then the
// versioned address (when |versioned_url_allowed|), then the plain one; three attempts each, six for
// a list of one. Empty addresses are left out.
DownloadUrlList BrandConfigDownloadUrls(const BrandSetupUrls& brand, bool x64, bool versioned_url_allowed);

// The addresses to try, in order: FixedDownloadUrls for the older systems, else the brand
// configuration's list (warning when |x64| finds no 64-bit address; |versioned_url_allowed| is asked
// only then), each marked as requested by the installer.
DownloadUrlList SelectDownloadUrls(base::WindowsVersion version, const BrandSetupUrls& brand, bool x64,
                                   std::string_view cdn_base, const std::function<bool()>& versioned_url_allowed);

// Download addresses are ASCII: each byte becomes one character (no byte is lost or merged, whatever
// a brand configuration holds).
std::wstring WidenUrlBytes(const std::string& bytes);

// Marks every address as requested by the installer, whether or not it already has a query.
void AppendFromInstallerQuery(DownloadUrlList* urls);

enum class VersionedSetupUrlForm {
  kEmpty,
  kUnfilledPlaceholder,  // still holds a "{...}" template part
  kUsable,
};
VersionedSetupUrlForm ClassifyVersionedSetupUrl(std::string_view url);

// Whether an installer file made at |creation_us| is young enough at |now_us| for the versioned
// address. A creation time in the future counts as young.
bool IsYoungEnoughForVersionedUrl(int64_t now_us, int64_t creation_us);

// After a failed attempt the partial file is kept for resumption only when at least a tenth of the
// announced length arrived; with an unknown length (0) it is kept. Computed in 64 bits so that long
// archives do not wrap the threshold.
bool ShouldKeepPartialDownload(uint32_t received, uint32_t content_length);

}  // namespace lite_installer

#endif  // LITE_INSTALLER_INSTALL_DOWNLOAD_URLS_H_
