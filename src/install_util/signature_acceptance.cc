/*
 * Checks a module's signatures through a trust provider and turns the checked certificates into a
 * verdict against the trusted list, which maps a serial number to an optional public-key digest.
 * CheckSignature yields one SignatureCheckResult per signature. SignatureAcceptance takes them in
 * order through Add, which reports early acceptance once a SHA-256 certificate matches, and Finish
 * gives the verdict. AcceptSignatures runs that walk over a prepared list and stops at the first
 * early acceptance.
 */
#include "install_util/signature_acceptance.h"

#include <utility>

#include "base/hex.h"
#include "base/log_statement.h"
#include "base/sha256.h"
#include "install_util/win7_update_feature.h"

namespace install_util {

std::string GetPublicKeySha256(std::string_view key_bits, uint32_t unused_bits) {
  if (unused_bits != 0) {
    LOG(WARNING) << "Unsupported case: cUnusedBit=" << unused_bits;
    return std::string();
  }
  std::string digest;
  // An empty digest matches no listed key: ListedWithItsKey and Matches both require the listed
  // key to equal it.
  if (key_bits.empty() || !base::Sha256(key_bits, &digest)) {
    LOG(WARNING) << "Failed to get public key sha256";
    return std::string();
  }
  return digest;
}

bool ListedWithItsKey(const TrustedFiles& trusted_files, const SignatureCheckResult& certificate) {
  const auto listed = trusted_files.find(certificate.serial);
  // A listed entry with no key fails here before the comparison, so an empty certificate digest
  // never equals an empty listed key.
  return listed != trusted_files.end() && !listed->second.empty() && listed->second == certificate.public_key_digest;
}

SignatureCheckResult CheckSignature(SignatureTrustProvider* provider, const TrustedFiles& trusted_files,
                                    const ExtendedCheck& extended, const std::wstring& path, const char* log_function) {
  // Every early return hands back this default result, whose checked_ok is false.
  const SignatureCheckResult failed;
  int32_t result = 0;
  if (!provider->Check(false, &result)) return failed;
  if (result != 0 && extended.applies()) {
    // The hash-only check skips what the signer's chain says, so it is kept for the failures of a
    // system without SHA-2 and for a signer the list names with its key.
    std::optional<SignatureCheckResult> signer;
    // Without that permission |signer| stays empty and the retry is refused below.
    if (HashOnlyRecheckAllowed(result)) signer = provider->NamedSigner();
    if (!signer || !ListedWithItsKey(trusted_files, *signer)) {
      base::LogStatement(base::LOG_WARNING, log_function, __LINE__)
          << "No additional sha256 verification. " << path << " Error code: " << result;
      return failed;
    }
    base::LogStatement(base::LOG_ERROR, log_function, __LINE__)
        << "Start additional sha256 verification. " << path << " Error code: " << result;
    // This overwrites |result|: the hash-only answer alone decides the check from here on.
    if (!provider->Check(true, &result)) return failed;
    base::LogStatement(base::LOG_INFO, log_function, __LINE__)
        << "Extended verification " << (result == 0 ? "success. " : "failed. ") << path << " Error code: " << result;
  }
  if (result != 0) return failed;
  // applies() is asked again here, not reused from above; the signer is verified only after a
  // check that succeeded.
  if (extended.verify_signer && extended.applies()) {
    base::LogStatement(base::LOG_INFO, log_function, __LINE__) << "Trying to verify the signer of file " << path;
    const int signer = provider->VerifyFileSigner();
    if (signer != 0) {
      base::LogStatement(base::LOG_WARNING, log_function, __LINE__) << "Failed to verify signer, error=" << signer;
      return failed;
    }
    base::LogStatement(base::LOG_INFO, log_function, __LINE__) << "Signer verified";
  }
  std::optional<SignatureCheckResult> certificate = provider->SigningCertificate();
  if (!certificate) return failed;
  // The only place checked_ok is set, so only a fully passed signature counts in
  // SignatureAcceptance.
  certificate->checked_ok = true;
  return *certificate;
}

SignatureAcceptance::SignatureAcceptance(const TrustedFiles* trusted_files, std::wstring path, const char* log_function)
    : trusted_files_(trusted_files), path_(std::move(path)), log_function_(log_function) {}

bool SignatureAcceptance::Matches(const SignatureCheckResult& result) {
  base::LogStatement(base::LOG_INFO, log_function_, __LINE__)
      << "Certificate's serial number: " << base::HexEncodeUpper(result.serial);
  base::LogStatement(base::LOG_INFO, log_function_, __LINE__)
      << "Certificate's public key: " << base::HexEncodeUpper(result.public_key_digest);
  const auto listed = trusted_files_->find(result.serial);
  if (listed == trusted_files_->end()) {
    base::LogStatement(base::LOG_WARNING, log_function_, __LINE__)
        << "Can not find sertificate in trusted list. " << path_;
    return false;
  }
  // An entry without a key matches on the serial. A listed key must be the certificate's, so a
  // certificate whose key could not be hashed does not match it.
  if (!listed->second.empty() && listed->second != result.public_key_digest) {
    base::LogStatement(base::LOG_WARNING, log_function_, __LINE__) << "Public key is not match. " << path_;
    return false;
  }
  return true;
}

bool SignatureAcceptance::Add(const SignatureCheckResult& result) {
  // After a SHA-256 match, every later result is accepted without being examined.
  if (accepted_with_sha256_) return true;
  if (!result.checked_ok) return false;
  // Once a SHA-256 certificate has failed, SHA-1 certificates no longer count.
  if (!result.sha256 && sha256_failed_) return false;
  const bool match = Matches(result);
  if (!result.sha256) {
    // Results [SHA-1 match, SHA-256 mismatch, SHA-1 match]: the first sets accepted_, the second
    // clears it and sets sha256_failed_, the third is rejected before Matches, and Finish returns
    // false.
    accepted_ = accepted_ || match;
    return false;
  }
  if (match) {
    base::LogStatement(base::LOG_INFO, log_function_, __LINE__) << "File successfully verified with sha256. " << path_;
    accepted_with_sha256_ = true;
    return true;
  }
  base::LogStatement(base::LOG_WARNING, log_function_, __LINE__) << "SHA256 verification failed. " << path_;
  sha256_failed_ = true;
  // A SHA-256 mismatch withdraws any earlier SHA-1 acceptance.
  accepted_ = false;
  return false;
}

bool SignatureAcceptance::Finish() {
  if (accepted_with_sha256_) return true;
  if (accepted_) {
    base::LogStatement(base::LOG_INFO, log_function_, __LINE__) << "File successfully verified. " << path_;
    return true;
  }
  base::LogStatement(base::LOG_WARNING, log_function_, __LINE__) << "KNOWN_ERROR_untrusted_certificate";
  base::LogStatement(base::LOG_WARNING, log_function_, __LINE__) << "Can not find any trusted certificates. " << path_;
  // Each trusted entry is logged, including any with an empty key.
  for (const auto& [serial, digest] : *trusted_files_) {
    base::LogStatement(base::LOG_WARNING, log_function_, __LINE__)
        << "Trusted JSON serial number: " << base::HexEncodeUpper(serial);
    base::LogStatement(base::LOG_WARNING, log_function_, __LINE__)
        << "Trusted JSON public key: " << base::HexEncodeUpper(digest);
  }
  return false;
}

bool AcceptSignatures(const TrustedFiles& trusted_files, const std::vector<SignatureCheckResult>& results,
                      const std::wstring& path, const char* log_function, size_t* examined) {
  SignatureAcceptance acceptance(&trusted_files, path, log_function);
  // The count includes the result that ended the walk: acceptance at the second of five gives 2,
  // and no acceptance gives the full size.
  size_t count = 0;
  for (const SignatureCheckResult& result : results) {
    ++count;
    if (acceptance.Add(result)) break;
  }
  if (examined) *examined = count;
  return acceptance.Finish();
}

}  // namespace install_util
