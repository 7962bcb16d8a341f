// Decimal text of an integer in UTF-16, as std::to_string writes it. std::to_wstring would do the
// same through the C runtime's wide printf, which nothing else in the program needs and which weighs
// about 11 KB of the download; std::to_string converts integers without printf.
#ifndef BASE_DECIMAL_TEXT_H_
#define BASE_DECIMAL_TEXT_H_

#include <string>
#include <type_traits>

namespace base {

template <typename Integer>
std::wstring DecimalWide(Integer value) {
  static_assert(std::is_integral_v<Integer>, "integers only");
  const std::string digits = std::to_string(value);
  return std::wstring(digits.begin(), digits.end());
}

}  // namespace base

#endif  // BASE_DECIMAL_TEXT_H_
