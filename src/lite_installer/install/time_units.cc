/*
 * Clamps signed additions and subtractions instead of letting them wrap, and narrows the system's
 * unsigned time values into the signed microsecond range.
 */
#include "lite_installer/install/time_units.h"

#include <limits>

namespace lite_installer {

int64_t SaturatingSubtract(int64_t a, int64_t b) {
  int64_t difference = 0;
  if (!__builtin_sub_overflow(a, b, &difference)) return difference;
  // Overflow with b negative means a - b ran past the top: max - (-1) gives max.
  return b < 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
}

int64_t SaturatingAdd(int64_t a, int64_t b) {
  int64_t sum = 0;
  if (!__builtin_add_overflow(a, b, &sum)) return sum;
  return b < 0 ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
}

int64_t FileTimeUnitsToMicros(uint64_t units) {
  if (units == std::numeric_limits<uint64_t>::max()) return std::numeric_limits<int64_t>::max();
  // Dividing by ten cannot leave the signed range, because the largest quotient is below 2^63.
  return static_cast<int64_t>(units / 10);
}

int64_t VersionDateToMicros(uint64_t date) {
  constexpr uint64_t kLargest = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
  return static_cast<int64_t>(date > kLargest ? kLargest : date);
}

}  // namespace lite_installer
