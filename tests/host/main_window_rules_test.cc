/*
 * Checks the main window's pure rules: how download, install-stage and import progress map onto
 * ranges of one bar, which string labels a percent, which controls the first screen shows, and
 * where the shadow pieces and bands lie. Every function takes plain numbers and returns numbers,
 * ids or rects, so no window is created.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "lite_installer/ui/main_window_rules.h"

namespace lite_installer {
namespace {

TEST(MainWindowRulesTest, ProgressSourcesMapOntoTheirRangesOfTheBar) {
  const struct {
    float fraction;
    int percent;
  } downloads[] = {{0.0f, 5}, {0.5f, 22}, {1.0f, 40}};
  for (const auto& download : downloads) EXPECT_EQ(DownloadProgressPercent(download.fraction), download.percent);

  const struct {
    int stage;
    int percent;
  } stages[] = {{5, 75}, {7, 79}, {0, 0}, {4, 0}, {6, 0}, {8, 0}, {75, 0}};
  for (const auto& stage : stages) EXPECT_EQ(InstallStageProgressPercent(stage.stage), stage.percent) << stage.stage;

  const struct {
    int import;
    int percent;
  } imports[] = {{0, 80}, {50, 90}, {99, 99}, {100, 100}};
  for (const auto& import : imports) EXPECT_EQ(ImportProgressPercent(import.import), import.percent) << import.import;
}

TEST(MainWindowRulesTest, StageLabelChangesWordAfterFortyAndNinety) {
  const struct {
    int percent;
    int string_id;
  } cases[] = {{0, 412}, {40, 412}, {41, 413}, {90, 413}, {91, 414}, {100, 414}};
  for (const auto& c : cases) EXPECT_EQ(StageStringId(c.percent), c.string_id) << c.percent;
  EXPECT_EQ(FormatStageLabel(L"Installing...", 41), L"Installing... 41%");
}

TEST(MainWindowRulesTest, TheTitleStaysOnlyWhenTheFirstScreenIsOff) {
  // The argument is true when the first screen is turned off.
  const std::vector<int> on = FirstScreenControlIds(false);
  const std::vector<int> off = FirstScreenControlIds(true);
  EXPECT_NE(std::find(on.begin(), on.end(), 107), on.end());
  EXPECT_EQ(std::find(off.begin(), off.end(), 107), off.end());
  // Control 107 is the only one that differs between the two lists.
  EXPECT_EQ(on.size(), off.size() + 1);
  for (int id : {1, 223, 109, 110, 112, 218, 222}) EXPECT_NE(std::find(off.begin(), off.end(), id), off.end()) << id;
}

// The eight pieces tile the frame around the window without gaps: corners of the same size at the
// four corners, the edges between them.
TEST(MainWindowRulesTest, ShadowPiecesTileTheFrame) {
  const int width = 802;
  const int height = 430;
  const int d = 8;
  const int a = 1;
  // Pieces go clockwise from the top-left corner: 0 top-left, 1 top edge, 2 top-right, 3 right
  // edge, 4 bottom-right, 5 bottom edge, 6 bottom-left, 7 left edge.
  const auto pieces = MainShadowPieceRects(width, height, d, a);
  const LayoutRect& top_left = pieces[0];
  const LayoutRect& top_edge = pieces[1];
  const LayoutRect& top_right = pieces[2];
  const LayoutRect& bottom_right = pieces[4];
  const LayoutRect& left_edge = pieces[7];
  // With d 8 and a 1, each corner is 17 square, and the frame is 818 x 446 (the window plus d on
  // every side).
  EXPECT_EQ(top_left, (LayoutRect{0, 0, 17, 17}));
  EXPECT_EQ(top_edge.left, top_left.right);
  EXPECT_EQ(top_edge.right, top_right.left);
  EXPECT_EQ(top_right.right, width + 2 * d);
  EXPECT_EQ(top_right.width(), top_left.width());
  EXPECT_EQ(bottom_right.bottom, height + 2 * d);
  EXPECT_EQ(left_edge.top, top_left.bottom);
  EXPECT_EQ(left_edge.bottom, pieces[6].top);
  EXPECT_EQ(pieces[3].top, top_right.bottom);
  EXPECT_EQ(pieces[3].bottom, bottom_right.top);
  EXPECT_EQ(pieces[5].left, pieces[6].right);
  EXPECT_EQ(pieces[5].bottom, height + 2 * d);
}

TEST(MainWindowRulesTest, ShadowBandsLineTheWindowsOwnEdges) {
  const int d = 9;  // an odd spread: the bands are the larger half
  const auto bands = MainShadowBands(802, 430, d, 802, 430);
  // The band thickness that results from d 9.
  const int t = 5;
  // Each band's target sits d inside the frame, and its source is the same strip of the window's
  // own 802 x 430 image.
  EXPECT_EQ(bands[0].target, (LayoutRect{d, d, 802 + d, d + t}));
  EXPECT_EQ(bands[0].source, (LayoutRect{0, 0, 802, t}));
  // The left band runs only between the top and bottom bands, from d + t down to 430 + d - t, so
  // no pixel is drawn twice.
  EXPECT_EQ(bands[1].target, (LayoutRect{d, d + t, d + t, 430 + d - t}));
  EXPECT_EQ(bands[1].source, (LayoutRect{0, t, t, 430 - t}));
  EXPECT_EQ(bands[2].target.right, 802 + d);
  EXPECT_EQ(bands[2].source, (LayoutRect{802 - t, t, 802, 430 - t}));
  EXPECT_EQ(bands[3].target, (LayoutRect{d, 430 + d - t, 802 + d, 430 + d}));
  EXPECT_EQ(bands[3].source, (LayoutRect{0, 430 - t, 802, 430}));
}

}  // namespace
}  // namespace lite_installer
