/*
 * Paints sprite buttons during their parent's custom-draw notification. Each button draws the
 * parent's background under itself, then one state column of its sprite, then an optional focus
 * rectangle. ImageButton copies the column at sprite size. StretchButton scales the column's two
 * caps to the button's height, stretches the middle across its width, and writes the window text
 * on top.
 */
#include "lite_installer/ui/image_button_win.h"

#include <string>
#include <utility>

#include "lite_installer/ui/control_rules.h"
#include "lite_installer/ui/drawing_win.h"

namespace lite_installer {

ImageButton::ImageButton(HWND button, ResourceBitmap sprite, ResourceBitmap background)
    : button_(button), sprite_(std::move(sprite)), background_(std::move(background)) {}

LRESULT ImageButton::OnCustomDraw(const NMCUSTOMDRAW& draw, int focus_inset) {
  // Only the pre-erase stage draws. CDRF_SKIPDEFAULT at every stage keeps the system from erasing
  // or painting the button. A pressed button shows column 2 even while hot.
  if (draw.dwDrawStage == CDDS_PREERASE) {
    const bool pressed = (draw.uItemState & CDIS_SELECTED) != 0;
    const int column = ButtonStateColumn(pressed, (draw.uItemState & CDIS_HOT) != 0);
    DrawBackgroundSlice(draw.hdc, button_, background_);
    DrawState(draw.hdc, draw.rc, column, pressed);
    if ((draw.uItemState & CDIS_FOCUS) && show_focus_) {
      RECT focus = draw.rc;
      ::InflateRect(&focus, -focus_inset, -focus_inset);
      ::DrawFocusRect(draw.hdc, &focus);
    }
  }
  return CDRF_SKIPDEFAULT;
}

// Copies one column at its own size to (0, 0) and ignores |rect|. With a 72-pixel-wide sprite each
// column is 24 wide, so the hot column 1 starts at source x 24.
void ImageButton::DrawState(HDC dc, const RECT& /*rect*/, int column, bool /*pressed*/) {
  const int width = column_width();
  sprite_.Draw(dc, 0, 0, width, column_height(), column * width, 0, width, column_height());
}

StretchButton::StretchButton(HWND button, ResourceBitmap sprite, ResourceBitmap background, HFONT font, COLORREF colour,
                             int cap_width)
    : ImageButton(button, std::move(sprite), std::move(background)),
      font_(font),
      colour_(colour),
      cap_width_(cap_width) {}

void StretchButton::DrawState(HDC dc, const RECT& rect, int column, bool pressed) {
  const int width = rect.right - rect.left;
  const int height = rect.bottom - rect.top;
  const int column_w = column_width();
  const int sprite_h = column_height();
  if (column_w > 0 && sprite_h > 0 && height > 0) {
    // The caps keep their proportions at the button's height; the middle stretches.
    const int cap = cap_width_ * height / sprite_h;
    const int source_x = column * column_w;
    // The stretched middle goes first and reaches one pixel under each cap: a stretched picture's edge
    // column is not always covered whole (Wine leaves it empty), and the caps then close the seam.
    sprite().Draw(dc, cap - 1, 0, width - 2 * cap + 2, height, source_x + cap_width_, 0, column_w - 2 * cap_width_,
                  sprite_h);
    sprite().Draw(dc, 0, 0, cap, height, source_x, 0, cap_width_, sprite_h);
    sprite().Draw(dc, width - cap, 0, cap, height, source_x + column_w - cap_width_, 0, cap_width_, sprite_h);
  }
  // Text longer than 255 characters is cut short. Text is drawn even when the sprite is empty, and
  // a pressed button moves it down one pixel.
  wchar_t text[256] = {};
  const int length = ::GetWindowTextW(window(), text, 256);
  if (length > 0) {
    RECT text_rect = rect;
    if (pressed) ::OffsetRect(&text_rect, 0, 1);
    HGDIOBJ old = ::SelectObject(dc, font_);
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, colour_);
    ::DrawTextW(dc, text, length, &text_rect, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
    ::SelectObject(dc, old);
  }
}

}  // namespace lite_installer
