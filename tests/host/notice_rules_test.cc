/*
 * Checks the notice dialog's rules. Each notice kind has its own title, text and button strings
 * and an action for the first button. Error codes map to kinds, with a different kind when no
 * download page exists. Site addresses are built by country domain. The layout scales by factor
 * and Windows version. The shadow pieces and images surround the card.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "installer/util/endpoints.h"
#include "lite_installer/ui/notice_rules.h"

namespace lite_installer {
namespace {

TEST(NoticeRulesTest, KindsAndTheirStrings) {
  const struct {
    int kind;
    int title, text, first;
    bool dark;
    int second;
    NoticeAction action;
  } cases[] = {
      {0, 456, 457, 504, false, 0, NoticeAction::kNone},
      {1, 473, 474, 504, false, 0, NoticeAction::kNone},
      {5, 496, 497, 512, true, 513, NoticeAction::kNone},
      {8, 433, 453, 511, true, 507, NoticeAction::kOpenDownloadPage},
      {9, 422, 423, 506, true, 507, NoticeAction::kNone},
      {10, 445, 446, 508, true, 0, NoticeAction::kOpenBrowserSite},
      {11, 448, 0, 509, true, 0, NoticeAction::kStartInstalledBrowser},
      {13, 438, 439, 510, true, 0, NoticeAction::kOpenFeedbackPage},
      {14, 435, 436, 510, true, 0, NoticeAction::kOpenFeedbackPage},
  };
  // In the table, a second button id of 0 means one button, and kind 11's text id of 0 means it
  // has no text.
  for (const auto& c : cases) {
    // Tags every failure inside the loop with the kind being checked.
    SCOPED_TRACE(c.kind);
    const std::optional<NoticeSpec> spec = NoticeSpecFor(c.kind);
    ASSERT_TRUE(spec.has_value());
    EXPECT_EQ(spec->title_id, c.title);
    EXPECT_EQ(spec->text_id, c.text);
    EXPECT_EQ(spec->first_button_id, c.first);
    EXPECT_EQ(spec->first_button_dark, c.dark);
    EXPECT_EQ(spec->second_button_id, c.second);
    EXPECT_EQ(spec->action, c.action);
    // Kind 14 is the only one that appends the log file's path.
    EXPECT_EQ(spec->appends_log_path, c.kind == 14);
  }
  // Kinds missing from the table give no spec at all, not a default.
  for (const int unknown : {-1, 2, 3, 15}) EXPECT_FALSE(NoticeSpecFor(unknown).has_value()) << unknown;
}

TEST(NoticeRulesTest, ErrorCodesToKinds) {
  const struct {
    int code;
    // nullopt means the code shows no notice. The second column applies when the second argument
    // is true.
    std::optional<int> kind, kind_without_download;
  } cases[] = {
      {0, std::nullopt, std::nullopt},
      {1, 8, 14},
      {2, 8, 14},
      {3, 7, 7},
      {4, 10, 10},
      {5, 11, 11},
      {6, 12, 12},
      {7, 13, 13},
      {8, 8, 14},
      {-5, 8, 14},
  };
  for (const auto& c : cases) {
    // Codes 1, 2 and 8, and unknown codes such as -5, give kind 8, or kind 14 when the second
    // argument is true. Codes 3 to 7 give the same kind either way.
    EXPECT_EQ(NoticeKindForError(c.code, false), c.kind) << c.code;
    EXPECT_EQ(NoticeKindForError(c.code, true), c.kind_without_download) << c.code;
  }
}

TEST(NoticeRulesTest, SiteAddressesByCountryDomain) {
  const std::string site = installer::endpoints::kBrowserSiteWithoutTld;
  // The brand picks the domain: korvel gives ru, both ua brands give ua, tb gives com.tr and int
  // gives com. The path and "?from=installer" follow the domain.
  EXPECT_EQ(BrowserSiteUrl("korvel", kBrowserSitePath), site + "ru/?from=installer");
  EXPECT_EQ(BrowserSiteUrl("ua-uk", kFeedbackPagePath), site + "ua/feedback/?from=installer");
  EXPECT_EQ(BrowserSiteUrl("ua-ru", kFeedbackPagePath), site + "ua/feedback/?from=installer");
  EXPECT_EQ(BrowserSiteUrl("tb", kBrowserSitePath), site + "com.tr/?from=installer");
  EXPECT_EQ(BrowserSiteUrl("int", kBrowserSitePath), site + "com/?from=installer");
}

TEST(NoticeRulesTest, WhatTheFirstButtonOpens) {
  const std::string site = installer::endpoints::kBrowserSiteWithoutTld;
  // The download page address passes through unchanged. The third argument matters for this action
  // only.
  EXPECT_EQ(NoticeActionUrl(NoticeAction::kOpenDownloadPage, "tb", "https://dl/page?x=1"), "https://dl/page?x=1");
  EXPECT_EQ(NoticeActionUrl(NoticeAction::kOpenBrowserSite, "tb", "d"), site + "com.tr/?from=installer");
  EXPECT_EQ(NoticeActionUrl(NoticeAction::kOpenFeedbackPage, "korvel", "d"), site + "ru/feedback/?from=installer");
  // Actions that open no page yield an empty string.
  EXPECT_EQ(NoticeActionUrl(NoticeAction::kStartInstalledBrowser, "korvel", "d"), "");
  EXPECT_EQ(NoticeActionUrl(NoticeAction::kNone, "korvel", "d"), "");
}

TEST(NoticeRulesTest, OneButtonTwoButtonsAndNoText) {
  // Title 300 x 24, text 250 x 40, "Proceed" 60 x 16, "Stop" 30 wide; at factor 1.
  NoticeTextSizes sizes{300, 24, 250, 40, 60, 16, 30};
  // The measured sizes are in window pixels. The second argument, 20, sets the close mark's
  // distance from the right edge.
  NoticeGeometry g = ComputeNoticeLayout(sizes, 20, 1.0, base::VERSION_WIN10);
  EXPECT_EQ(g.title, (LayoutRect{30, 30, 330, 54}));
  // The text starts 16 below the title's bottom: 54 + 16 = 70.
  EXPECT_EQ(g.text, (LayoutRect{30, 70, 280, 110}));
  // Buttons 24 below the text: top = 30 + 24 + 40 + 16 + 24.
  EXPECT_EQ(g.first_button.top, 134);
  // Button height is the 16 text height plus 16. At factor 1.5 that becomes 24 + 24.
  EXPECT_EQ(g.first_button.height(), 32);
  EXPECT_EQ(g.width, 30 + 300 + 50);  // the title is wider than the buttons' row (40 + 92 + 10 + 62)
  // Height is the buttons' bottom, 166, plus the 30 margin.
  EXPECT_EQ(g.height, 134 + 32 + 30);
  // The second button is 62 wide ("Stop" 30 plus 32) and ends 40 in from the right edge of the 380
  // width, so it spans 278 to 340. The first button is 92 wide (60 plus 32) and sits 10 to its
  // left, at 176 to 268.
  EXPECT_EQ(g.second_button, (LayoutRect{380 - 40 - 62, 134, 340, 166}));
  EXPECT_EQ(g.first_button, (LayoutRect{380 - 40 - 62 - 10 - 92, 134, 380 - 40 - 62 - 10, 166}));
  // 380 - 20 - 10 = 350.
  EXPECT_EQ(g.close_x, 380 - 20 - 10);
  EXPECT_EQ(g.corner_ellipse, 32);

  // No text (kind 11): the buttons follow the title 24 pixels below it; one button, right-aligned.
  sizes = {200, 24, 0, 0, 40, 16, 0};
  // A zero text size leaves the text rect empty.
  g = ComputeNoticeLayout(sizes, 20, 1.0, base::VERSION_WIN7);
  EXPECT_TRUE(g.text.empty());
  EXPECT_EQ(g.first_button.top, 30 + 24 + 24);
  EXPECT_TRUE(g.second_button.empty());
  EXPECT_EQ(g.first_button.right, g.width - 40);
  EXPECT_EQ(g.corner_ellipse, 0);  // square before Windows 8

  // A long last line (the log file's path of kind 14) widens the notice.
  sizes = {200, 24, 520, 120, 80, 16, 0};
  g = ComputeNoticeLayout(sizes, 20, 1.0, base::VERSION_WIN10);
  // The 520-wide text, not the title, now sets the width.
  EXPECT_EQ(g.width, 30 + 520 + 50);

  // At 150 % the margins and gaps grow, the measured texts are already in window pixels.
  sizes = {300, 36, 0, 0, 90, 24, 0};
  g = ComputeNoticeLayout(sizes, 30, 1.5, base::VERSION_WIN10);
  // The 30 margin becomes 45 at factor 1.5.
  EXPECT_EQ(g.title, (LayoutRect{45, 45, 345, 81}));
  // The 24 gap below the title becomes 36.
  EXPECT_EQ(g.first_button.top, 45 + 36 + 36);
  EXPECT_EQ(g.first_button.height(), 24 + 24);
  EXPECT_EQ(g.corner_ellipse, 48);
  EXPECT_EQ(g.close_x, g.width - 30 - 10);  // the distance does not scale
}

TEST(NoticeRulesTest, ShadowPiecesGoRoundTheCard) {
  const std::array<LayoutRect, 8> win10 = NoticeShadowRects(460, 234, 1.0, base::VERSION_WIN10);
  // d = 8, a = 16, e = 1, h = 25; the window is 476 x 250.
  EXPECT_EQ(win10[0], (LayoutRect{0, 0, 25, 25}));
  // The edges lie between the corners and are d + e = 9 thick. The corners are h = 25 square.
  EXPECT_EQ(win10[1], (LayoutRect{25, 0, 451, 9}));
  EXPECT_EQ(win10[2], (LayoutRect{451, 0, 476, 25}));
  // The right edge starts 9 in from the 476 width, at 467.
  EXPECT_EQ(win10[3], (LayoutRect{467, 25, 476, 225}));
  EXPECT_EQ(win10[4], (LayoutRect{451, 225, 476, 250}));
  EXPECT_EQ(win10[5], (LayoutRect{25, 241, 451, 250}));
  EXPECT_EQ(win10[6], (LayoutRect{0, 225, 25, 250}));
  EXPECT_EQ(win10[7], (LayoutRect{0, 25, 9, 225}));
  // Without the inset before Windows 8.
  EXPECT_EQ(NoticeShadowRects(460, 234, 1.0, base::VERSION_WIN7)[0], (LayoutRect{0, 0, 9, 9}));
  // The image ids are not in piece order. Corner pieces at even indexes use 2240 to 2243, and
  // edges use 2244 to 2247. Before Windows 8 another set starting at 2248 is used.
  EXPECT_EQ(NoticeShadowImageIds(base::VERSION_WIN10),
            (std::array<int, 8>{2240, 2245, 2241, 2246, 2242, 2247, 2243, 2244}));
  EXPECT_EQ(NoticeShadowImageIds(base::VERSION_WIN7)[0], 2248);
  EXPECT_EQ(NoticeShadowImageIds(base::VERSION_WIN7)[7], 2252);
}

}  // namespace
}  // namespace lite_installer
