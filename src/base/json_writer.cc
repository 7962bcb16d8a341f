/*
 * Serializes a list of string pairs as an indented JSON object, escaping each key and value
 * through AppendQuoted. The text is first normalized to valid UTF-8. Its bytes are then copied one
 * by one, with quotes, backslashes and control characters escaped.
 */
#include "base/json_writer.h"

#include "base/utf_string.h"

namespace base {

namespace {

void AppendQuoted(const std::string& text, std::string* out) {
  static const char kHex[] = "0123456789ABCDEF";
  // The round trip through wide text replaces every malformed sequence with U+FFFD.
  const std::string utf8 = WideToUtf8(Utf8ToWide(text));
  out->push_back('"');
  for (const char c : utf8) {
    switch (c) {
      case '"':
        out->append("\\\"");
        break;
      case '\\':
        out->append("\\\\");
        break;
      case '\b':
        out->append("\\b");
        break;
      case '\f':
        out->append("\\f");
        break;
      case '\n':
        out->append("\\n");
        break;
      case '\r':
        out->append("\\r");
        break;
      case '\t':
        out->append("\\t");
        break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          out->append("\\u00");
          out->push_back(kHex[(c >> 4) & 0xF]);
          out->push_back(kHex[c & 0xF]);
        } else {
          out->push_back(c);
        }
    }
  }
  out->push_back('"');
}

}  // namespace

std::string WriteJsonStringObject(const std::vector<std::pair<std::string, std::string>>& members) {
  std::string out = "{\n";
  for (size_t i = 0; i < members.size(); ++i) {
    out.append("   ");
    AppendQuoted(members[i].first, &out);
    out.append(": ");
    AppendQuoted(members[i].second, &out);
    // No comma follows the last member, so the output never has a trailing comma.
    out.append(i + 1 < members.size() ? ",\n" : "\n");
  }
  out.append("}\n");
  return out;
}

}  // namespace base
