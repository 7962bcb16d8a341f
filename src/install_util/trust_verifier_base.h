// The trusted list a setup module carries, and the portable checks of its resources.
#ifndef INSTALL_UTIL_TRUST_VERIFIER_BASE_H_
#define INSTALL_UTIL_TRUST_VERIFIER_BASE_H_

#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace install_util {

// Certificate serial number (bytes, most significant first) -> SHA-256 of the certificate's public
// key bits (32 bytes), or empty when the list names no key. Serials compare bytewise.
using TrustedFiles = std::map<std::string, std::string>;

// Holds the trusted list of one module. KorvelTrustVerifier adds the operations that need Windows.
class KorvelTrustVerifierBase {
 public:
  // Empties |trusted_files| and fills it from the trusted-list JSON |json|:
  //   {"trusted_info": {"certificates": [{"id": "<Base64 serial>", "pub_key": "<64 hex digits>"}, ...]}}
  // Elements that are not objects, or whose "id" is not a Base64 string, are skipped; a "pub_key"
  // that is missing or not 32 bytes of hex leaves the entry's digest empty; the first entry for a
  // serial wins. False, with a warning, when the text is not JSON or lacks that shape.
  static bool GetTrustedFiles(std::string_view json, TrustedFiles* trusted_files);

  const TrustedFiles& trusted_files() const { return trusted_files_; }

 protected:
  TrustedFiles trusted_files_;
};

// The resources that carry the trusted list: "SIGNATURE.DAT" (key index, unsigned 16-bit
// little-endian, then the signature) and "TRUSTED.JSON" (exactly the signed bytes).
inline constexpr wchar_t kSignatureResourceName[] = L"SIGNATURE.DAT";
inline constexpr wchar_t kSignatureResourceType[] = L"SIGNATURE_DAT";
inline constexpr wchar_t kTrustedListResourceName[] = L"TRUSTED.JSON";
inline constexpr wchar_t kTrustedListResourceType[] = L"TRUSTED_JSON";

enum class TrustedListStatus {
  kValid,
  kMissingSignature,    // the signature resource is missing or holds no more than the key index
  kMissingTrustedList,  // the trusted list is missing or empty
  kMissingKey,          // the key index names no usable key
  kBadSignature,        // the signature does not verify
};

// Checks a signature over |data| with the DER SubjectPublicKeyInfo |public_key|.
using SignedDataVerifier =
    std::function<bool(std::string_view signature, std::string_view public_key, std::string_view data)>;

// Decides whether the two resources (empty when missing) hold a trusted list signed with one of
// the list-signing keys. |verify| runs only when everything else is in order.
TrustedListStatus CheckTrustedListResources(std::string_view signature_resource, std::string_view trusted_list,
                                            const SignedDataVerifier& verify);

}  // namespace install_util

#endif  // INSTALL_UTIL_TRUST_VERIFIER_BASE_H_
