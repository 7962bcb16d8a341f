// Reader for the JSON dialect of the installer's configuration files: standard JSON plus line and
// block comments wherever white space may stand, "\xHH" escapes and raw CR and LF inside strings.
// Trailing commas, the "\v" escape, other raw control characters in strings, invalid UTF-8 and
// nesting deeper than 200 levels are errors.
#ifndef BASE_JSON_READER_H_
#define BASE_JSON_READER_H_

#include <string>
#include <string_view>

#include "base/json_value.h"

namespace base {

// Deepest nesting of arrays and objects that ParseJson accepts.
inline constexpr int kJsonMaxDepth = 200;

// Parses |text| into |value| (any root type). On failure returns false, leaves |value| untouched
// and sets |error| to "Line: <line>, column: <column>, <problem>." with the 1-based line (counted
// at LF) and byte column of the fault.
bool ParseJson(std::string_view text, JsonValue* value, std::string* error);

}  // namespace base

#endif  // BASE_JSON_READER_H_
