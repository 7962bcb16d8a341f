// The rules that turn the Authenticode signatures of a module into a verdict against its trusted
// list. The Windows trust provider checks each signature; these rules decide what the checked
// signing certificates mean.
//
// A signature whose certificate is itself signed with SHA-256 with RSA decides on its own: a match
// accepts the module at once, a mismatch vetoes every other match (before or after it). Signatures
// with any other certificate signature (counted as SHA-1) accept the module when one of them matches
// and no SHA-256 certificate has failed.
#ifndef INSTALL_UTIL_SIGNATURE_ACCEPTANCE_H_
#define INSTALL_UTIL_SIGNATURE_ACCEPTANCE_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "install_util/trust_verifier_base.h"

namespace install_util {

// The signature algorithm of a certificate signed with SHA-256 with RSA.
inline constexpr char kSha256RsaSignatureOid[] = "1.2.840.113549.1.1.11";

// What the check of one signature found.
struct SignatureCheckResult {
  // The trust provider accepted the signature and its signing certificate could be read. Nothing
  // below counts otherwise.
  bool checked_ok = false;
  // The certificate's signature algorithm is kSha256RsaSignatureOid.
  bool sha256 = false;
  std::string serial;             // most significant byte first
  std::string public_key_digest;  // SHA-256 of the public key bits; empty when it could not be taken
};

// The SHA-256 of a certificate's public key bits. Empty, with a warning, for a key whose last byte
// has unused bits, for a key without bytes, and when hashing fails.
std::string GetPublicKeySha256(std::string_view key_bits, uint32_t unused_bits);

// Applies the rules to the signatures of one module, in the order the provider numbers them.
class SignatureAcceptance {
 public:
  // |log_function| (a string with static storage) names the function the log lines belong to;
  // |path| names the module in them.
  SignatureAcceptance(const TrustedFiles* trusted_files, std::wstring path, const char* log_function);
  SignatureAcceptance(const SignatureAcceptance&) = delete;
  SignatureAcceptance& operator=(const SignatureAcceptance&) = delete;

  // Takes the next signature. True when the module is accepted and later signatures need not be
  // looked at.
  bool Add(const SignatureCheckResult& result);
  // The verdict once no signature is left; an untrusted module gets the listing of the trusted list.
  bool Finish();

 private:
  bool Matches(const SignatureCheckResult& result);

  const TrustedFiles* trusted_files_;
  const std::wstring path_;
  const char* log_function_;
  bool accepted_ = false;  // by a certificate signed with SHA-1
  bool sha256_failed_ = false;
  bool accepted_with_sha256_ = false;
};

// The whole walk over |results|; |examined| (may be null) receives how many were looked at.
bool AcceptSignatures(const TrustedFiles& trusted_files, const std::vector<SignatureCheckResult>& results,
                      const std::wstring& path, const char* log_function, size_t* examined);

}  // namespace install_util

#endif  // INSTALL_UTIL_SIGNATURE_ACCEPTANCE_H_
