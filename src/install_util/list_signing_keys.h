// The public keys that may sign the trusted list a setup module carries, and how a signature
// resource names one of them.
#ifndef INSTALL_UTIL_LIST_SIGNING_KEYS_H_
#define INSTALL_UTIL_LIST_SIGNING_KEYS_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace install_util {

inline constexpr size_t kListSigningKeyCount = 10;

// By index: the DER SubjectPublicKeyInfo of an RSA 1024 key in standard Base64. The build chooses
// the table (the distributor's keys, or the test set for tests).
extern const char* const kListSigningKeys[kListSigningKeyCount];

// The signature resource starts with the key index, unsigned 16-bit little-endian; the signature
// itself follows.
inline constexpr size_t kSignatureResourceHeaderSize = 2;

// The DER key named by the first two bytes of |signature_resource|. Empty when the resource is
// shorter than two bytes, the index is above the table, or the entry does not decode.
std::string GetListSigningKey(std::string_view signature_resource);

// The same over any table of Base64 keys.
std::string GetListSigningKey(std::string_view signature_resource, const char* const* table, size_t table_size);

}  // namespace install_util

#endif  // INSTALL_UTIL_LIST_SIGNING_KEYS_H_
