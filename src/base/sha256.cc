#include "base/sha256.h"

// The low-level digest calls keep a static Windows executable small; OpenSSL 3 marks them deprecated.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/sha.h>

namespace base {

static_assert(kSha256Size == SHA256_DIGEST_LENGTH, "SHA-256 digests are 32 bytes");

bool Sha256(std::string_view data, std::string* digest) {
  unsigned char result[SHA256_DIGEST_LENGTH];
  SHA256_CTX context;
  if (!SHA256_Init(&context) || !SHA256_Update(&context, data.data(), data.size()) || !SHA256_Final(result, &context)) {
    return false;
  }
  digest->assign(reinterpret_cast<const char*>(result), sizeof(result));
  return true;
}

}  // namespace base
