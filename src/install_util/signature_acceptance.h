// The rules that turn the Authenticode signatures of a module into a verdict against its trusted
// list. The Windows trust provider checks each signature (CheckSignature says which checks it is
// asked for); these rules decide what the checked signing certificates mean.
//
// A signature whose certificate is itself signed with SHA-256 with RSA decides on its own: a match
// accepts the module at once, a mismatch vetoes every other match (before or after it). Signatures
// with any other certificate signature (counted as SHA-1) accept the module when one of them matches
// and no SHA-256 certificate has failed.
#ifndef INSTALL_UTIL_SIGNATURE_ACCEPTANCE_H_
#define INSTALL_UTIL_SIGNATURE_ACCEPTANCE_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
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

// Whether |certificate| is on the trusted list with the key the list names for it. An entry without
// a key does not count, nor a certificate whose key could not be hashed.
bool ListedWithItsKey(const TrustedFiles& trusted_files, const SignatureCheckResult& certificate);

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

// The trust provider's answers about one signature of a module.
class SignatureTrustProvider {
 public:
  virtual ~SignatureTrustProvider() = default;
  // Checks the signature, on its image hash alone when |hash_only|; each check starts afresh. False
  // when the provider raised an exception instead of answering.
  virtual bool Check(bool hash_only, int32_t* result) = 0;
  // The certificate the signature names as its signer, after a check whatever its result; nothing
  // when the signature cannot be read that far.
  virtual std::optional<SignatureCheckResult> NamedSigner() = 0;
  // The signing certificate of an accepted signature, from the chain the provider built; nothing
  // (with the error logged) when it cannot be taken.
  virtual std::optional<SignatureCheckResult> SigningCertificate() = 0;
  // VerifyFileSigner on the module: 0 when its embedded signer verifies.
  virtual int VerifyFileSigner() = 0;
};

// When the extended check for older systems applies (asked each time it matters), and whether it
// checks the embedded signer as well.
struct ExtendedCheck {
  std::function<bool()> applies;
  bool verify_signer = false;
};

// Checks one signature. A failed check is repeated on the image hash alone only where the extended
// check applies, the failure is one a system without SHA-2 gives, and the signer is on the trusted
// list with its key. |checked_ok| is false in the result when the signature does not count.
SignatureCheckResult CheckSignature(SignatureTrustProvider* provider, const TrustedFiles& trusted_files,
                                    const ExtendedCheck& extended, const std::wstring& path, const char* log_function);

// The whole walk over |results|; |examined| (may be null) receives how many were looked at.
bool AcceptSignatures(const TrustedFiles& trusted_files, const std::vector<SignatureCheckResult>& results,
                      const std::wstring& path, const char* log_function, size_t* examined);

}  // namespace install_util

#endif  // INSTALL_UTIL_SIGNATURE_ACCEPTANCE_H_
