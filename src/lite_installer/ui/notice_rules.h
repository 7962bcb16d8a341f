// The notices the installer shows outside the main window's two screens, as rules without a
// window: each kind's texts, button styles and action, the kind an installer error code shows, the
// web addresses of the actions, and the arithmetic of a notice's layout and shadow.
#ifndef LITE_INSTALLER_UI_NOTICE_RULES_H_
#define LITE_INSTALLER_UI_NOTICE_RULES_H_

#include <array>
#include <optional>
#include <string>

#include "base/windows_version.h"
#include "lite_installer/ui/installation_window_layout.h"

namespace lite_installer {

enum class NoticeAction {
  kNone,
  kOpenDownloadPage,
  kOpenBrowserSite,
  kOpenFeedbackPage,
  kStartInstalledBrowser,
};

// A notice kind's string ids (0: none), the first button's style and what the first button does.
struct NoticeSpec {
  int title_id = 0;
  int text_id = 0;
  int first_button_id = 0;
  bool first_button_dark = false;
  int second_button_id = 0;
  NoticeAction action = NoticeAction::kNone;
  // The text gets a line break and the log file's path appended.
  bool appends_log_path = false;
};

// Kinds 0, 1 and 4 to 14; nullopt for any other number.
std::optional<NoticeSpec> NoticeSpecFor(int kind);

// Named kinds the callers use.
inline constexpr int kNoticeNotEnoughDiskSpace = 1;
inline constexpr int kNoticeCancelConfirmation = 9;

// The kind that explains the installer's error |code|; none for 0. Codes without a kind of their own
// show the generic failure: with a download button, or (|download_button_disabled|, the switch
// `disable-error-dialog-download-button`) with the support contact.
std::optional<int> NoticeKindForError(int code, bool download_button_disabled);

// The browser site of the brand's country domain plus |path_and_query|, e.g. "/?from=installer".
std::string BrowserSiteUrl(const std::string& brand_id, const std::string& path_and_query);
inline constexpr char kBrowserSitePath[] = "/?from=installer";
inline constexpr char kFeedbackPagePath[] = "/feedback/?from=installer";

// The address the first button of |action| opens: the download page (given, it depends on the
// distribution), the browser site or the feedback page of the brand's country; empty for an action
// that opens none.
std::string NoticeActionUrl(NoticeAction action, const std::string& brand_id, const std::string& download_page_url);

// The sizes of a notice's texts as drawn in their fonts, in window pixels (0 where there is none).
struct NoticeTextSizes {
  int title_width = 0;
  int title_height = 0;
  int text_width = 0;
  int text_height = 0;
  int first_button_width = 0;
  int first_button_height = 0;
  int second_button_width = 0;  // 0: one button
};

struct NoticeGeometry {
  int width = 0;
  int height = 0;
  LayoutRect title;
  LayoutRect text;  // empty without text
  LayoutRect first_button;
  LayoutRect second_button;  // empty without a second button
  // The close cross's origin for a sprite column |close_width| wide.
  int close_x = 0;
  int close_y = 0;
  // Diameter of the rounded corners' ellipse; 0 for square corners.
  int corner_ellipse = 0;
};

NoticeGeometry ComputeNoticeLayout(const NoticeTextSizes& sizes, int close_width, double factor,
                                   base::WindowsVersion version);

// The eight pieces of the notice's shadow window (grown by 8 scaled pixels on every side) for a
// notice of |width| x |height|: top-left, top edge, top-right, right edge, bottom-right, bottom edge,
// bottom-left, left edge; and the picture of each piece, in the same order.
std::array<LayoutRect, 8> NoticeShadowRects(int width, int height, double factor, base::WindowsVersion version);
std::array<int, 8> NoticeShadowImageIds(base::WindowsVersion version);

}  // namespace lite_installer

#endif  // LITE_INSTALLER_UI_NOTICE_RULES_H_
