#include <gtest/gtest.h>

#include "lite_installer/ui/scale_factor.h"

namespace lite_installer {
namespace {

TEST(ScaleFactorTest, ForcedFactorIsAPositiveFiniteNumber) {
  const struct {
    const char* text;
    double factor;
  } cases[] = {
      {"", 0},    {"abc", 0},  {"0", 0},    {"-0", 0},      {"inf", 0},
      {"nan", 0}, {"-1.5", 0}, {"-inf", 0}, {"1.25", 1.25}, {"2x", 2},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseForcedScaleFactor(c.text), c.factor) << c.text;
}

}  // namespace
}  // namespace lite_installer
