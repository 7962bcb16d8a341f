/*
 * Pure helpers for the user id: checking file content, stripping braces, formatting a GUID as
 * braced upper-case hex, and naming the registry marker and its key.
 */
#include "zovuzerivo/user_id.h"

namespace zovuzerivo {

namespace {

void AppendHex(uint32_t value, int digits, std::string* text) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  // Emits the most significant nibble first, zero-padded to |digits|: 0x0A with 2 digits gives
  // shift 4 -> "0", shift 0 -> "A".
  for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) *text += kDigits[(value >> shift) & 0xF];
}

}  // namespace

// 64 bytes pass and 65 fail, matching the one-byte-longer read limit.
bool IsValidUserIdContent(std::string_view content) { return !content.empty() && content.size() <= kMaxUserIdLength; }

std::string StripUserIdBraces(std::string_view id) {
  // "{}" becomes an empty string.
  if (id.size() >= 2 && id.front() == '{' && id.back() == '}') id = id.substr(1, id.size() - 2);
  return std::string(id);
}

std::string FormatUserIdGuid(uint32_t data1, uint16_t data2, uint16_t data3, const uint8_t (&data4)[8]) {
  std::string text = "{";
  AppendHex(data1, 8, &text);
  text += '-';
  AppendHex(data2, 4, &text);
  text += '-';
  AppendHex(data3, 4, &text);
  text += '-';
  for (int i = 0; i < 8; ++i) {
    // Splits data4 into 2 and 6 bytes, giving the last two groups 4 and 12 digits.
    if (i == 2) text += '-';
    AppendHex(data4[i], 2, &text);
  }
  text += '}';
  return text;
}

std::wstring UserIdMarkerName(std::wstring_view account_name) {
  return kUserIdMarkerPrefix + std::wstring(account_name);
}

const wchar_t* UserIdMarkerKeyPath(base::WindowsVersion version) {
  return version >= base::VERSION_VISTA ? kLowIntegrityMarkerKeyPath : kLegacyMarkerKeyPath;
}

}  // namespace zovuzerivo
