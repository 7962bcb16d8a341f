#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "base/decimal_number.h"

namespace base {
namespace {

uint64_t Bits(double value) {
  uint64_t bits;
  std::memcpy(&bits, &value, sizeof(bits));
  return bits;
}

constexpr double kInfinity = std::numeric_limits<double>::infinity();

TEST(DecimalNumber, ReadsTheNumberAtTheStartAndRoundsToNearest) {
  const std::string tie_above_2_53 = "9007199254740993" + std::string(1000, '0') + "1e-1001";
  const struct {
    std::string text;
    size_t length;
    double value;
  } cases[] = {
      {"0", 1, 0.0},
      {"-0", 2, -0.0},
      {"+2", 2, 2.0},
      {"1.5", 3, 1.5},
      {"-1.5e2", 6, -150.0},
      {"2E-2", 4, 0.02},
      {"1.25e+2x", 7, 125.0},
      {"0.1", 3, 0.1},
      {"000.00100", 9, 0.001},
      {"5.", 2, 5.0},
      {".5", 2, 0.5},
      {"1e", 1, 1.0},
      {"1e+", 1, 1.0},
      {"2x", 1, 2.0},
      {"123456789012", 12, 123456789012.0},
      // Hard cases: near a tie, or many digits that all matter.
      {"1e23", 4, 1e23},
      {"9007199254740993", 16, 9007199254740992.0},                 // a tie: to the even one below
      {"9007199254740995", 16, 9007199254740996.0},                 // a tie: to the even one above
      {tie_above_2_53, tie_above_2_53.size(), 9007199254740994.0},  // just above a tie, 1000 digits on
      {"2.2250738585072011e-308", 23, 2.2250738585072011e-308},
      {"1.7976931348623157e308", 22, DBL_MAX},
      {"1.7976931348623158e308", 22, DBL_MAX},  // below the half way to the next power of two
      {"1.7976931348623159e308", 22, kInfinity},
      {"4.9e-324", 8, 4.9406564584124654e-324},
      {"2.4703282292062328e-324", 23, 4.9406564584124654e-324},
      {"2.4703282292062327e-324", 23, 0.0},  // below half the smallest double
      {"1e-400", 6, 0.0},
      {"-1e400", 6, -kInfinity},
      {"100e-99999999999999999999", 25, 0.0},
      {"1" + std::string(400, '0') + "e-50", 405, kInfinity},
      // Not a number.
      {"", 0, 0.0},
      {".", 0, 0.0},
      {"-", 0, 0.0},
      {"e5", 0, 0.0},
      {" 1", 0, 0.0},
      {"inf", 0, 0.0},
  };
  for (const auto& c : cases) {
    double value = 123;
    EXPECT_EQ(ReadDecimalNumber(c.text, &value), c.length) << c.text;
    EXPECT_EQ(Bits(value), Bits(c.value)) << c.text << " read as " << value;
  }
}

// The host's strtod rounds correctly: random numbers of every size, and the exact decimal texts of
// the midpoints between neighbouring doubles (ties) with a digit less or more, must read the same.
TEST(DecimalNumber, AgreesWithACorrectlyRoundingStrtod) {
  std::mt19937_64 random(20261213);
  const auto check = [](const std::string& text) {
    double ours = 0;
    const size_t length = ReadDecimalNumber(text, &ours);
    char* end = nullptr;
    const double theirs = std::strtod(text.c_str(), &end);
    ASSERT_EQ(length, static_cast<size_t>(end - text.c_str())) << text;
    ASSERT_EQ(Bits(ours), Bits(theirs)) << text;
  };
  for (int i = 0; i < 20000; ++i) {
    std::string text = random() % 2 ? "-" : "";
    const int digits = 1 + static_cast<int>(random() % 30);
    const int point = static_cast<int>(random() % (digits + 1));
    for (int d = 0; d < digits; ++d) {
      if (d == point && d > 0) text += '.';
      text += static_cast<char>('0' + random() % 10);
    }
    text += "e" + std::to_string(static_cast<int>(random() % 700) - 360);
    check(text);
  }
  for (int i = 0; i < 500; ++i) {
    // A random finite double, the normal and the subnormal range alike, and the next one up.
    double low;
    uint64_t bits = random() % 0x7FEFFFFFFFFFFFFFu;
    if (i % 4 == 0) bits %= 0x0010000000000000u;
    std::memcpy(&low, &bits, sizeof(low));
    const long double midpoint = (static_cast<long double>(low) + std::nextafter(low, kInfinity)) / 2;
    char buffer[1200];
    std::snprintf(buffer, sizeof(buffer), "%.780Le", midpoint);
    std::string exact(buffer);
    const size_t e = exact.find('e');
    std::string mantissa = exact.substr(0, e);
    while (mantissa.back() == '0') mantissa.pop_back();
    if (mantissa.back() == '.') continue;  // a one-digit midpoint such as 1e23: no digit to lower
    const std::string exponent = exact.substr(e);
    check(mantissa + exponent);
    check(mantissa + "1" + exponent);
    mantissa.back() = static_cast<char>(mantissa.back() - 1);
    check(mantissa + "9999" + exponent);
  }
}

}  // namespace
}  // namespace base
