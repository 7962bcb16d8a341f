/*
 * Verifies an RSA signature over a byte block with CryptoAPI, using four steps on one object. The
 * steps acquire a verification-only context, hash the data with SHA-1, decode and import a DER
 * public key into that context, and check the byte-reversed signature against the hash with that
 * key. The context, hash and key handles are members shared by these steps, so each step relies on
 * the earlier ones having succeeded. VerifySignedData keeps that order by stopping at the first
 * failure. Cleanup releases the handles, and both Initialize and the destructor call it.
 */
#include "install_util/signature_verifier_win.h"

#include <algorithm>
#include <limits>
#include <vector>

#include "base/log_statement.h"

namespace install_util {

namespace {

// The decode call and the import call both get this encoding type, so they agree on how the DER
// bytes are read.
constexpr DWORD kEncoding = X509_ASN_ENCODING | PKCS_7_ASN_ENCODING;

// CryptoAPI takes 32-bit DWORD lengths, so larger sizes are refused before the cast can truncate
// them; where size_t is 32 bits wide this check always passes.
bool FitsDword(size_t size) { return size <= std::numeric_limits<DWORD>::max(); }

}  // namespace

SignatureVerifier::SignatureVerifier() = default;

SignatureVerifier::~SignatureVerifier() { Cleanup(); }

bool SignatureVerifier::VerifySignedData(const uint8_t* signature, size_t signature_size, const uint8_t* public_key,
                                         size_t public_key_size, const uint8_t* data, size_t data_size) {
  // Because && stops at the first false, a failed step leaves the later handles unset; whatever
  // was acquired stays held until Cleanup or the next Initialize.
  return Initialize() && HashData(data, data_size) && ImportPublicKey(public_key, public_key_size) &&
         VerifySignature(signature, signature_size);
}

bool SignatureVerifier::Initialize() {
  // Releasing first lets one object verify again without keeping the previous key, hash and
  // context.
  Cleanup();
  // CRYPT_VERIFYCONTEXT gives a context without a private-key container, and public-key
  // verification needs nothing more.
  if (!::CryptAcquireContextW(&provider_, nullptr, nullptr, PROV_RSA_FULL, CRYPT_VERIFYCONTEXT)) {
    // The error is read before logging, which could overwrite the thread's last error.
    const DWORD error = ::GetLastError();
    provider_ = 0;
    LOG(WARNING) << "Failed to initialize crypt context, error: " << error;
    return false;
  }
  return true;
}

bool SignatureVerifier::HashData(const uint8_t* data, size_t size) {
  // The previous hash is destroyed, so a repeated call starts from empty data instead of appending
  // to the old digest.
  if (hash_) {
    ::CryptDestroyHash(hash_);
    hash_ = 0;
  }
  // The hash is created in provider_, so Initialize must have succeeded before this call.
  if (!::CryptCreateHash(provider_, CALG_SHA1, 0, 0, &hash_)) {
    const DWORD error = ::GetLastError();
    hash_ = 0;
    LOG(WARNING) << "Failed to initialize hash object, error: " << error;
    return false;
  }
  // CryptHashData is never reached here, so a fixed error code is logged; the new, empty hash
  // object stays in hash_.
  if (!FitsDword(size)) {
    LOG(WARNING) << "Failed to hash data, error: " << static_cast<DWORD>(ERROR_INVALID_PARAMETER);
    return false;
  }
  if (!::CryptHashData(hash_, data, static_cast<DWORD>(size), 0)) {
    LOG(WARNING) << "Failed to hash data, error: " << ::GetLastError();
    return false;
  }
  return true;
}

bool SignatureVerifier::ImportPublicKey(const uint8_t* der, size_t size) {
  // The old key is destroyed first, so a failed import below leaves key_ at 0 rather than a stale
  // key.
  if (key_) {
    ::CryptDestroyKey(key_);
    key_ = 0;
  }
  CERT_PUBLIC_KEY_INFO* info = nullptr;
  DWORD info_size = 0;
  // CRYPT_DECODE_ALLOC_FLAG makes the decoder allocate info, which is released with LocalFree on
  // every path; the size test comes first, so the cast never truncates.
  if (!FitsDword(size) || !::CryptDecodeObjectEx(kEncoding, X509_PUBLIC_KEY_INFO, der, static_cast<DWORD>(size),
                                                 CRYPT_DECODE_ALLOC_FLAG, nullptr, &info, &info_size)) {
    // When the size test failed, the decoder never ran and GetLastError would be unrelated, so a
    // fixed code is used instead.
    const DWORD error = FitsDword(size) ? ::GetLastError() : static_cast<DWORD>(ERROR_INVALID_PARAMETER);
    if (info) ::LocalFree(info);
    LOG(WARNING) << "Failed to convert decode public key, error: " << error;
    return false;
  }
  const bool imported = ::CryptImportPublicKeyInfo(provider_, kEncoding, info, &key_);
  // The last error is captured before LocalFree, which may change it.
  const DWORD error = ::GetLastError();
  ::LocalFree(info);
  if (!imported) {
    key_ = 0;
    LOG(WARNING) << "Failed to import crypt key, error: " << error;
    return false;
  }
  return true;
}

bool SignatureVerifier::VerifySignature(const uint8_t* signature, size_t size) {
  // A null or empty signature fails before any copy is made.
  if (!signature || size == 0) return false;
  if (!FitsDword(size)) {
    LOG(WARNING) << "Failed to verify signature, error: " << static_cast<DWORD>(NTE_BAD_SIGNATURE);
    return false;
  }
  // PKCS #1 stores the signature most significant byte first; CryptoAPI reads it the other way.
  std::vector<BYTE> reversed(signature, signature + size);
  // For example, stored bytes 01 02 03 are passed to CryptoAPI as 03 02 01.
  std::reverse(reversed.begin(), reversed.end());
  // The check uses hash_ and key_ from the earlier steps, with no description string and no flags.
  if (!::CryptVerifySignatureW(hash_, reversed.data(), static_cast<DWORD>(reversed.size()), key_, nullptr, 0)) {
    LOG(WARNING) << "Failed to verify signature, error: " << ::GetLastError();
    return false;
  }
  return true;
}

void SignatureVerifier::Cleanup() {
  // The key and the hash both belong to the context, so they are destroyed before the context is
  // released.
  if (key_ && !::CryptDestroyKey(key_)) {
    LOG(WARNING) << "Failed to destroy crypt key, error: " << ::GetLastError();
  }
  key_ = 0;
  if (hash_ && !::CryptDestroyHash(hash_)) {
    LOG(WARNING) << "Failed to destroy, error: " << ::GetLastError();
  }
  hash_ = 0;
  if (provider_ && !::CryptReleaseContext(provider_, 0)) {
    LOG(WARNING) << "Failed to release crypt context, error: " << ::GetLastError();
  }
  provider_ = 0;
}

}  // namespace install_util
