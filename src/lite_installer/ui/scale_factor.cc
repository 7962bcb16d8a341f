#include "lite_installer/ui/scale_factor.h"

#include <limits>
#include <string_view>

#include "base/decimal_number.h"

namespace lite_installer {

double ParseForcedScaleFactor(const std::string& text) {
  // As strtod reads a decimal number: blanks before it, and whatever follows it, are ignored.
  const size_t start = text.find_first_not_of(" \t\n\v\f\r");
  double value = 0;
  if (start != std::string::npos) base::ReadDecimalNumber(std::string_view(text).substr(start), &value);
  // A scale is positive: a negative one would reach setup as a negative "dpi".
  if (!(value > 0) || value == std::numeric_limits<double>::infinity()) return 0;
  return value;
}

int ScaleInt(int value, double factor) {
  const double scaled = value * factor;
  // Far outside any screen: clamp instead of converting out of range.
  if (scaled >= static_cast<double>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
  if (scaled <= static_cast<double>(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
  return static_cast<int>(scaled);
}

ResourceChoice ChooseResource(int normal_id, int double_id, double factor) {
  if (normal_id == 0 || (factor != 1.0 && double_id != 0)) return {double_id, factor / 2};
  return {normal_id, factor};
}

}  // namespace lite_installer
