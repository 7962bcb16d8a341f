#include "behaviour.h"

#include <limits>

namespace standin_setup {
namespace {

// Spaces and tabs go from both ends, and '\r' only from the end, so CRLF lines lose their carriage
// return.
std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
  return text;
}

// Splits off the first blank-separated word of |text|.
std::string_view NextWord(std::string_view* text) {
  *text = Trim(*text);
  const size_t end = text->find_first_of(" \t");
  const std::string_view word = text->substr(0, end);
  *text = end == std::string_view::npos ? std::string_view() : text->substr(end);
  return word;
}

// "NAME [WPARAM [LPARAM]]"
bool ParseMessage(std::string_view value, Step* step) {
  step->message = std::string(NextWord(&value));
  const std::string_view wparam = NextWord(&value);
  const std::string_view lparam = NextWord(&value);
  constexpr uint64_t kMax = std::numeric_limits<uint64_t>::max();
  // Missing parameters keep their default 0; a fourth word leaves `value` non-empty, so "Q 1 2 3"
  // fails.
  return !step->message.empty() && Trim(value).empty() &&
         (wparam.empty() || ParseDecimal(wparam, kMax, &step->wparam)) &&
         (lparam.empty() || ParseDecimal(lparam, kMax, &step->lparam));
}

bool ParseLine(std::string_view key, std::string_view value, Behaviour* behaviour) {
  uint64_t number = 0;
  constexpr uint64_t kMax32 = std::numeric_limits<uint32_t>::max();
  Step step;
  if (key == "exit_code") {
    if (!ParseDecimal(value, kMax32, &number)) return false;
    behaviour->exit_code = static_cast<uint32_t>(number);
    return true;
  }
  if (key == "delay_ms") {
    if (!ParseDecimal(value, kMax32, &number)) return false;
    step.kind = Step::Kind::kDelay;
    step.delay_ms = static_cast<uint32_t>(number);
  } else if (key == "record") {
    if (value.empty()) return false;
    step.kind = Step::Kind::kRecord;
    step.path = std::string(value);
  } else if (key == "send_message") {
    step.kind = Step::Kind::kSendMessage;
    if (!ParseMessage(value, &step)) return false;
  } else if (key == "import") {
    if (!ParseDecimal(value, kMax32, &number)) return false;
    step.kind = Step::Kind::kImport;
    // Import reuses delay_ms as the pause between its progress messages.
    step.delay_ms = static_cast<uint32_t>(number);
  } else if (key == "answers") {
    if (value.empty()) return false;
    behaviour->answers_path = std::string(value);
    return true;
  } else {
    return false;
  }
  // Only step keys reach here; exit_code and answers return early, and a repeated one overwrites
  // the earlier value.
  behaviour->steps.push_back(std::move(step));
  return true;
}

}  // namespace

bool ParseDecimal(std::string_view text, uint64_t max, uint64_t* value) {
  // The largest uint64 has 20 digits; longer text is refused even when it is leading zeros of a
  // small value.
  if (text.empty() || text.size() > 20) return false;
  uint64_t result = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    const uint64_t digit = static_cast<uint64_t>(c - '0');
    // Rejects when result * 10 + digit would exceed max. With max 4294967295 and result 429496729,
    // digit 5 passes ((4294967290) / 10 = 429496729), but digit 6 gives 429496728 and fails.
    if (result > (max - digit) / 10) return false;
    result = result * 10 + digit;
  }
  *value = result;
  return true;
}

bool ParseBehaviour(std::string_view text, Behaviour* behaviour, std::string* error) {
  *behaviour = Behaviour();
  // Drops a leading UTF-8 byte-order mark.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  unsigned line_number = 0;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    const std::string_view line = Trim(text.substr(0, end));
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    // Every line counts, blank and comment lines included, so the error names the file's real
    // line.
    ++line_number;
    if (line.empty() || line.front() == '#') continue;
    // Only the first "=" splits, so a value may itself contain "=".
    const size_t equals = line.find('=');
    const std::string_view key = Trim(line.substr(0, equals));
    if (equals == std::string_view::npos || !ParseLine(key, Trim(line.substr(equals + 1)), behaviour)) {
      *error = "line " + std::to_string(line_number) + ": cannot use \"" + std::string(line) + "\"";
      return false;
    }
  }
  return true;
}

}  // namespace standin_setup
