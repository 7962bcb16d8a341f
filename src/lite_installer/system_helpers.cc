/*
 * Holds the decisions and parsing behind the system helpers: processor checks, command-line and
 * library-name tests, failure texts, bounded copies and reading one string out of a raw
 * string-table block.
 */
#include "lite_installer/system_helpers.h"

#include <cstring>

namespace lite_installer {

bool EvaluateCpuFeatures(bool has_sse2, bool has_sse3, int* text_id) {
  if (has_sse2 && has_sse3) return true;
  // With SSE3 present only SSE2 can be missing; otherwise, including when both are missing, the
  // SSE3 text is given.
  if (text_id) *text_id = has_sse3 ? kCpuLacksSse2TextId : kCpuLacksSse3TextId;
  return false;
}

bool CommandLineTextIsSilent(std::wstring_view command_line) {
  // This is a case-sensitive substring test, so any text containing it, such as "--silently", also
  // counts.
  return command_line.find(L"--silent") != std::wstring_view::npos;
}

bool IsUserInterfaceLibraryName(std::string_view library) {
  constexpr std::string_view kUser32 = "user32.dll";
  if (library.size() < kUser32.size()) return false;
  for (size_t i = 0; i < kUser32.size(); ++i) {
    char c = library[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != kUser32[i]) return false;
  }
  return true;
}

std::string DelayLoadFailureText(std::string_view library, std::string_view function) {
  if (function.empty()) return "Windows dll is not found: " + std::string(library);
  return "Function " + std::string(function) + " not found in Windows dll " + std::string(library);
}

void CopyToFixedBuffer(std::string_view text, char* buffer, size_t size) {
  if (size == 0) return;
  // For example, "abc" copied into a 3-byte buffer gives "ab" and a zero, and a 1-byte buffer gets
  // only the zero.
  const size_t length = text.size() < size - 1 ? text.size() : size - 1;
  std::memcpy(buffer, text.data(), length);
  buffer[length] = '\0';
}

std::u16string StringFromStringTableBlock(const uint8_t* block, size_t size, unsigned index) {
  size_t offset = 0;
  for (unsigned i = 0; i <= index; ++i) {
    if (offset > size || size - offset < 2) return std::u16string();
    const size_t length = block[offset] | (block[offset + 1] << 8);
    offset += 2;
    // Comparing against half the remaining bytes avoids overflowing 2 * length.
    if (length > (size - offset) / 2) return std::u16string();
    if (i == index) {
      std::u16string text(length, u'\0');
      for (size_t c = 0; c < length; ++c) {
        text[c] = static_cast<char16_t>(block[offset + 2 * c] | (block[offset + 2 * c + 1] << 8));
      }
      return text;
    }
    offset += 2 * length;
  }
  return std::u16string();
}

}  // namespace lite_installer
