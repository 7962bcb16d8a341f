// A link of the window's texts: an owner-drawn button with a hand cursor, its text blended at the
// link's opacity over the window's background. Screen readers know it as a link with its text.
// The click reaches the parent as the button's command.
#ifndef LITE_INSTALLER_UI_LINK_LABEL_WIN_H_
#define LITE_INSTALLER_UI_LINK_LABEL_WIN_H_

#include <windows.h>

#include <memory>
#include <string>

#include "lite_installer/ui/accessible_proxy_win.h"
#include "lite_installer/ui/dialog_window_win.h"
#include "lite_installer/ui/resource_bitmap_win.h"

namespace lite_installer {

class LinkLabel : public DialogWindow {
 public:
  // |name|: what screen readers read (the link's words without its markup).
  LinkLabel(HWND button, HFONT font, COLORREF colour, BYTE alpha, ResourceBitmap background, const std::wstring& name);
  ~LinkLabel() override;

  // Draws the link for the parent's WM_DRAWITEM.
  void Draw(const DRAWITEMSTRUCT& item) const;

 protected:
  bool ProcessWindowMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam, LRESULT* result) override;
  int GetDialogId() const override { return 0; }

 private:
  const HFONT font_;
  const COLORREF colour_;
  const BYTE alpha_;
  const ResourceBitmap background_;
  std::unique_ptr<AccessibleProxy> proxy_;
};

}  // namespace lite_installer

#endif  // LITE_INSTALLER_UI_LINK_LABEL_WIN_H_
