// Buttons drawn from sprites of three states side by side (normal, hot, pressed) when their parent
// gets the button's custom-draw notification; the system never paints them.
//
// ImageButton draws its state's column at its own size (the close cross, the minimise button).
// StretchButton stretches the column's middle to its width between two fixed caps and draws its
// text on it (the notice's buttons).
#ifndef LITE_INSTALLER_UI_IMAGE_BUTTON_WIN_H_
#define LITE_INSTALLER_UI_IMAGE_BUTTON_WIN_H_

#include <windows.h>

#include <commctrl.h>

#include <utility>

#include "lite_installer/ui/resource_bitmap_win.h"

namespace lite_installer {

class ImageButton {
 public:
  // |background| is the parent's picture, stretched over its client area (may be empty).
  ImageButton(HWND button, ResourceBitmap sprite, ResourceBitmap background);
  virtual ~ImageButton() = default;

  // Handles the custom-draw notification: draws at the pre-erase stage, and always answers
  // CDRF_SKIPDEFAULT. |focus_inset|: where a focus rectangle would go.
  LRESULT OnCustomDraw(const NMCUSTOMDRAW& draw, int focus_inset);

  HWND window() const { return button_; }
  int column_width() const { return sprite_.Width() / 3; }
  int column_height() const { return sprite_.Height(); }
  void set_show_focus(bool show) { show_focus_ = show; }
  // The picture under the button from now on (the progress screen's current slide).
  void set_background(ResourceBitmap background) { background_ = std::move(background); }

 protected:
  virtual void DrawState(HDC dc, const RECT& rect, int column, bool pressed);
  const ResourceBitmap& sprite() const { return sprite_; }

 private:
  const HWND button_;
  const ResourceBitmap sprite_;
  ResourceBitmap background_;
  bool show_focus_ = false;
};

class StretchButton : public ImageButton {
 public:
  // |cap_width| in window pixels of the sprite's height; the text is drawn in |font| and |colour|.
  StretchButton(HWND button, ResourceBitmap sprite, ResourceBitmap background, HFONT font, COLORREF colour,
                int cap_width);

 protected:
  void DrawState(HDC dc, const RECT& rect, int column, bool pressed) override;

 private:
  const HFONT font_;
  const COLORREF colour_;
  const int cap_width_;
};

}  // namespace lite_installer

#endif  // LITE_INSTALLER_UI_IMAGE_BUTTON_WIN_H_
