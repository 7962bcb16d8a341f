#include "install_util/win7_update_feature.h"

#include "base/utf_string.h"
#include "installer/util/dotted_version.h"

namespace install_util {

namespace {

Win7UpdateFeature& ProcessFeature() {
  static Win7UpdateFeature feature;
  return feature;
}

}  // namespace

const Win7UpdateFeature& GetWin7UpdateFeature() { return ProcessFeature(); }

void SetWin7UpdateFeature(const Win7UpdateFeature& feature) { ProcessFeature() = feature; }

bool ExtendedCheckApplies(base::WindowsVersion windows, const Win7UpdateFeature& feature,
                          const VersionSource& windows_version, const VersionSource& crypt32_version) {
  if (windows >= base::VERSION_WIN10 || !feature.enabled) return false;
  uint64_t last_excluded = 0;
  if (installer::ParseDottedVersion(base::Utf8ToWide(feature.win7_version), &last_excluded)) {
    const std::optional<uint64_t> running = windows_version();
    if (running && last_excluded >= *running) return false;
  }
  uint64_t crypt_limit = 0;
  if (!installer::ParseDottedVersion(base::Utf8ToWide(feature.crypt_version), &crypt_limit)) return true;
  const std::optional<uint64_t> crypt32 = crypt32_version();
  return crypt32 && *crypt32 > crypt_limit;
}

}  // namespace install_util
