#ifndef BASE_SHA256_H_
#define BASE_SHA256_H_

#include <string>
#include <string_view>

namespace base {

inline constexpr size_t kSha256Size = 32;

// The 32-byte SHA-256 digest of |data| in |digest|; false (|digest| unchanged) if the digest
// library reports a failure.
bool Sha256(std::string_view data, std::string* digest);

}  // namespace base

#endif  // BASE_SHA256_H_
