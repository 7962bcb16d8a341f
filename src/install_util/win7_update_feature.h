// The "win7update" feature: an extended check of Authenticode signatures for Windows 8.1 and older,
// whose trust provider may not know the hash algorithms of newer signatures. When a signature fails
// there for want of such an algorithm, it is checked once more on its image hash alone, and the
// file's embedded signer can be checked as well.
//
// The process holds one configuration. It starts with the defaults below (enabled, both versions
// empty, no signer check); start-up may replace it before the verification thread starts with
// SetWin7UpdateFeature. Nothing else reads or writes it.
#ifndef INSTALL_UTIL_WIN7_UPDATE_FEATURE_H_
#define INSTALL_UTIL_WIN7_UPDATE_FEATURE_H_

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "base/windows_version.h"

namespace install_util {

struct Win7UpdateFeature {
  bool enabled = true;
  // "win7-version": a dotted Windows version; the check stays off on this version and older.
  std::string win7_version;
  // "crypt-version": a dotted version of crypt32.dll; the check runs only with a newer crypt32.
  // Empty or not a version: no limit.
  std::string crypt_version;
  // "verify_signer": also check the file's embedded PKCS #7 signer.
  bool verify_signer = false;
};

// The process's configuration of the feature.
const Win7UpdateFeature& GetWin7UpdateFeature();
void SetWin7UpdateFeature(const Win7UpdateFeature& feature);

// A dotted version packed as in installer/util/dotted_version.h, or nothing when unknown.
using VersionSource = std::function<std::optional<uint64_t>()>;

// Whether the extended check applies on |windows| with |feature|. The versions are asked for only
// when the answer depends on them. An unknown Windows version never turns the check off; an
// unknown crypt32 version does when "crypt-version" sets a limit.
bool ExtendedCheckApplies(base::WindowsVersion windows, const Win7UpdateFeature& feature,
                          const VersionSource& windows_version, const VersionSource& crypt32_version);

// Whether a trust check that failed with |trust_result| may be repeated on the image hash alone:
// only for the failures a system without SHA-2 support gives for a SHA-2 signature, never for a
// revoked, expired or untrusted signer or a missing signature.
bool HashOnlyRecheckAllowed(int32_t trust_result);

}  // namespace install_util

#endif  // INSTALL_UTIL_WIN7_UPDATE_FEATURE_H_
