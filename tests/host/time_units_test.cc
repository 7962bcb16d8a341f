/*
 * Tests saturating 64-bit add and subtract, and conversions of file-time units and version dates
 * to microseconds. Each one clamps at the int64 limits instead of wrapping.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "lite_installer/install/time_units.h"

namespace lite_installer {
namespace {

constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
constexpr int64_t kMin = std::numeric_limits<int64_t>::min();

TEST(TimeUnitsTest, SubtractionAndAdditionSaturate) {
  EXPECT_EQ(SaturatingSubtract(kMax, -1), kMax);
  EXPECT_EQ(SaturatingSubtract(kMin, 1), kMin);
  EXPECT_EQ(SaturatingSubtract(5, 7), -2);
  EXPECT_EQ(SaturatingAdd(kMax, 1), kMax);
  EXPECT_EQ(SaturatingAdd(kMin, -1), kMin);
  EXPECT_EQ(SaturatingAdd(-5, 7), 2);
}

TEST(TimeUnitsTest, FileTimesAndVersionDates) {
  EXPECT_EQ(FileTimeUnitsToMicros(0), 0);
  // Ten units make a microsecond and the division truncates: 19 / 10 = 1.
  EXPECT_EQ(FileTimeUnitsToMicros(19), 1);
  EXPECT_EQ(FileTimeUnitsToMicros(134'000'000'000'000'000ull), 13'400'000'000'000'000);
  EXPECT_EQ(FileTimeUnitsToMicros(~0ull), std::numeric_limits<int64_t>::max());
  // A date that fits in int64 passes through unchanged; any value with the top bit set clamps to
  // the maximum.
  EXPECT_EQ(VersionDateToMicros(0x01DB000012345678ull), 0x01DB000012345678LL);
  EXPECT_EQ(VersionDateToMicros(~0ull), std::numeric_limits<int64_t>::max());
  EXPECT_EQ(VersionDateToMicros(0x8000000000000000ull), std::numeric_limits<int64_t>::max());
}

}  // namespace
}  // namespace lite_installer
