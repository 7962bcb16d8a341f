// Every text of the window and the notices fits its box in every language: each string laid out
// in its element's rectangle with the window's faces (registered as the theme does), at 100 %.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lite_installer/config/language.h"
#include "lite_installer/ui/installation_window_layout.h"
#include "lite_installer/ui/installation_window_theme_win.h"
#include "lite_installer/ui/link_markup.h"
#include "lite_installer/ui/window_strings_win.h"
#include "string_ids.h"

namespace lite_installer {
namespace {

constexpr WORD kLanguages[] = {1028, 1029, 1031, 1033, 1036, 1040, 1041, 1046,
                               1049, 1055, 1058, 1087, 1091, 2052, 2070, 3082};

struct Box {
  int width;
  int height;
};

// The size |text| takes in |font|, wrapped at |width| (a word wider than that widens the result).
Box Extent(const std::wstring& text, HFONT font, int width, bool single_line) {
  HDC dc = ::CreateCompatibleDC(nullptr);
  HGDIOBJ old = ::SelectObject(dc, font);
  RECT rect = {0, 0, width, 0};
  ::DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &rect,
              DT_CALCRECT | (single_line ? DT_SINGLELINE : DT_WORDBREAK));
  ::SelectObject(dc, old);
  ::DeleteDC(dc);
  return {rect.right - rect.left, rect.bottom - rect.top};
}

TEST(TextsFitTest, EveryLanguageFitsTheWindowsBoxes) {
  const auto layout = InstallationWindowLayout::Create(base::VERSION_WIN10, 3, false, false);
  const LayoutRect title_box = layout->MakeRect(layout->GetTitleRect(), 1.0);
  const LayoutRect stage_box = layout->MakeRect(layout->GetStageLabelRect(), 1.0);
  const LayoutRect licence_box = layout->MakeRect(layout->GetLicenceRect(), 1.0);
  const LayoutRect check_box = layout->MakeRect(layout->GetDefaultRect(), 1.0);
  // The title stands above the first check box (variant 3 puts it highest).
  const int title_height = layout->MakeRect(layout->GetSendStatisticsRect(), 1.0).top - title_box.top;
  for (const WORD language : kLanguages) {
    ThemeInputs inputs;
    inputs.language_id = language;
    inputs.language_code = LanguageIdToCode(language);
    SCOPED_TRACE(inputs.language_code);
    const InstallationWindowThemeBase theme(inputs, layout, 1.0);
    HFONT title = theme.CreateFont(ThemeFont::kTitle);
    HFONT text = theme.CreateFont(ThemeFont::kText);
    HFONT button = theme.CreateFont(ThemeFont::kInstallButton);
    HFONT small = theme.CreateFont(ThemeFont::kCheckBox);

    // The first screen's title above the first check box; the first-screen-off title (on the progress
    // screen, no check boxes) down to the progress bar.
    const auto off_layout = InstallationWindowLayout::Create(base::VERSION_WIN10, 0, true, false);
    const LayoutRect off_box = off_layout->MakeRect(off_layout->GetTitleRect(), 1.0);
    const struct {
      UINT id;
      int width;
      int height;
    } titles[] = {{IDS_TITLE, title_box.width(), title_height},
                  {IDS_TITLE_FIRST_SCREEN_OFF, off_box.width(), off_box.height()}};
    for (const auto& t : titles) {
      const std::wstring string = WindowString(language, t.id);
      ASSERT_FALSE(string.empty()) << t.id;
      const Box box = Extent(string, title, t.width, false);
      EXPECT_LE(box.width, t.width) << t.id;
      EXPECT_LE(box.height, t.height) << t.id;
    }
    for (const UINT id : {IDS_STAGE_DOWNLOADING, IDS_STAGE_INSTALLING, IDS_STAGE_ALMOST_DONE}) {
      EXPECT_LE(Extent(WindowString(language, id), text, stage_box.width(), true).width, stage_box.width()) << id;
    }
    // The install button's label in one line inside its 140-pixel sprite, with room at the sides.
    EXPECT_LE(Extent(WindowString(language, IDS_INSTALL_BUTTON), button, 140, true).width, 140 - 16);
    // Check box labels: beside the 16-pixel sprite (inset 4, gap 8), at most two lines.
    const int label_width = check_box.width() - 4 - 16 - 8;
    for (const UINT id : {IDS_MAKE_DEFAULT_CHECKBOX, IDS_SEND_STATISTICS_CHECKBOX, IDS_PIN_CHECKBOX}) {
      const std::wstring string = WindowString(language, id);
      const Box box = Extent(string, small, label_width, false);
      EXPECT_LE(box.width, label_width) << id;
      EXPECT_LE(box.height, 2 * Extent(L"Ag", small, 1000, true).height) << id;
    }
    // The licence text with its link, wrapped as the window places it, within its box.
    HDC dc = ::CreateCompatibleDC(nullptr);
    HGDIOBJ old = ::SelectObject(dc, text);
    const auto measure = [dc](const std::wstring& piece) {
      SIZE size = {};
      ::GetTextExtentPoint32W(dc, piece.c_str(), static_cast<int>(piece.size()), &size);
      return static_cast<int>(size.cx);
    };
    const std::vector<PlacedRun> runs =
        LinkMarkup::Wrap(LinkMarkup::Split(WindowString(language, IDS_LICENSE_TEXT)), measure, licence_box.width());
    for (const PlacedRun& run : runs) {
      EXPECT_LE(run.x + run.width, licence_box.width()) << "licence: " << run.line;
    }
    const int line_height = Extent(L"anything", text, 1000, true).height;
    EXPECT_LE(LinkMarkup::LineCount(runs) * (line_height + 1), licence_box.height()) << "licence lines";
    ::SelectObject(dc, old);
    ::DeleteDC(dc);
    for (HFONT font : {title, text, button, small}) ::DeleteObject(font);
  }
}

}  // namespace
}  // namespace lite_installer
