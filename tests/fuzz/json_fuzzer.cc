// Configuration text comes from packages that a distributor builds. Parsing arbitrary bytes must not
// fault, and an object of string members must come back unchanged through the writer, which is how
// the installer hands such objects to the browser's setup. The reader's numbers must be what the C
// library's strtod (correctly rounding here) reads from the same decimal text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/decimal_number.h"
#include "base/json_reader.h"
#include "base/json_writer.h"

namespace {

// strtod also reads hexadecimal numbers, infinities and blanks before a number; the decimal reader
// reads none of these, so only texts that start as a decimal number are compared.
void CheckDecimalNumber(std::string_view text) {
  const size_t sign = !text.empty() && (text[0] == '-' || text[0] == '+') ? 1 : 0;
  if (text.size() <= sign || !(text[sign] == '.' || (text[sign] >= '0' && text[sign] <= '9'))) return;
  if (text.size() > sign + 1 && text[sign] == '0' && (text[sign + 1] == 'x' || text[sign + 1] == 'X')) return;
  const std::string terminated(text);
  char* end = nullptr;
  const double expected = std::strtod(terminated.c_str(), &end);
  double value = 0;
  const size_t length = base::ReadDecimalNumber(text, &value);
  if (length != static_cast<size_t>(end - terminated.c_str())) std::abort();
  if (std::memcmp(&value, &expected, sizeof(value)) != 0) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  CheckDecimalNumber(text);
  base::JsonValue value;
  std::string error;
  if (!base::ParseJson(text, &value, &error)) {
    if (error.rfind("Line: ", 0) != 0 || error.back() != '.') std::abort();
    return 0;
  }
  if (!error.empty()) std::abort();
  if (!value.is_object()) return 0;

  std::vector<std::pair<std::string, std::string>> members;
  for (const auto& [key, member] : value.GetObject()) {
    if (!member.is_string()) return 0;
    members.emplace_back(key, member.GetString());
  }
  base::JsonValue again;
  if (!base::ParseJson(base::WriteJsonStringObject(members), &again, &error)) std::abort();
  if (again != value) std::abort();
  return 0;
}
