// Decimal numbers read into doubles exactly as a correctly rounding strtod reads them, without the
// C runtime's parser: the Windows runtime's one is a general library (hexadecimal, infinities,
// locales) of about 20 KB in the download, and older systems' copies do not always round right.
#ifndef BASE_DECIMAL_NUMBER_H_
#define BASE_DECIMAL_NUMBER_H_

#include <cstddef>
#include <string_view>

namespace base {

// Reads the decimal number at the start of |text|: an optional sign, digits with an optional point
// (a digit on at least one side of it), then an optional exponent: "e" or "E", an optional sign and
// digits (an "e" without digits is not part of the number). Sets |*value| to the double nearest to
// the number, ties to the even one; a number nearer to zero than to the smallest double is zero and
// one beyond the largest is infinity, each with the number's sign. Returns how many characters
// make the number, or 0 (and |*value| 0) when |text| does not start with one.
size_t ReadDecimalNumber(std::string_view text, double* value);

}  // namespace base

#endif  // BASE_DECIMAL_NUMBER_H_
