/*
 * Percent-escapes text for request URLs: a wide URL segment by the system's segment rules, and a
 * UTF-8 query value byte by byte.
 */
#include "installer/util/url_escape.h"

#include <cstring>

namespace installer {

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

bool SegmentNeedsEscape(wchar_t c) {
  if (c <= 0x20) return true;
  if (c >= 0x7F && c <= 0xFF) return true;
  // The c < 0x80 test keeps a character above U+00FF, such as U+0123, from being narrowed to a
  // byte like '#' and matched in the table.
  return c < 0x80 && std::strchr("\"#&/<>?[\\]^`{|}", static_cast<char>(c)) != nullptr;
}

bool QueryByteNeedsEscape(unsigned char c) {
  if (c <= 0x20 || c >= 0x7F) return true;
  return std::strchr("\"#$%&*+,-/:;<=>?@[\\]^`{|}", c) != nullptr;
}

}  // namespace

std::optional<std::wstring> EscapeUrlSegment(std::wstring_view text, size_t buffer_length) {
  const size_t end = text.find(L'\0');
  if (end != std::wstring_view::npos) text = text.substr(0, end);
  std::wstring escaped;
  escaped.reserve(text.size());
  for (const wchar_t c : text) {
    if (!SegmentNeedsEscape(c)) {
      escaped += c;
      continue;
    }
    escaped += L'%';
    // Only characters up to U+00FF reach this point, so two digits always suffice: U+00E9 gives
    // "%E9" and '#' (0x23) gives "%23".
    escaped += static_cast<wchar_t>(kHexDigits[(c >> 4) & 0xF]);
    escaped += static_cast<wchar_t>(kHexDigits[c & 0xF]);
  }
  // The +1 counts the terminator. With the default 2084, a 2083-character result fits and a
  // 2084-character one fails.
  if (escaped.size() + 1 > buffer_length) return std::nullopt;
  return escaped;
}

std::string EscapeQueryValue(std::string_view utf8) {
  std::string escaped;
  escaped.reserve(utf8.size());
  for (const char byte : utf8) {
    const auto c = static_cast<unsigned char>(byte);
    if (!QueryByteNeedsEscape(c)) {
      escaped += byte;
      continue;
    }
    escaped += '%';
    escaped += kHexDigits[c >> 4];
    escaped += kHexDigits[c & 0xF];
  }
  return escaped;
}

}  // namespace installer
