/*
 * Builds the error text: the code in decimal, a comma, then the system text or a lowercase
 * hexadecimal fallback.
 */
#include "base/system_error.h"

#include "base/hex.h"

namespace base {

std::string ComposeSystemErrorText(uint32_t code, std::string_view system_text) {
  std::string text = std::to_string(code);
  text += ", ";
  if (!system_text.empty()) {
    text += system_text;
  } else {
    text += "unknown error 0x" + HexNumberLower(code) + "\n";
  }
  return text;
}

}  // namespace base
