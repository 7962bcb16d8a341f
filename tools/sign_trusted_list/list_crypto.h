// The OpenSSL side of the signing tool: reading certificates into trusted entries, signing the list
// with a list key and checking a signature with a key from the key table.
#ifndef TOOLS_SIGN_TRUSTED_LIST_LIST_CRYPTO_H_
#define TOOLS_SIGN_TRUSTED_LIST_LIST_CRYPTO_H_

#include <string>

#include "trusted_list.h"

namespace sign_trusted_list {

// |certificate| is a PEM or DER X.509 certificate. The serial is the content of its DER INTEGER
// (so a serial whose top bit is set keeps its leading zero byte, as Windows reports it); the digest
// is SHA-256 over the subjectPublicKey BIT STRING's contents.
bool EntryFromCertificate(const std::string& certificate, TrustedEntry* entry, std::string* error);

// RSASSA-PKCS1-v1_5 with SHA-1 over |data|, most significant byte first. |private_key_pem| must hold an
// unencrypted RSA private key.
bool SignList(const std::string& private_key_pem, const std::string& data, Bytes* signature, std::string* error);

// Checks |signature| over |data| with the DER SubjectPublicKeyInfo |public_key|. The error tells a key
// that does not decode apart from a signature that does not match.
bool VerifyList(const Bytes& public_key, const std::string& data, const Bytes& signature, std::string* error);

}  // namespace sign_trusted_list

#endif  // TOOLS_SIGN_TRUSTED_LIST_LIST_CRYPTO_H_
