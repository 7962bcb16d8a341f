/*
 * Turns the installer's progress signals into bar positions and stage-label texts, and computes
 * the rectangles of the window's drop shadow. Each function is pure and takes plain numbers; the
 * window code calls them when progress messages arrive and when it draws the shadow.
 */
#include "lite_installer/ui/main_window_rules.h"

#include "base/decimal_text.h"

namespace lite_installer {

namespace {

constexpr int kDownloadStart = 5;
constexpr int kDownloadEnd = 40;
constexpr int kImportStart = 80;
constexpr int kInstallingUpTo = 90;

}  // namespace

// Linear from 5 to 40, truncated: a fraction of 0.5 gives 0.5 * 40 + 0.5 * 5 = 22.5, so 22.
int DownloadProgressPercent(float fraction) {
  return static_cast<int>(fraction * kDownloadEnd + (1 - fraction) * kDownloadStart);
}

int InstallStageProgressPercent(int stage) {
  switch (stage) {
    case 5:
      return 75;
    case 7:
      return 79;
    default:
      return 0;
  }
}

// Linear from 80 to 100, truncated: 0 gives 80, 50 gives 0.5 * 100 + 0.5 * 80 = 90, 100 gives 100.
int ImportProgressPercent(int percent) {
  const float share = static_cast<float>(percent) / 100.0f;
  return static_cast<int>(share * 100.0f + (1.0f - share) * static_cast<float>(kImportStart));
}

int StageStringId(int percent) {
  // The bounds are inclusive at 40 and exclusive at 90: 40 gives 412, 41 to 90 give 413, 91 and
  // above give 414.
  if (percent <= kDownloadEnd) return 412;
  if (percent > kInstallingUpTo) return 414;
  return 413;
}

std::wstring FormatStageLabel(const std::wstring& stage, int percent) {
  return stage + L" " + base::DecimalWide(percent) + L"%";
}

std::vector<int> FirstScreenControlIds(bool first_screen_off) {
  std::vector<int> ids = {1, 223, 109, 110, 112, 2093, 2094, 218, 222};
  // Id 107 goes in at the second place only when the first screen is on, so with it off that
  // control is not destroyed.
  if (!first_screen_off) ids.insert(ids.begin() + 1, 107);
  return ids;
}

std::array<LayoutRect, 8> MainShadowPieceRects(int width, int height, int spread, int inset) {
  const int d = spread;
  const int a = inset;
  // g is the corner size. For 400 x 300, spread 10 and inset 4, g is 24, the shadow is 420 x 320,
  // and the top edge piece runs from x 24 to 396 and is 14 high.
  const int g = a + 2 * d;
  const int w = width;
  const int h = height;
  return {{
      {0, 0, g, g},                          // top-left
      {g, 0, w - a, a + d},                  // top edge
      {w - a, 0, w + 2 * d, g},              // top-right
      {d + w - a, g, w + 2 * d, h - a},      // right edge
      {w - a, h - a, w + 2 * d, h + 2 * d},  // bottom-right
      {g, d + h - a, w - a, h + 2 * d},      // bottom edge
      {0, h - a, g, h + 2 * d},              // bottom-left
      {0, g, a + d, h - a},                  // left edge
  }};
}

std::array<ShadowBand, 4> MainShadowBands(int width, int height, int spread, int picture_width, int picture_height) {
  const int d = spread;
  // t is the larger half of the spread: 10 gives 5 and 7 gives 4. Each band is t thick and lies
  // inside the window's own area, which starts at (d, d) in the shadow.
  const int t = d - d / 2;
  const int w = width;
  const int h = height;
  const int pw = picture_width;
  const int c = picture_height;
  return {{
      {{d, d, w + d, d + t}, {0, 0, pw, t}},
      {{d, d + t, d + t, h + d - t}, {0, t, t, c - t}},
      {{w + d - t, d + t, w + d, h + d - t}, {pw - t, t, pw, c - t}},
      {{d, h + d - t, w + d, h + d}, {0, c - t, pw, c}},
  }};
}

}  // namespace lite_installer
