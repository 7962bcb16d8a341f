/*
 * Converts bytes to padded Base64 text and back. The encoder packs each three bytes into a 24-bit
 * group and emits four six-bit letters, filling a short final group with "=". The decoder reverses
 * this through DecodeChar and rejects any text that is not in the canonical form.
 */
#include "base/base64.h"

#include <cstdint>

namespace base {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The six-bit value of |c|, or -1 when it is not a letter of the alphabet.
int DecodeChar(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

}  // namespace

std::string Base64Encode(std::string_view bytes) {
  std::string text;
  // Four letters per started group of three bytes: 4 bytes reserve (4 + 2) / 3 * 4 = 8 characters.
  text.reserve((bytes.size() + 2) / 3 * 4);
  size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    const uint32_t group = (static_cast<uint8_t>(bytes[i]) << 16) | (static_cast<uint8_t>(bytes[i + 1]) << 8) |
                           static_cast<uint8_t>(bytes[i + 2]);
    text.push_back(kAlphabet[(group >> 18) & 0x3F]);
    text.push_back(kAlphabet[(group >> 12) & 0x3F]);
    text.push_back(kAlphabet[(group >> 6) & 0x3F]);
    text.push_back(kAlphabet[group & 0x3F]);
  }
  // Zero, one or two bytes remain here; one byte "M" (0x4D) gives group 0x4D0000, letters 19 and
  // 16, so "TQ==".
  const size_t rest = bytes.size() - i;
  if (rest > 0) {
    uint32_t group = static_cast<uint8_t>(bytes[i]) << 16;
    if (rest == 2) group |= static_cast<uint8_t>(bytes[i + 1]) << 8;
    text.push_back(kAlphabet[(group >> 18) & 0x3F]);
    text.push_back(kAlphabet[(group >> 12) & 0x3F]);
    text.push_back(rest == 2 ? kAlphabet[(group >> 6) & 0x3F] : '=');
    text.push_back('=');
  }
  return text;
}

bool Base64Decode(std::string_view text, std::string* bytes) {
  if (text.size() % 4 != 0) return false;
  size_t padding = 0;
  if (!text.empty() && text.back() == '=') {
    // Only the final two characters are checked; an "=" anywhere earlier reaches DecodeChar, which
    // returns -1 for it, so the text is rejected.
    padding = text.size() >= 2 && text[text.size() - 2] == '=' ? 2 : 1;
  }
  std::string decoded;
  decoded.reserve(text.size() / 4 * 3);
  for (size_t i = 0; i < text.size(); i += 4) {
    const bool last = i + 4 == text.size();
    const size_t letters = last ? 4 - padding : 4;
    uint32_t group = 0;
    for (size_t j = 0; j < 4; ++j) {
      int value = 0;
      // Padding positions contribute zero bits, so the group is still shifted out to 24 bits:
      // "TQ==" gives 0x4D0000 and the single byte 0x4D.
      if (j < letters) {
        value = DecodeChar(text[i + j]);
        if (value < 0) return false;
      }
      group = (group << 6) | static_cast<uint32_t>(value);
    }
    decoded.push_back(static_cast<char>(group >> 16));
    if (letters >= 3) decoded.push_back(static_cast<char>((group >> 8) & 0xFF));
    if (letters == 4) decoded.push_back(static_cast<char>(group & 0xFF));
    // Bits below the last whole byte must be zero, or two texts would decode to the same bytes.
    if (letters == 3 && (group & 0xFF) != 0) return false;
    if (letters == 2 && (group & 0xFFFF) != 0) return false;
  }
  // Swapping only after every group has passed leaves |*bytes| untouched when decoding fails.
  bytes->swap(decoded);
  return true;
}

}  // namespace base
