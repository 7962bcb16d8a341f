// Writes the small JSON files the installer hands to the browser's setup.
#ifndef BASE_JSON_WRITER_H_
#define BASE_JSON_WRITER_H_

#include <string>
#include <utility>
#include <vector>

namespace base {

// A pretty-printed JSON object of string members, in the order given:
//   {
//      "key": "value",
//      "key2": "value2"
//   }
// with three blanks of indentation, LF line ends and a final LF; an empty object is "{\n}\n".
// Quotes, backslashes and control characters are escaped (\b \f \n \r \t, else \u00XX); other
// characters are written as UTF-8 unchanged, and invalid UTF-8 becomes U+FFFD.
std::string WriteJsonStringObject(const std::vector<std::pair<std::string, std::string>>& members);

}  // namespace base

#endif  // BASE_JSON_WRITER_H_
