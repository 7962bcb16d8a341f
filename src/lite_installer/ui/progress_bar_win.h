// The progress screen's bar: the standard progress control (screen readers know it), painted from
// two pictures, the fill up to the position and the track after it, over the window's background.
// Its accessible value is the position followed by "%".
#ifndef LITE_INSTALLER_UI_PROGRESS_BAR_WIN_H_
#define LITE_INSTALLER_UI_PROGRESS_BAR_WIN_H_

#include <windows.h>

#include <memory>

#include "lite_installer/ui/accessible_proxy_win.h"
#include "lite_installer/ui/dialog_window_win.h"
#include "lite_installer/ui/resource_bitmap_win.h"

namespace lite_installer {

class CustomProgressBar : public DialogWindow {
 public:
  // Attaches to |bar|, a progress control; |background| is its parent's picture (may be empty).
  CustomProgressBar(HWND bar, ResourceBitmap fill, ResourceBitmap track, ResourceBitmap background);
  ~CustomProgressBar() override;

  void SetRange(int low, int high);
  void SetPos(int position);
  int GetPos() const;

 protected:
  bool ProcessWindowMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam, LRESULT* result) override;
  int GetDialogId() const override { return 0; }

 private:
  void Paint(HDC dc, const RECT& rect) const;

  const ResourceBitmap fill_;
  const ResourceBitmap track_;
  const ResourceBitmap background_;
  std::unique_ptr<AccessibleProxy> proxy_;
};

}  // namespace lite_installer

#endif  // LITE_INSTALLER_UI_PROGRESS_BAR_WIN_H_
