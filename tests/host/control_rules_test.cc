#include <gtest/gtest.h>

#include <cstdint>

#include "lite_installer/ui/control_rules.h"

namespace lite_installer {
namespace {

TEST(ControlRulesTest, SpriteColumnsOfButtonsAndCheckBoxes) {
  EXPECT_EQ(ButtonStateColumn(false, false), 0);
  EXPECT_EQ(ButtonStateColumn(false, true), 1);
  EXPECT_EQ(ButtonStateColumn(true, true), 2);           // pressed wins over hot
  EXPECT_EQ(CheckBoxStateIndex(false, true, true), 4);   // checked + hot
  EXPECT_EQ(CheckBoxStateIndex(true, false, false), 2);  // unchecked + pressed
  EXPECT_EQ(CheckBoxStateIndex(false, false, true), 3);
  EXPECT_EQ(CheckBoxStateIndex(true, true, true), 5);
}

TEST(ControlRulesTest, ProgressFill) {
  EXPECT_EQ(ProgressFillWidth(393, 50, 0, 100), 196);
  EXPECT_EQ(ProgressFillWidth(393, 100, 0, 100), 393);
  EXPECT_EQ(ProgressFillWidth(393, 0, 0, 100), 0);
  EXPECT_EQ(ProgressFillWidth(393, 150, 0, 100), 393);  // past the range: full, not wider
  EXPECT_EQ(ProgressFillWidth(393, -5, 0, 100), 0);
  EXPECT_EQ(ProgressFillWidth(393, 5, 5, 5), 0);  // an empty range divides nothing
  EXPECT_EQ(ProgressFillWidth(1 << 30, 99, 0, 100), static_cast<int>((int64_t{1} << 30) * 99 / 100));
}

TEST(ControlRulesTest, CentredWindowStaysInsideItsBounds) {
  const LayoutRect screen{0, 0, 1280, 800};
  EXPECT_EQ(CentredOrigin(802, 430, screen, screen).x, 239);
  EXPECT_EQ(CentredOrigin(802, 430, screen, screen).y, 185);
  // Centred on an owner near the right edge: pushed back inside.
  const Point pushed = CentredOrigin(400, 200, LayoutRect{1100, 600, 1280, 800}, screen);
  EXPECT_EQ(pushed.x, 880);
  EXPECT_EQ(pushed.y, 600);
  // Larger than the bounds: the left and top edges stay visible.
  const Point large = CentredOrigin(1500, 900, screen, screen);
  EXPECT_EQ(large.x, 0);
  EXPECT_EQ(large.y, 0);
}

}  // namespace
}  // namespace lite_installer
