/*
 * Converts between bytes and hex text in both directions: bytes become upper-case digit pairs and
 * back, and integers become hex text zero-padded to a minimum width.
 */
#include "base/hex.h"

namespace base {

namespace {

int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string HexNumber(uint64_t value, size_t min_digits, const char* digits) {
  char text[16];
  size_t count = 0;
  do {
    // Digits fill the 16-character buffer from its end, lowest first; 64 bits need at most 16
    // digits, and the do-while writes "0" for a zero value.
    text[sizeof(text) - ++count] = digits[value & 0x0F];
    value >>= 4;
  } while (value != 0);
  // Zeros pad the text up to |min_digits|: HexNumberUpper(0x1F, 4) yields "00" + "1F" = "001F",
  // and a longer number is never cut.
  std::string result(min_digits > count ? min_digits - count : 0, '0');
  result.append(text + sizeof(text) - count, count);
  return result;
}

}  // namespace

std::string HexEncodeUpper(std::string_view bytes) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string text;
  text.reserve(2 * bytes.size());
  for (char c : bytes) {
    const unsigned char byte = static_cast<unsigned char>(c);
    text.push_back(kDigits[byte >> 4]);
    text.push_back(kDigits[byte & 0x0F]);
  }
  return text;
}

std::string HexNumberUpper(uint64_t value, size_t min_digits) {
  return HexNumber(value, min_digits, "0123456789ABCDEF");
}

std::string HexNumberLower(uint64_t value, size_t min_digits) {
  return HexNumber(value, min_digits, "0123456789abcdef");
}

bool HexDecode(std::string_view text, std::string* bytes) {
  // Odd lengths fail, and digits of either case are accepted; |*bytes| changes only after every
  // pair has decoded.
  if (text.size() % 2 != 0) return false;
  std::string decoded;
  decoded.reserve(text.size() / 2);
  for (size_t i = 0; i < text.size(); i += 2) {
    const int high = HexDigitValue(text[i]);
    const int low = HexDigitValue(text[i + 1]);
    if (high < 0 || low < 0) return false;
    decoded.push_back(static_cast<char>((high << 4) | low));
  }
  bytes->swap(decoded);
  return true;
}

}  // namespace base
