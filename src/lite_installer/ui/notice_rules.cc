/*
 * Maps an installer error code to a notice kind, a kind to its string ids, button styles and
 * action, and an action plus brand to the address the first button opens. The caller's measured
 * text sizes then give the notice's rectangles, and that width and height give the eight shadow
 * pieces and their pictures. Every fixed distance except the close cross's 10-pixel offset goes
 * through ScaleInt. The corner radius here and the shadow's corner pieces agree only when both get
 * the same factor and Windows version.
 */
#include "lite_installer/ui/notice_rules.h"

#include <algorithm>

#include "installer/util/endpoints.h"
#include "lite_installer/ui/scale_factor.h"

namespace lite_installer {

// Braces follow NoticeSpec's field order: title, text, first button, dark or light, second button,
// action, log path. A second button id of 0 means one button; only kinds 5, 8 and 9 have two, only
// kind 11 has no text, and only kind 14 appends the log path.
std::optional<NoticeSpec> NoticeSpecFor(int kind) {
  constexpr bool kDark = true;
  constexpr bool kLight = false;
  switch (kind) {
    case 0:  // a newer browser version is installed
      return NoticeSpec{456, 457, 504, kLight, 0, NoticeAction::kNone, false};
    case 1:  // not enough disk space
      return NoticeSpec{473, 474, 504, kLight, 0, NoticeAction::kNone, false};
    case 4:  // corporate installation: a newer user-level browser is installed
      return NoticeSpec{502, 503, 504, kLight, 0, NoticeAction::kNone, false};
    case 5:  // corporate installation: the user-level browser will be updated
      return NoticeSpec{496, 497, 512, kDark, 513, NoticeAction::kNone, false};
    case 6:  // a corporate browser is already installed
      return NoticeSpec{516, 517, 504, kLight, 0, NoticeAction::kNone, false};
    case 7:  // outdated CryptoPro Revocation Provider
      return NoticeSpec{442, 443, 504, kLight, 0, NoticeAction::kNone, false};
    case 8:  // generic failure, with download
      return NoticeSpec{433, 453, 511, kDark, 507, NoticeAction::kOpenDownloadPage, false};
    case 9:  // confirm cancelling the installation
      return NoticeSpec{422, 423, 506, kDark, 507, NoticeAction::kNone, false};
    case 10:  // 64-bit browser on a 32-bit system
      return NoticeSpec{445, 446, 508, kDark, 0, NoticeAction::kOpenBrowserSite, false};
    case 11:  // the browser is already installed
      return NoticeSpec{448, 0, 509, kDark, 0, NoticeAction::kStartInstalledBrowser, false};
    case 12:  // the folder of the new version is locked
      return NoticeSpec{450, 451, 510, kDark, 0, NoticeAction::kOpenFeedbackPage, false};
    case 13:  // another installer instance is running
      return NoticeSpec{438, 439, 510, kDark, 0, NoticeAction::kOpenFeedbackPage, false};
    case 14:  // generic failure, contact support
      return NoticeSpec{435, 436, 510, kDark, 0, NoticeAction::kOpenFeedbackPage, true};
    // Kinds 2 and 3, negative numbers and anything above 14 have no notice.
    default:
      return std::nullopt;
  }
}

std::optional<int> NoticeKindForError(int code, bool download_button_disabled) {
  switch (code) {
    case 0:
      return std::nullopt;
    case 3:
      return 7;
    case 4:
      return 10;
    case 5:
      return 11;
    case 6:
      return 12;
    case 7:
      return 13;
    // Every other code, 1, 2 and negative ones included, shows kind 8 with its download button, or
    // kind 14 with the feedback page and the log path.
    default:
      return download_button_disabled ? 14 : 8;
  }
}

std::string BrowserSiteUrl(const std::string& brand_id, const std::string& path_and_query) {
  // Any other brand, the empty one included, gets "ru"; "tb" with "/?from=installer" gives the
  // site name followed by "com.tr/?from=installer".
  std::string domain = "ru";
  if (brand_id == "tb") {
    domain = "com.tr";
  } else if (brand_id == "int") {
    domain = "com";
  } else if (brand_id == "ua-uk" || brand_id == "ua-ru") {
    domain = "ua";
  }
  return std::string(installer::endpoints::kBrowserSiteWithoutTld) + domain + path_and_query;
}

std::string NoticeActionUrl(NoticeAction action, const std::string& brand_id, const std::string& download_page_url) {
  switch (action) {
    case NoticeAction::kOpenDownloadPage:
      return download_page_url;
    case NoticeAction::kOpenBrowserSite:
      return BrowserSiteUrl(brand_id, kBrowserSitePath);
    case NoticeAction::kOpenFeedbackPage:
      return BrowserSiteUrl(brand_id, kFeedbackPagePath);
    case NoticeAction::kNone:
    case NoticeAction::kStartInstalledBrowser:
      break;
  }
  return std::string();
}

NoticeGeometry ComputeNoticeLayout(const NoticeTextSizes& sizes, int close_width, double factor,
                                   base::WindowsVersion version) {
  const auto scaled = [factor](int value) { return ScaleInt(value, factor); };
  const int margin_left = scaled(30);
  const int margin_top = scaled(30);
  const int margin_right = scaled(50);
  const int margin_bottom = scaled(30);
  // Text counts as present when either measured dimension is positive; the second button is
  // decided by its width alone.
  const bool has_text = sizes.text_width > 0 || sizes.text_height > 0;
  const bool has_second = sizes.second_button_width > 0;

  NoticeGeometry g;
  g.title = {margin_left, margin_top, margin_left + sizes.title_width, margin_top + sizes.title_height};
  if (has_text) {
    const int top = g.title.bottom + scaled(16);
    g.text = {margin_left, top, margin_left + sizes.text_width, top + sizes.text_height};
  }
  const int first_width = sizes.first_button_width + scaled(32);
  const int first_height = sizes.first_button_height + scaled(16);
  const int second_width = has_second ? sizes.second_button_width + scaled(32) : 0;
  // With factor 1, a 200x20 title, 300x40 text and an 80x14 first button alone: the text spans 66
  // to 106, the buttons' top is 30+20+40+16+24 = 130, a button is 112x30, so bottom is 160 and the
  // height 190.
  const int top = margin_top + sizes.title_height + (has_text ? sizes.text_height + scaled(16) : 0) + scaled(24);
  const int bottom = top + first_height;
  const int row_width = scaled(40) + first_width + (has_second ? scaled(10) + second_width : 0);
  // The row needs margin_left, the buttons and the 40 kept to their right; the texts need
  // margin_left, their width and margin_right. In the example max(152, 350) gives a width of 380.
  g.width = margin_left + std::max(row_width, std::max(sizes.title_width, sizes.text_width) + margin_right);
  g.height = bottom + margin_bottom;
  // Buttons are right-aligned, with the second one outermost; in the example the first spans 228
  // to 340.
  const int right = g.width - scaled(40);
  if (has_second) {
    g.second_button = {right - second_width, top, right, bottom};
    const int first_right = right - second_width - scaled(10);
    g.first_button = {first_right - first_width, top, first_right, bottom};
  } else {
    g.first_button = {right - first_width, top, right, bottom};
  }
  // The close cross keeps a fixed 10-pixel distance from the corner.
  g.close_x = g.width - close_width - 10;
  g.close_y = 10;
  // The radius, scaled(16), is the same |a| that NoticeShadowRects uses for its corner pieces from
  // Windows 8 on.
  g.corner_ellipse = version >= base::VERSION_WIN8 ? 2 * scaled(16) : 0;
  return g;
}

std::array<LayoutRect, 8> NoticeShadowRects(int width, int height, double factor, base::WindowsVersion version) {
  // At factor 1 on Windows 8, d=8, a=16, e=1 and h=25. A 380x190 notice gets a 396x206 shadow
  // whose top edge spans 25 to 371, with the top-right corner from 371 to 396.
  const int d = ScaleInt(8, factor);
  const int a = version >= base::VERSION_WIN8 ? ScaleInt(16, factor) : 0;
  const int e = ScaleInt(1, factor);
  const int h = a + e + d;
  const int w = width;
  const int ht = height;
  return {{
      {0, 0, h, h},                                            // top-left
      {h, 0, d + w - a - e, d + e},                            // top edge
      {d + w - a - e, 0, w + 2 * d, h},                        // top-right
      {d + w - e, h, w + 2 * d, ht + d - a - e},               // right edge
      {d + w - a - e, ht + d - a - e, w + 2 * d, ht + 2 * d},  // bottom-right
      {h, ht + d - e, d + w - a - e, ht + 2 * d},              // bottom edge
      {0, ht + d - a - e, h, ht + 2 * d},                      // bottom-left
      {0, h, d + e, ht + d - a - e},                           // left edge
  }};
}

// Each version has a run of eight consecutive ids, and index i here belongs with index i of
// NoticeShadowRects.
std::array<int, 8> NoticeShadowImageIds(base::WindowsVersion version) {
  // The pictures come as corners then edges (top-left, top-right, bottom-right, bottom-left, left,
  // top, right, bottom); the pieces above go round the card.
  const int base_id = version >= base::VERSION_WIN8 ? 2240 : 2248;
  return {base_id + 0, base_id + 5, base_id + 1, base_id + 6, base_id + 2, base_id + 7, base_id + 3, base_id + 4};
}

}  // namespace lite_installer
