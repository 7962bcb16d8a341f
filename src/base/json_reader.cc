/*
 * Parses the configuration JSON dialect into a JsonValue tree with a recursive-descent parser over
 * a borrowed string_view. Parse first scans the whole text for malformed UTF-8, then reads one
 * root value between blanks and requires the input to end there. Each Parse method starts at pos_,
 * moves it past what it consumed, and on error returns false after Fail has recorded the byte
 * offset and the problem. Every caller then returns false at once, so only that first error
 * reaches FormatError. Containers pass a depth down so that nesting stops at kJsonMaxDepth.
 */
#include "base/json_reader.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>

#include "base/decimal_number.h"
#include "base/utf_string.h"

namespace base {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Offset of the first byte that does not start a well-formed UTF-8 sequence (overlong forms,
// encoded surrogates and code points above U+10FFFF are malformed), or npos.
size_t FindInvalidUtf8(std::string_view text) {
  size_t i = 0;
  while (i < text.size()) {
    const uint8_t lead = static_cast<uint8_t>(text[i]);
    if (lead < 0x80) {
      ++i;
      continue;
    }
    size_t length = 0;
    uint32_t c = 0;
    uint32_t minimum = 0;
    if ((lead & 0xE0) == 0xC0) {
      length = 2, c = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
      length = 3, c = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
      length = 4, c = lead & 0x07, minimum = 0x10000;
    } else {
      return i;
    }
    // A lead byte whose continuation bytes would run past the end is malformed at the lead's own
    // offset.
    if (text.size() - i < length) return i;
    for (size_t k = 1; k < length; ++k) {
      const uint8_t next = static_cast<uint8_t>(text[i + k]);
      if ((next & 0xC0) != 0x80) return i;
      c = (c << 6) | (next & 0x3F);
    }
    // The decoded value must need all of its bytes: C0 80 decodes to 0, below the two-byte minimum
    // 0x80, so it is an overlong form; ED A0 80 decodes to 0xD800, which is a surrogate.
    if (c < minimum || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) return i;
    i += length;
  }
  return std::string_view::npos;
}

class JsonParser {
 public:
  explicit JsonParser(std::string_view text) : text_(text) {}

  bool Parse(JsonValue* value, std::string* error) {
    // Parsed into a local so |value| stays untouched on failure.
    JsonValue root;
    // The UTF-8 check covers the whole text before any parsing, so an invalid byte is reported
    // even when a syntax error comes earlier, and ParseString can then copy bytes without checking
    // them.
    const size_t invalid = FindInvalidUtf8(text_);
    const bool parsed = invalid != std::string_view::npos
                            ? Fail(invalid, "Invalid UTF-8 sequence")
                            : SkipBlanks() && ParseValue(0, &root) && SkipBlanks() &&
                                  (AtEnd() || Fail(pos_, "Unexpected data after root value"));
    if (!parsed) {
      *error = FormatError();
      return false;
    }
    *value = std::move(root);
    return true;
  }

 private:
  bool AtEnd() const { return pos_ >= text_.size(); }
  // Past the end this yields '\0', which matches no digit, quote or bracket, so loops and
  // look-aheads stop there without bounds checks of their own.
  char Peek(size_t ahead = 0) const { return pos_ + ahead < text_.size() ? text_[pos_ + ahead] : '\0'; }

  bool Fail(size_t offset, const char* problem) {
    error_offset_ = offset;
    error_problem_ = problem;
    return false;
  }

  std::string FormatError() const {
    size_t line = 1;
    size_t line_start = 0;
    for (size_t i = 0; i < error_offset_ && i < text_.size(); ++i) {
      if (text_[i] == '\n') ++line, line_start = i + 1;
    }
    return "Line: " + std::to_string(line) + ", column: " + std::to_string(error_offset_ - line_start + 1) + ", " +
           error_problem_ + ".";
  }

  // White space and comments.
  bool SkipBlanks() {
    while (!AtEnd()) {
      const char c = Peek();
      if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
        ++pos_;
      } else if (c == '/' && Peek(1) == '/') {
        const size_t end = text_.find('\n', pos_ + 2);
        // A line comment without a final LF runs to the end of input.
        pos_ = end == std::string_view::npos ? text_.size() : end + 1;
      } else if (c == '/' && Peek(1) == '*') {
        const size_t end = text_.find("*/", pos_ + 2);
        if (end == std::string_view::npos) return Fail(pos_, "Unterminated comment");
        pos_ = end + 2;
      } else if (c == '/') {
        return Fail(pos_, "Invalid comment");
      } else {
        break;
      }
    }
    return true;
  }

  // Picks the parser by the first character; depth counts the containers around this value, 0 for
  // the root.
  bool ParseValue(int depth, JsonValue* out) {
    if (AtEnd()) return Fail(pos_, "Unexpected end of input");
    switch (Peek()) {
      case '{':
        return ParseObject(depth, out);
      case '[':
        return ParseArray(depth, out);
      case '"': {
        std::string text;
        if (!ParseString(&text)) return false;
        *out = JsonValue(std::move(text));
        return true;
      }
      case 't':
        return ParseLiteral("true", JsonValue(true), out);
      case 'f':
        return ParseLiteral("false", JsonValue(false), out);
      case 'n':
        return ParseLiteral("null", JsonValue(), out);
      default:
        if (Peek() == '-' || IsDigit(Peek())) return ParseNumber(out);
        return Fail(pos_, "Unexpected token");
    }
  }

  bool ParseLiteral(std::string_view literal, JsonValue value, JsonValue* out) {
    // substr clamps at the end, so a truncated "tru" compares unequal and fails at its start;
    // "trueish" matches here and fails later as unexpected data or a missing separator.
    if (text_.substr(pos_, literal.size()) != literal) return Fail(pos_, "Unexpected token");
    pos_ += literal.size();
    *out = std::move(value);
    return true;
  }

  bool ParseNumber(JsonValue* out) {
    // Every number error is reported at |start|, the sign included; "-" alone fails because no
    // digit follows it.
    const size_t start = pos_;
    if (Peek() == '-') ++pos_;
    if (Peek() == '0') {
      ++pos_;
    } else if (IsDigit(Peek())) {
      while (IsDigit(Peek())) ++pos_;
    } else {
      return Fail(start, "Invalid number");
    }
    if (Peek() == '.') {
      ++pos_;
      if (!IsDigit(Peek())) return Fail(start, "Invalid number");
      while (IsDigit(Peek())) ++pos_;
    }
    if (Peek() == 'e' || Peek() == 'E') {
      ++pos_;
      if (Peek() == '+' || Peek() == '-') ++pos_;
      if (!IsDigit(Peek())) return Fail(start, "Invalid number");
      while (IsDigit(Peek())) ++pos_;
    }
    // A digit right after a leading zero ("01") is not JSON.
    if (IsDigit(Peek())) return Fail(start, "Invalid number");
    // The characters are checked against the grammar above, so the reader takes all of them. It
    // rounds to the nearest double, gives zero (keeping the sign) below the smallest one and infinity
    // above the largest.
    double number = 0;
    ReadDecimalNumber(text_.substr(start, pos_ - start), &number);
    // Overflow such as "1e400" reads as infinity and is rejected here, while underflow such as
    // "1e-400" is accepted as zero.
    if (!std::isfinite(number)) return Fail(start, "Number out of range");
    *out = JsonValue(number);
    return true;
  }

  // Four hex digits after "\u" at |pos_|; advances past them.
  bool ReadHex4(uint32_t* unit) {
    *unit = 0;
    // Digits are read at pos_+2 onward, past the backslash and the letter; pos_ moves only when
    // all four are valid.
    for (int i = 0; i < 4; ++i) {
      const int digit = HexDigitValue(Peek(2 + i));
      if (digit < 0) return false;
      *unit = (*unit << 4) | static_cast<uint32_t>(digit);
    }
    pos_ += 6;
    return true;
  }

  // At a backslash inside a string: appends what the escape stands for and moves past it.
  bool ParseEscape(std::string* out) {
    const size_t start = pos_;
    const char kind = Peek(1);
    switch (kind) {
      case '"':
      case '\\':
      case '/':
        out->push_back(kind);
        break;
      case 'b':
        out->push_back('\b');
        break;
      case 'f':
        out->push_back('\f');
        break;
      case 'n':
        out->push_back('\n');
        break;
      case 'r':
        out->push_back('\r');
        break;
      case 't':
        out->push_back('\t');
        break;
      case 'x': {
        const int high = HexDigitValue(Peek(2));
        const int low = HexDigitValue(Peek(3));
        if (high < 0 || low < 0) return Fail(start, "Invalid escape sequence");
        // The two digits form a code point, not a raw byte: "\x41" appends 'A', and "\xE9" appends
        // U+00E9 through AppendUtf8.
        AppendUtf8(static_cast<char32_t>(high * 16 + low), out);
        // The backslash, the 'x' and two digits make four bytes.
        pos_ += 4;
        return true;
      }
      case 'u': {
        uint32_t unit = 0;
        if (!ReadHex4(&unit)) return Fail(start, "Invalid escape sequence");
        // A low surrogate may only follow a high one, so one found first is an error.
        if (unit >= 0xDC00 && unit <= 0xDFFF) return Fail(start, "Unpaired surrogate in escape sequence");
        if (unit >= 0xD800 && unit <= 0xDBFF) {
          uint32_t low = 0;
          // The first ReadHex4 already moved pos_ just past the high unit, so the second half must
          // start exactly there.
          if (Peek() != '\\' || Peek(1) != 'u' || !ReadHex4(&low) || low < 0xDC00 || low > 0xDFFF) {
            return Fail(start, "Unpaired surrogate in escape sequence");
          }
          unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
        }
        // ReadHex4 has advanced pos_ past every unit it read, so this case skips the shared
        // two-byte advance below.
        AppendUtf8(static_cast<char32_t>(unit), out);
        return true;
      }
      default:
        return Fail(start, "Invalid escape sequence");
    }
    // Each single-letter escape is two bytes long.
    pos_ += 2;
    return true;
  }

  bool ParseString(std::string* out) {
    const size_t start = pos_++;  // the opening quote
    while (!AtEnd()) {
      const char c = Peek();
      if (c == '"') {
        ++pos_;
        return true;
      }
      if (c == '\\') {
        // A backslash as the very last byte ends the loop, so it is reported as an unterminated
        // string at the opening quote.
        if (pos_ + 1 == text_.size()) break;
        if (!ParseEscape(out)) return false;
        continue;
      }
      // Raw line breaks are kept; every other control character must be escaped.
      if (static_cast<unsigned char>(c) < 0x20 && c != '\r' && c != '\n') {
        return Fail(pos_, "Unexpected control character in string");
      }
      out->push_back(c);
      ++pos_;
    }
    return Fail(start, "Unterminated string");
  }

  bool EnterContainer(int depth) {
    // The root container enters at depth 0, so 200 nested containers pass and the 201st fails at
    // its opening bracket.
    if (depth >= kJsonMaxDepth) return Fail(pos_, "Nesting deeper than 200 levels");
    ++pos_;
    // Blanks after the bracket are skipped so the empty-container check sees the next real
    // character.
    return SkipBlanks();
  }

  bool ParseArray(int depth, JsonValue* out) {
    if (!EnterContainer(depth)) return false;
    JsonValue::Array array;
    if (Peek() == ']') {
      ++pos_;
      *out = JsonValue(std::move(array));
      return true;
    }
    while (true) {
      // The element is built in place at the back; on any failure the partial array is dropped and
      // |out| stays untouched.
      array.emplace_back();
      if (!ParseValue(depth + 1, &array.back()) || !SkipBlanks()) return false;
      if (Peek() == ']') break;
      if (Peek() != ',') return Fail(pos_, AtEnd() ? "Unexpected end of input" : "Expected ',' or ']'");
      // The comma's offset is kept so that "[1, ]" reports the trailing comma rather than the
      // bracket.
      const size_t comma = pos_++;
      if (!SkipBlanks()) return false;
      if (Peek() == ']') return Fail(comma, "Trailing comma not allowed");
    }
    ++pos_;
    *out = JsonValue(std::move(array));
    return true;
  }

  bool ParseObject(int depth, JsonValue* out) {
    if (!EnterContainer(depth)) return false;
    JsonValue::Object object;
    if (Peek() == '}') {
      ++pos_;
      *out = JsonValue(std::move(object));
      return true;
    }
    while (true) {
      // Only quoted names are accepted; AtEnd tells truncated input apart from a wrong token.
      if (Peek() != '"') return Fail(pos_, AtEnd() ? "Unexpected end of input" : "Expected a string as member name");
      std::string key;
      if (!ParseString(&key) || !SkipBlanks()) return false;
      if (Peek() != ':') return Fail(pos_, AtEnd() ? "Unexpected end of input" : "Expected ':'");
      ++pos_;
      JsonValue member;
      if (!SkipBlanks() || !ParseValue(depth + 1, &member) || !SkipBlanks()) return false;
      // A repeated name replaces the earlier value: {"a":1,"a":2} keeps 2.
      object.insert_or_assign(std::move(key), std::move(member));
      if (Peek() == '}') break;
      if (Peek() != ',') return Fail(pos_, AtEnd() ? "Unexpected end of input" : "Expected ',' or '}'");
      const size_t comma = pos_++;
      if (!SkipBlanks()) return false;
      if (Peek() == '}') return Fail(comma, "Trailing comma not allowed");
    }
    ++pos_;
    *out = JsonValue(std::move(object));
    return true;
  }

  // Borrowed, not owned: the text must outlive the parser, and ParseJson meets this by using a
  // temporary parser inside the call.
  std::string_view text_;
  size_t pos_ = 0;
  size_t error_offset_ = 0;
  // Points at a string literal passed to Fail, so it needs no copy.
  const char* error_problem_ = "";
};

}  // namespace

bool ParseJson(std::string_view text, JsonValue* value, std::string* error) {
  return JsonParser(text).Parse(value, error);
}

}  // namespace base
