/*
 * Builds the address a crash report is submitted to: selected annotations become query parameters.
 * Each value is percent-escaped, and each appended piece is capped in length and trimmed so that
 * it never ends inside an escape.
 */
#include "crash/crash_report_url.h"

namespace upload_file_minicrashpad {

namespace {

// Each appended piece goes through a 128-byte buffer with its terminator.
constexpr size_t kMaxPieceLength = 127;

bool IsUnreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
         c == '.' || c == '~';
}

// Each byte outside the unreserved set becomes "%" plus the upper-case hex of its two nibbles. For
// example, a space (0x20) becomes "%20", and the UTF-8 byte 0xC3 becomes "%C3".
std::string EscapeValue(const std::string& value) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string escaped;
  for (const char byte : value) {
    const auto c = static_cast<unsigned char>(byte);
    if (IsUnreserved(c)) {
      escaped += byte;
    } else {
      escaped += '%';
      escaped += kDigits[c >> 4];
      escaped += kDigits[c & 0xF];
    }
  }
  return escaped;
}

}  // namespace

std::string AppendUrlParameter(const std::string& url, const std::string& name, const std::string& value) {
  // A "?" anywhere in |url|, including in the base, makes every parameter start with "&".
  std::string piece = url.find('?') == std::string::npos ? "?" : "&";
  piece += name;
  piece += '=';
  piece += EscapeValue(value);
  // The cap covers the separator, name, "=" and escaped value together.
  if (piece.size() > kMaxPieceLength) {
    piece.resize(kMaxPieceLength);
    // A cut through "%XX" would leave an escape the server cannot decode: drop its remains.
    const size_t percent = piece.rfind('%');
    // Example: if the cut leaves "...%4" with the last '%' at 125, then 125 + 3 > 127, so the
    // piece is cut to 125. A '%' at 124 keeps both of its digits and stays.
    if (percent != std::string::npos && percent + 3 > piece.size()) piece.resize(percent);
  }
  return url + piece;
}

std::string BuildCrashSubmitUrl(const std::string& base, const Annotations& annotations) {
  static constexpr struct {
    const char* annotation;
    const char* parameter;
  } kParameters[] = {{"prod", "product"}, {"ver", "version"}, {"guid", "guid"}};
  std::string url = base + "/submit";
  // Parameters are appended in table order, not in the map's key order.
  for (const auto& parameter : kParameters) {
    const auto it = annotations.find(parameter.annotation);
    if (it != annotations.end()) url = AppendUrlParameter(url, parameter.parameter, it->second);
  }
  return url;
}

}  // namespace upload_file_minicrashpad
