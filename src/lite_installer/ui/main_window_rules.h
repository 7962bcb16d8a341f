// The main window's arithmetic, without a window: how the installation's stages, the download and
// the new browser's import move the progress bar, the stage label beside it, which first-screen
// controls go when the progress screen comes, and where the pieces of the drop shadow go.
#ifndef LITE_INSTALLER_UI_MAIN_WINDOW_RULES_H_
#define LITE_INSTALLER_UI_MAIN_WINDOW_RULES_H_

#include <array>
#include <string>
#include <vector>

#include "lite_installer/ui/installation_window_layout.h"

namespace lite_installer {

// The bar's position for a fraction of the archive downloaded: 5 % to 40 %.
int DownloadProgressPercent(float fraction);
// The bar's position for one of setup's stage codes: 75 for stage 5, 79 for stage 7, 0 (leave the
// bar alone) for any other.
int InstallStageProgressPercent(int stage);
// The bar's position for the new browser's import at |percent|: 80 % to 100 %.
int ImportProgressPercent(int percent);

// The string id of the stage word for a position: downloading up to 40, installing up to 90, almost
// done above.
int StageStringId(int percent);
// "<stage> <percent>%".
std::wstring FormatStageLabel(const std::wstring& stage, int percent);

// The first screen's controls, removed when the progress screen comes. The title stays when the
// first screen is off: it shows the installation's own title until the first slide changes.
std::vector<int> FirstScreenControlIds(bool first_screen_off);

// The drop shadow around a |width| x |height| window, |spread| pixels wide on every side, whose
// pieces overlap the window by |inset| pixels. In the shadow's own coordinates, in the order
// top-left, top edge, top-right, right edge, bottom-right, bottom edge, bottom-left, left edge.
std::array<LayoutRect, 8> MainShadowPieceRects(int width, int height, int spread, int inset);

// The four bands of the window's own picture the shadow repeats along the window's edges (it lies
// above the window, which owns it): where each goes in the shadow, and which part of a picture of
// |picture_width| x |picture_height| it shows. Top, left, right, bottom.
struct ShadowBand {
  LayoutRect target;
  LayoutRect source;
};
std::array<ShadowBand, 4> MainShadowBands(int width, int height, int spread, int picture_width, int picture_height);

}  // namespace lite_installer

#endif  // LITE_INSTALLER_UI_MAIN_WINDOW_RULES_H_
