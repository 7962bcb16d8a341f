// Hexadecimal text of byte strings and numbers.
#ifndef BASE_HEX_H_
#define BASE_HEX_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace base {

// Two upper-case hexadecimal digits per byte, most significant nibble first: "\x0a\xff" -> "0AFF".
std::string HexEncodeUpper(std::string_view bytes);

// Decodes an even number of hexadecimal digits (either case) into |bytes|. Anything else, including
// an odd count, blanks and signs, returns false and leaves |bytes| unchanged.
bool HexDecode(std::string_view text, std::string* bytes);

// |value| in hexadecimal digits without a prefix, zero-filled to at least |min_digits|: what printf's
// "%0<min_digits>llX" (upper) and "%0<min_digits>llx" (lower) write. 0x2efd, 8 -> "00002EFD".
std::string HexNumberUpper(uint64_t value, size_t min_digits = 1);
std::string HexNumberLower(uint64_t value, size_t min_digits = 1);

}  // namespace base

#endif  // BASE_HEX_H_
