// The main window's soft drop shadow: a layered popup the window owns, a few pixels larger than the
// window on every side, painted once from the theme's eight shadow pictures. Being owned, it lies
// above the window; from Windows 8 on it also repeats thin bands of the window's own picture along
// the window's edges, so the window's rim looks the same under it. Its centre is transparent and lets
// clicks through.
#ifndef LITE_INSTALLER_UI_WINDOW_SHADOW_WIN_H_
#define LITE_INSTALLER_UI_WINDOW_SHADOW_WIN_H_

#include <windows.h>

#include <array>

#include "lite_installer/ui/resource_bitmap_win.h"

namespace lite_installer {

class WindowShadow {
 public:
  // The shadow reaches this many design pixels beyond the window.
  static constexpr int kSpread = 8;

  // |pieces|: top-left, top edge, top-right, right edge, bottom-right, bottom edge, bottom-left, left
  // edge. |inset|: how far the pieces reach into the window (scaled). |with_bands|: Windows 8 and later.
  WindowShadow(std::array<ResourceBitmap, 8> pieces, int inset, double factor, bool with_bands);
  WindowShadow(const WindowShadow&) = delete;
  WindowShadow& operator=(const WindowShadow&) = delete;
  ~WindowShadow();

  // Creates the shadow for |owner| (the first time) and paints it, with bands of |picture| (the
  // picture the window shows now) when it has bands.
  void Draw(HWND owner, const ResourceBitmap& picture);
  // Paints the bands of |picture| again (when the shadow has them and exists).
  void Update(HWND owner, const ResourceBitmap& picture);
  // Follows the owner's rectangle.
  void Move(HWND owner);
  void Show();
  void Hide();

  HWND window() const { return window_; }
  int spread() const { return spread_; }

 private:
  void Paint(HWND owner, const ResourceBitmap& picture);

  const std::array<ResourceBitmap, 8> pieces_;
  const int inset_;
  const int spread_;
  const bool with_bands_;
  HWND window_ = nullptr;
};

}  // namespace lite_installer

#endif  // LITE_INSTALLER_UI_WINDOW_SHADOW_WIN_H_
