// Configuration text comes from packages that a distributor builds. Parsing arbitrary bytes must not
// fault, and an object of string members must come back unchanged through the writer, which is how
// the installer hands such objects to the browser's setup.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/json_reader.h"
#include "base/json_writer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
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
