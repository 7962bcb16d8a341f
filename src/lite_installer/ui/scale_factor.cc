#include "lite_installer/ui/scale_factor.h"

#include <cstdlib>
#include <limits>

namespace lite_installer {

double ParseForcedScaleFactor(const std::string& text) {
  const double value = std::strtod(text.c_str(), nullptr);
  // A scale is positive: a negative one would reach setup as a negative "dpi".
  if (!(value > 0) || value == std::numeric_limits<double>::infinity()) return 0;
  return value;
}

}  // namespace lite_installer
