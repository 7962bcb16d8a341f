/*
 * Checks the scale-factor helpers: parsing a forced factor from text, scaling integer sizes, and
 * choosing between a normal and a double-resolution image.
 */
#include <gtest/gtest.h>

#include <limits>

#include "lite_installer/ui/scale_factor.h"

namespace lite_installer {
namespace {

TEST(ScaleFactorTest, ForcedFactorIsAPositiveFiniteNumber) {
  const struct {
    const char* text;
    double factor;
  } cases[] = {
      {"", 0},     {"abc", 0},  {"0", 0},       {"-0", 0},    {"inf", 0}, {"nan", 0},
      {"-1.5", 0}, {"-inf", 0}, {"1.25", 1.25}, {"1.5", 1.5}, {"2x", 2},  {" 1.5", 1.5},
  };
  // 0 stands for "no forced factor". A leading space and trailing text such as "2x" are accepted
  // as long as a positive finite number starts the text.
  for (const auto& c : cases) EXPECT_EQ(ParseForcedScaleFactor(c.text), c.factor) << c.text;
}

TEST(ScaleFactorTest, ScaledSizesTruncate) {
  EXPECT_EQ(ScaleInt(140, 1.5), 210);
  EXPECT_EQ(ScaleInt(802, 1.5), 1203);
  EXPECT_EQ(ScaleInt(7, 1.25), 8);    // 8.75
  EXPECT_EQ(ScaleInt(-7, 1.25), -8);  // toward zero
  // An overflowing product clamps to the int maximum.
  EXPECT_EQ(ScaleInt(std::numeric_limits<int>::max(), 2.0), std::numeric_limits<int>::max());
}

TEST(ScaleFactorTest, DoubleResolutionPictureAboveFactorOne) {
  const struct {
    int normal, twice;
    double factor;
    int id;
    double scale;
  } cases[] = {
      {2019, 2020, 1.0, 2019, 1.0}, {2019, 2020, 1.25, 2020, 0.625}, {2019, 2020, 0.75, 2020, 0.375},
      {0, 2069, 1.0, 2069, 0.5},    {0, 2069, 1.5, 2069, 0.75},      {2022, 0, 1.5, 2022, 1.5},
  };
  for (const auto& c : cases) {
    const ResourceChoice choice = ChooseResource(c.normal, c.twice, c.factor);
    EXPECT_EQ(choice.id, c.id) << c.normal << " " << c.factor;
    EXPECT_EQ(choice.scale, c.scale) << c.normal << " " << c.factor;
  }
}

}  // namespace
}  // namespace lite_installer
