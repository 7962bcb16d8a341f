// Verification of a downloaded setup module: its trusted list (two resources: the list and a
// signature over it by one of the list-signing keys) and its Authenticode signatures, whose signing
// certificates must be on that list.
#ifndef INSTALL_UTIL_TRUST_VERIFIER_WIN_H_
#define INSTALL_UTIL_TRUST_VERIFIER_WIN_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "install_util/trust_verifier_base.h"

namespace install_util {

class KorvelTrustVerifier : public KorvelTrustVerifierBase {
 public:
  // Fills the trusted list from the trusted-list JSON; text that is not a trusted list leaves it
  // empty, and an empty list trusts nothing.
  explicit KorvelTrustVerifier(std::string_view trusted_json);

  // The "TRUSTED.JSON" resource of the module at |module_path|, unchanged, when its "SIGNATURE.DAT"
  // resource holds a valid signature over it; empty (with a warning) otherwise.
  static std::string GetTrustJsonFromModule(const std::wstring& module_path);

  // True when an Authenticode signature of the module is trusted by the system and made with a
  // certificate on the trusted list. |is_prevents_net_usage| keeps the revocation checks off the
  // network.
  bool VerifyModule(const std::wstring& module_path, bool is_prevents_net_usage) const;

 private:
  bool VerifyModuleImpl(const std::wstring& module_path, bool is_prevents_net_usage) const;
};

// Checks the signer of the PKCS #7 signature embedded in the file: 0 verified, 1 the file does not
// exist, 2 its first byte cannot be read, 3 no readable embedded signature, 4 the signer does not
// verify.
int VerifyFileSigner(const std::wstring& path);

// The running Windows as a dotted version (major.minor.build.revision, packed as in
// installer/util/dotted_version.h); nothing, with a warning, when it does not form one.
std::optional<uint64_t> GetWindowsVersion();
// The version of the system's crypt32.dll from its version resource; nothing, with a warning, when
// it cannot be read.
std::optional<uint64_t> GetCrypt32DllVersion();

}  // namespace install_util

#endif  // INSTALL_UTIL_TRUST_VERIFIER_WIN_H_
