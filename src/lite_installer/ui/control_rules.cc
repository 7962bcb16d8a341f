/*
 * Pure layout and state arithmetic for the custom-drawn controls.
 */
#include "lite_installer/ui/control_rules.h"

#include <algorithm>
#include <cstdint>

namespace lite_installer {

int ButtonStateColumn(bool selected, bool hot) {
  if (selected) return 2;
  return hot ? 1 : 0;
}

int CheckBoxStateIndex(bool selected, bool hot, bool checked) {
  // Checked states follow the three unchecked ones: hot and checked gives 1 + 3 = 4.
  return ButtonStateColumn(selected, hot) + (checked ? 3 : 0);
}

int ProgressFillWidth(int width, int position, int low, int high) {
  // A range of nothing would divide by zero: nothing is filled.
  if (high <= low || width <= 0) return 0;
  // Widened to 64 bits so width times range cannot overflow. Width 200 with position 30 in 0..120
  // fills 50, and positions out of range clamp to 0..width.
  const int64_t fill = int64_t{width} * (int64_t{position} - low) / (int64_t{high} - low);
  return static_cast<int>(std::clamp<int64_t>(fill, 0, width));
}

Point CentredOrigin(int width, int height, const LayoutRect& centre, const LayoutRect& bounds) {
  const auto place = [](int size, int centre_low, int centre_high, int low, int high) {
    // Centred on the centre rectangle, then pulled back to end at the high edge; if it is still
    // too big, the low edge wins.
    int origin = (centre_low + centre_high) / 2 - size / 2;
    if (origin + size > high) origin = high - size;
    return std::max(origin, low);
  };
  return {place(width, centre.left, centre.right, bounds.left, bounds.right),
          place(height, centre.top, centre.bottom, bounds.top, bounds.bottom)};
}

}  // namespace lite_installer
