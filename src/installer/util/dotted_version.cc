/*
 * Converts between dotted version text and the packed 64-bit form: each parsed part is shifted
 * into the low 16 bits, and the result is aligned left at the end.
 */
#include "installer/util/dotted_version.h"

#include "base/decimal_text.h"

namespace installer {

namespace {
constexpr int kParts = 4;
constexpr uint32_t kMaxPart = 0xFFFF;
}  // namespace

bool ParseDottedVersion(std::wstring_view text, uint64_t* version) {
  uint64_t parsed = 0;
  int parts = 0;
  size_t pos = 0;
  while (true) {
    if (parts == kParts) return false;
    uint32_t part = 0;
    size_t digits = 0;
    for (; pos < text.size() && text[pos] >= L'0' && text[pos] <= L'9'; ++pos, ++digits) {
      part = part * 10 + static_cast<uint32_t>(text[pos] - L'0');
      // Checked after each digit, so a long run of digits is refused before |part| could overflow.
      if (part > kMaxPart) return false;
    }
    if (digits == 0) return false;
    parsed = (parsed << 16) | part;
    ++parts;
    if (pos == text.size()) break;
    if (text[pos] != L'.') return false;
    ++pos;
  }
  *version = parsed << (16 * (kParts - parts));
  return true;
}

std::wstring FormatDottedVersion(uint64_t version) {
  std::wstring text;
  for (int shift = 48; shift >= 0; shift -= 16) {
    if (!text.empty()) text += L'.';
    text += base::DecimalWide((version >> shift) & kMaxPart);
  }
  return text;
}

}  // namespace installer
