// A check box drawn from a sprite of six states (unchecked and checked, each normal, hot and
// pressed) with a label that may hold links. It is drawn on the parent's custom-draw notification;
// without visual styles (no custom draw) it is owner-drawn and keeps its state itself.
#ifndef LITE_INSTALLER_UI_IMAGE_CHECK_BOX_WIN_H_
#define LITE_INSTALLER_UI_IMAGE_CHECK_BOX_WIN_H_

#include <windows.h>

#include <commctrl.h>

#include <string>
#include <vector>

#include "lite_installer/ui/resource_bitmap_win.h"

namespace lite_installer {

class ImageCheckBox {
 public:
  // The sprite's inset inside the control, in pixels (not scaled).
  static constexpr int kInset = 4;

  // |own_draw|: the system has no visual styles, so the control is owner-drawn (BS_OWNERDRAW added).
  ImageCheckBox(HWND button, ResourceBitmap sprite, ResourceBitmap background, HFONT font, bool checked, bool own_draw);

  void Toggle();
  bool IsChecked() const;
  // The label's height with its margins, once laid out.
  int PreferredHeight() const { return preferred_height_; }

  // Lays |markup| out in |rect| (parent coordinates) right of the sprite, |gap| pixels from it; link
  // pieces take the ids of |link_ids| in turn (a piece without an id is left out).
  void LayoutLabel(const std::wstring& markup, const RECT& rect, const std::vector<int>& link_ids, int gap,
                   int top_margin, int bottom_margin);
  // Moves the link controls (found by id in the parent) to their places.
  void PlaceLinks() const;

  // Custom draw (pre-erase) and owner draw: sprite, label, focus.
  LRESULT OnCustomDraw(const NMCUSTOMDRAW& draw);
  void OnDrawItem(const DRAWITEMSTRUCT& item);

  HWND window() const { return button_; }
  void set_show_focus(bool show) { show_focus_ = show; }

  struct Piece {
    std::wstring text;
    RECT rect;    // plain pieces: relative to the control; links: in the parent
    int link_id;  // 0 for plain text
  };
  const std::vector<Piece>& pieces() const { return pieces_; }

 private:
  void Draw(HDC dc, int state_index, bool focus);

  const HWND button_;
  const ResourceBitmap sprite_;
  const ResourceBitmap background_;
  const HFONT font_;
  const bool own_draw_;
  bool checked_;
  bool show_focus_ = false;
  std::vector<Piece> pieces_;
  int preferred_height_ = 0;
};

}  // namespace lite_installer

#endif  // LITE_INSTALLER_UI_IMAGE_CHECK_BOX_WIN_H_
