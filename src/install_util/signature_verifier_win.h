// Checks an RSA signature (PKCS #1 v1.5 with SHA-1) over a block of bytes with a public key,
// through CryptoAPI.
#ifndef INSTALL_UTIL_SIGNATURE_VERIFIER_WIN_H_
#define INSTALL_UTIL_SIGNATURE_VERIFIER_WIN_H_

#include <windows.h>

#include <wincrypt.h>

#include <cstddef>
#include <cstdint>

namespace install_util {

// Owns a verification-only provider context, a hash object and an imported key; Cleanup (and the
// destructor) release whatever is held. One thread uses an object; it can verify again after a
// verification, since Initialize starts afresh.
class SignatureVerifier {
 public:
  SignatureVerifier();
  ~SignatureVerifier();
  SignatureVerifier(const SignatureVerifier&) = delete;
  SignatureVerifier& operator=(const SignatureVerifier&) = delete;

  // True when |signature| (most significant byte first, as PKCS #1 stores it) is a valid signature
  // over |data| by the key in |public_key| (a DER SubjectPublicKeyInfo). Runs Initialize,
  // HashData, ImportPublicKey and VerifySignature, stopping at the first failure.
  bool VerifySignedData(const uint8_t* signature, size_t signature_size, const uint8_t* public_key,
                        size_t public_key_size, const uint8_t* data, size_t data_size);

  // Releases anything held and acquires a verification-only RSA context.
  bool Initialize();
  // Hashes |data| with SHA-1 into a new hash object.
  bool HashData(const uint8_t* data, size_t size);
  // Imports the DER SubjectPublicKeyInfo |der| into the context.
  bool ImportPublicKey(const uint8_t* der, size_t size);
  // Checks |signature| (most significant byte first) against the hash with the imported key. A
  // missing or empty signature fails without asking CryptoAPI.
  bool VerifySignature(const uint8_t* signature, size_t size);
  // Destroys the key, then the hash, then releases the context. Failures are logged and change
  // nothing else: every handle is forgotten.
  void Cleanup();

 private:
  HCRYPTPROV provider_ = 0;
  HCRYPTHASH hash_ = 0;
  HCRYPTKEY key_ = 0;
};

}  // namespace install_util

#endif  // INSTALL_UTIL_SIGNATURE_VERIFIER_WIN_H_
