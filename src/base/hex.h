// Hexadecimal text of byte strings.
#ifndef BASE_HEX_H_
#define BASE_HEX_H_

#include <string>
#include <string_view>

namespace base {

// Two upper-case hexadecimal digits per byte, most significant nibble first: "\x0a\xff" -> "0AFF".
std::string HexEncodeUpper(std::string_view bytes);

// Decodes an even number of hexadecimal digits (either case) into |bytes|. Anything else, including
// an odd count, blanks and signs, returns false and leaves |bytes| unchanged.
bool HexDecode(std::string_view text, std::string* bytes);

}  // namespace base

#endif  // BASE_HEX_H_
