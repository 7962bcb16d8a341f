/*
 * Looks up the signing key a signature resource names: the first two bytes give a little-endian
 * index into a table of Base64 keys, and the decoded entry is returned, or an empty string when
 * any step fails.
 */
#include "install_util/list_signing_keys.h"

#include <cstdint>

#include "base/base64.h"

namespace install_util {

const char* const kListSigningKeys[kListSigningKeyCount] = {
#include "install_util/list_signing_keys.inc"
};

std::string GetListSigningKey(std::string_view signature_resource) {
  return GetListSigningKey(signature_resource, kListSigningKeys, kListSigningKeyCount);
}

std::string GetListSigningKey(std::string_view signature_resource, const char* const* table, size_t table_size) {
  if (signature_resource.size() < kSignatureResourceHeaderSize) return std::string();
  // Bytes 0x03 then 0x01 give index 3 | (1 << 8) = 259.
  const size_t index = static_cast<uint8_t>(signature_resource[0]) |
                       (static_cast<size_t>(static_cast<uint8_t>(signature_resource[1])) << 8);
  if (index >= table_size || !table[index]) return std::string();
  std::string key;
  if (!base::Base64Decode(table[index], &key)) return std::string();
  return key;
}

}  // namespace install_util
