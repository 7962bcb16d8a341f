#include "base/windows_version.h"

#include <gtest/gtest.h>

namespace base {
namespace {

TEST(WindowsVersion, ScaleFromReportedNumbers) {
  struct Case {
    OsVersionNumbers numbers;
    WindowsVersion expected;
  } cases[] = {
      {{5, 0, 2195, 0}, VERSION_PRE_XP},        {{5, 1, 2600, 0}, VERSION_XP},
      {{5, 2, 3790, 0}, VERSION_SERVER_2003},   {{6, 0, 6002, 0}, VERSION_VISTA},
      {{6, 1, 7601, 0}, VERSION_WIN7},          {{6, 2, 9200, 0}, VERSION_WIN8},
      {{6, 3, 9600, 0}, VERSION_WIN8_1},        {{10, 0, 10240, 0}, VERSION_WIN10},
      {{10, 0, 10585, 0}, VERSION_WIN10},       {{10, 0, 10586, 0}, VERSION_WIN10_TH2},
      {{10, 0, 17134, 318}, VERSION_WIN10_RS4}, {{10, 0, 17763, 0}, VERSION_WIN10_RS5},
      {{10, 0, 19045, 0}, VERSION_WIN10_22H2},  {{10, 0, 22000, 0}, VERSION_WIN11},
      {{10, 0, 26100, 0}, VERSION_WIN11_24H2},  {{10, 0, 30000, 0}, VERSION_WIN11_24H2},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WindowsVersionFromNumbers(c.numbers), c.expected)
        << c.numbers.major << "." << c.numbers.minor << "." << c.numbers.build;
  }
}

}  // namespace
}  // namespace base
