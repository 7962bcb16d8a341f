// Percent-escaping for the statistics requests.
#ifndef INSTALLER_UTIL_URL_ESCAPE_H_
#define INSTALLER_UTIL_URL_ESCAPE_H_

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace installer {

// The output buffer the statistics requests give the system's segment escaping, terminator included.
inline constexpr size_t kUrlSegmentBufferLength = 2084;

// Escapes |text| as one URL segment, the way the system's UrlEscapeW does with
// URL_ESCAPE_SEGMENT_ONLY (measured under Wine 8): U+0001 to U+0020 (controls and the blank),
// U+007F to U+00FF, and the characters " # & / < > ? [ \ ] ^ ` { | } become "%" and two upper-case
// hex digits of the character's value. Everything else stays as it is: letters, digits,
// ! $ % ' ( ) * + , - . : ; = @ _ ~, and every character above U+00FF (surrogates included, since
// nothing is converted to UTF-8). "%" itself is not escaped. The text ends at its first NUL, as a
// C string would. The result must fit a buffer of |buffer_length| characters with its terminator;
// a longer one is a failure (nullopt), as the system reports E_POINTER.
std::optional<std::wstring> EscapeUrlSegment(std::wstring_view text, size_t buffer_length = kUrlSegmentBufferLength);

// Escapes the UTF-8 bytes of |text| for a query value: bytes 0 to 32, 127 and above, and
// " # $ % & * + , - / : ; < = > ? @ [ \ ] ^ ` { | } become "%" and two upper-case hex digits.
std::string EscapeQueryValue(std::string_view utf8);

}  // namespace installer

#endif  // INSTALLER_UTIL_URL_ESCAPE_H_
