/*
 * Checks the installer window's layout rules: which variant a distribution parameter string
 * selects, where the title and the two check boxes sit for each variant, and how MakeRect shifts
 * and scales rectangles inside the 802 by 430 frame. It also checks the corner, shadow and spacing
 * constants that depend on the OS version and the dark flag. Each test builds a layout through
 * InstallationWindowLayout::Create from an OS version, a variant, a first-screen flag and a dark
 * flag, then compares rectangles and values exactly.
 */
#include <gtest/gtest.h>

#include "lite_installer/config/distrib_info_params.h"
#include "lite_installer/ui/installation_window_layout.h"

namespace lite_installer {
namespace {

// No preset or def=0 gives variant 3, def=1 or def=2 gives 2, stat=1, stat=2 or statpromo=false
// gives 1, and def and stat together give 0. stat=3 ends up like no stat preset, and a null params
// pointer also falls back to 3.
TEST(InstallationWindowLayoutTest, VariantFollowsThePresets) {
  const struct {
    const char* params;
    int variant;
  } cases[] = {
      {"", 3},       {"def=1", 2},           {"def=2", 2},        {"def=0", 3},  {"stat=1", 1},
      {"stat=2", 1}, {"statpromo=false", 1}, {"def=1&stat=2", 0}, {"stat=3", 3},
  };
  for (const auto& c : cases) {
    DistribInfoParams params;
    params.SetRawText(c.params);
    EXPECT_EQ(InstallationWindowLayout::VariantFor(&params), c.variant) << c.params;
  }
  EXPECT_EQ(InstallationWindowLayout::VariantFor(nullptr), 3);
}

// Variant 0 shows neither box, 1 only the default box at 236, 2 only the statistics box at 236,
// and 3 both, at 206 and 266. A zero top means the getter must return an empty LayoutRect. With
// first_screen_off the title of variants 0 and 3 drops from 98 to 146, while variant 1 stays at
// 138.
TEST(InstallationWindowLayoutTest, CheckBoxesAndTitleByVariant) {
  const struct {
    int variant;
    bool first_screen_off;
    int title_top, stat_top, default_top;  // 0: the box is not there
  } cases[] = {
      {0, false, 98, 0, 0}, {1, false, 138, 0, 236},  {2, false, 138, 236, 0}, {3, false, 98, 206, 266},
      {0, true, 146, 0, 0}, {3, true, 146, 206, 266}, {1, true, 138, 0, 236},
  };
  for (const auto& c : cases) {
    // Packs both keys into one number, so variant 3 with first_screen_off traces as 31.
    SCOPED_TRACE(c.variant * 10 + c.first_screen_off);
    const auto layout = InstallationWindowLayout::Create(base::VERSION_WIN10, c.variant, c.first_screen_off, false);
    // The title runs down to the progress bar as placed (358), less one.
    EXPECT_EQ(layout->GetTitleRect(), (LayoutRect{60, c.title_top, 472, 357}));
    EXPECT_EQ(layout->GetSendStatisticsRect(), (c.stat_top ? LayoutRect{58, c.stat_top, 453, 428} : LayoutRect{}));
    EXPECT_EQ(layout->GetDefaultRect(), (c.default_top ? LayoutRect{58, c.default_top, 453, 428} : LayoutRect{}));
  }
}

// At scale 1.0 MakeRect adds one to every edge but keeps a right edge already at 800 or more and a
// bottom at 427 or more. So {10,10,799,426} and {10,10,800,427} both end as {11,11,800,427}. At
// 1.5 the shifted coordinates are scaled and rounded down: 61 and 333 give 91 and 499, and the
// bounds' kept right edge 802 gives 1203.
TEST(InstallationWindowLayoutTest, FrameRuleAndScale) {
  const auto layout = InstallationWindowLayout::Create(base::VERSION_WIN10, 3, false, false);
  EXPECT_EQ(layout->GetWidth(), 802);
  EXPECT_EQ(layout->GetHeight(), 430);
  EXPECT_EQ(layout->GetBounds(), (LayoutRect{0, 0, 802, 430}));
  // Shifted one pixel inside the frame; a right edge of 800 or more and a bottom of 427 or more stay.
  EXPECT_EQ(layout->MakeRect(layout->GetLogoRect(), 1.0), (LayoutRect{61, 41, 273, 79}));
  EXPECT_EQ(layout->MakeRect({10, 10, 799, 426}, 1.0), (LayoutRect{11, 11, 800, 427}));
  EXPECT_EQ(layout->MakeRect({10, 10, 800, 427}, 1.0), (LayoutRect{11, 11, 800, 427}));
  EXPECT_EQ(layout->MakeRect(layout->GetLicenceRect(), 1.0), (LayoutRect{557, 333, 759, 428}));
  EXPECT_EQ(layout->MakeRect(layout->GetProgressBarRect(), 1.0), (LayoutRect{61, 358, 454, 363}));
  EXPECT_EQ(layout->MakeRect(layout->GetStageLabelRect(), 1.0), (LayoutRect{61, 372, 454, 428}));
  const LayoutRect close = layout->MakeRect(layout->GetCloseButtonRect(), 1.0);
  EXPECT_EQ(close.left, 767);
  EXPECT_EQ(close.top, 11);
  const LayoutRect minimise = layout->MakeRect(layout->GetMinimizeButtonRect(), 1.0);
  EXPECT_EQ(minimise.left, 723);
  // 150 %: the install button's origin and the whole window.
  const LayoutRect install = layout->MakeRect(layout->GetInstallButtonRect(), 1.5);
  EXPECT_EQ(install.left, 91);  // 61 x 1.5
  EXPECT_EQ(install.top, 499);  // 333 x 1.5
  EXPECT_EQ(layout->MakeRect(layout->GetBounds(), 1.5).right, 1203);
}

// Windows 7 gets square corners and Windows 8 a radius of 9, and the dark layout has no shadow
// inset where the light one has one pixel. The content rectangle and the install button margins
// come out empty.
TEST(InstallationWindowLayoutTest, CornersShadowAndConstants) {
  const auto win7 = InstallationWindowLayout::Create(base::VERSION_WIN7, 0, false, false);
  const auto win8 = InstallationWindowLayout::Create(base::VERSION_WIN8, 0, false, false);
  const auto dark = InstallationWindowLayout::Create(base::VERSION_WIN10, 0, false, true);
  EXPECT_EQ(win7->GetCornerRadius(), 0);
  EXPECT_EQ(win8->GetCornerRadius(), 9);
  EXPECT_EQ(win8->GetShadowInset(), 1);
  EXPECT_EQ(dark->GetShadowInset(), 0);
  EXPECT_EQ(win8->GetBorder(), 1);
  EXPECT_EQ(win8->GetCheckBoxTextGap(), 8);
  EXPECT_EQ(win8->GetCheckBoxMargins().top, 5);
  EXPECT_EQ(win8->GetCheckBoxMargins().bottom, 5);
  EXPECT_TRUE(win8->GetContentRect().empty());
  EXPECT_TRUE(win8->GetInstallButtonMargins().empty());
}

}  // namespace
}  // namespace lite_installer
