// The installation's times are signed 64-bit microsecond counts. These convert the system's units to
// them and subtract them without wrapping, so that a clock that jumps or a file time of "never" gives
// the largest or smallest time instead of a negative duration.
#ifndef LITE_INSTALLER_INSTALL_TIME_UNITS_H_
#define LITE_INSTALLER_INSTALL_TIME_UNITS_H_

#include <cstdint>

namespace lite_installer {

// a - b and a + b, clamped to the signed 64-bit range.
int64_t SaturatingSubtract(int64_t a, int64_t b);
int64_t SaturatingAdd(int64_t a, int64_t b);

// File times (100-nanosecond units) as microseconds: 0 stays 0, the all-ones value ("no time")
// becomes the largest time.
int64_t FileTimeUnitsToMicros(uint64_t units);
// A version resource's file date taken as microseconds; values past the signed range become the
// largest time.
int64_t VersionDateToMicros(uint64_t date);

}  // namespace lite_installer

#endif  // LITE_INSTALLER_INSTALL_TIME_UNITS_H_
