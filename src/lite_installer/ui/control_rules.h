// The arithmetic of the custom controls, without a window: which sprite column a button or check
// box state shows, how much of the progress bar is filled, and where a centred window goes.
#ifndef LITE_INSTALLER_UI_CONTROL_RULES_H_
#define LITE_INSTALLER_UI_CONTROL_RULES_H_

#include "lite_installer/ui/installation_window_layout.h"

namespace lite_installer {

// Buttons: 0 normal, 1 hot, 2 pressed (pressed wins).
int ButtonStateColumn(bool selected, bool hot);
// Check boxes: the button's column, plus 3 when checked.
int CheckBoxStateIndex(bool selected, bool hot, bool checked);

// Pixels of fill for |position| in low..high over |width|, clamped to 0..width; 0 for an empty range.
int ProgressFillWidth(int width, int position, int low, int high);

// The top-left corner of a |width| x |height| window centred on |centre| and kept inside |bounds|
// (when it is larger than the bounds, its left and top edges stay inside).
struct Point {
  int x = 0;
  int y = 0;
};
Point CentredOrigin(int width, int height, const LayoutRect& centre, const LayoutRect& bounds);

}  // namespace lite_installer

#endif  // LITE_INSTALLER_UI_CONTROL_RULES_H_
