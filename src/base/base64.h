// Standard Base64 (RFC 4648 alphabet with "+" and "/", "=" padding).
#ifndef BASE_BASE64_H_
#define BASE_BASE64_H_

#include <string>
#include <string_view>

namespace base {

// Padded Base64 of |bytes|.
std::string Base64Encode(std::string_view bytes);

// Decodes padded Base64 into |bytes|. Only the canonical form is accepted: the length is a multiple
// of four, "=" appears only as the last one or two characters, the bits the padding leaves over
// are zero, and nothing else (no white space, no URL-safe letters) appears. On failure returns false
// and leaves |bytes| unchanged. The empty text decodes to no bytes.
bool Base64Decode(std::string_view text, std::string* bytes);

}  // namespace base

#endif  // BASE_BASE64_H_
