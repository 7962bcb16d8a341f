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

bool HashOnlyRecheckAllowed(int32_t trust_result) {
  // A trust provider that does not know SHA-2 cannot name the algorithm of the image digest or of
  // the message (NTE_BAD_ALGID, CRYPT_E_UNKNOWN_ALGO), cannot check a certificate signed with it
  // (TRUST_E_CERT_SIGNATURE), or takes the digest it cannot compute for a wrong one
  // (TRUST_E_BAD_DIGEST). A check on the hash alone still compares the image hash, so a changed
  // file fails it again. Every other failure says something about the signer that the hash-only
  // check would no longer look at: revocation, expiry, an untrusted root, a broken chain, an
  // unknown revocation status, or no signature at all.
  switch (static_cast<uint32_t>(trust_result)) {
    case 0x80090008u:  // NTE_BAD_ALGID
    case 0x8009200Eu:  // CRYPT_E_UNKNOWN_ALGO
    case 0x80096004u:  // TRUST_E_CERT_SIGNATURE
    case 0x80096010u:  // TRUST_E_BAD_DIGEST
      return true;
    default:
      return false;
  }
}

}  // namespace install_util
