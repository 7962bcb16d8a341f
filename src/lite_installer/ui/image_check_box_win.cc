/*
 * Draws a six-state sprite check box with a wrapped label. LayoutLabel measures and splits the
 * label into plain pieces, drawn with the box, and link pieces. PlaceLinks then moves the separate
 * link controls onto those pieces. Without visual styles the control becomes owner-drawn and its
 * checked state lives in checked_.
 */
#include "lite_installer/ui/image_check_box_win.h"

#include <utility>

#include "lite_installer/ui/control_rules.h"
#include "lite_installer/ui/drawing_win.h"
#include "lite_installer/ui/link_markup.h"

namespace lite_installer {

namespace {

// Plain label text is black, blended at 168 of 255, with one extra pixel between lines.
constexpr COLORREF kLabelColour = RGB(0, 0, 0);
constexpr BYTE kLabelAlpha = 168;
constexpr int kLineSpacing = 1;

}  // namespace

ImageCheckBox::ImageCheckBox(HWND button, ResourceBitmap sprite, ResourceBitmap background, HFONT font, bool checked,
                             bool own_draw)
    : button_(button),
      sprite_(std::move(sprite)),
      background_(std::move(background)),
      font_(font),
      own_draw_(own_draw),
      checked_(checked) {
  // An owner-drawn button keeps no check state, so checked_ carries it; with visual styles the
  // control's own state is used, and Toggle does nothing.
  if (checked) ::SendMessageW(button, BM_SETCHECK, BST_CHECKED, 0);
  if (own_draw) {
    const LONG_PTR style = ::GetWindowLongPtrW(button, GWL_STYLE);
    ::SetWindowLongPtrW(button, GWL_STYLE, (style & ~static_cast<LONG_PTR>(BS_TYPEMASK)) | BS_OWNERDRAW);
  }
}

void ImageCheckBox::Toggle() {
  if (own_draw_) checked_ = !checked_;
}

bool ImageCheckBox::IsChecked() const {
  if (own_draw_) return checked_;
  return ::SendMessageW(button_, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void ImageCheckBox::LayoutLabel(const std::wstring& markup, const RECT& rect, const std::vector<int>& link_ids, int gap,
                                int top_margin, int bottom_margin) {
  pieces_.clear();
  // One state column is a sixth of the sprite. With rect.left 58, a 96-pixel sprite and gap 8, the
  // label starts at 58 + 4 + 16 + 8 = 86.
  const int label_left = rect.left + kInset + sprite_.Width() / 6 + gap;
  const int label_top = rect.top + top_margin;
  HWND parent = ::GetParent(button_);
  HDC dc = ::GetDC(parent);
  HGDIOBJ old = ::SelectObject(dc, font_);
  const auto measure = [dc](const std::wstring& text) {
    SIZE size = {};
    ::GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
    return static_cast<int>(size.cx);
  };
  // Measured in the parent's DC with the label font selected; lines wrap at the room between the
  // label's left edge and |rect|'s right edge.
  const std::vector<PlacedRun> runs = LinkMarkup::Wrap(LinkMarkup::Split(markup), measure, rect.right - label_left);
  ::SelectObject(dc, old);
  ::ReleaseDC(parent, dc);

  const int line_height = LineHeight(font_);
  size_t next_link = 0;
  for (const PlacedRun& run : runs) {
    const int x = label_left + run.x;
    const int y = label_top + run.line * (line_height + kLineSpacing);
    if (run.is_link) {
      if (next_link >= link_ids.size()) continue;  // no id left for it
      pieces_.push_back({run.text, RECT{x, y, x + run.width, y + line_height}, link_ids[next_link++]});
    } else {
      // Plain pieces are made relative to |rect|'s corner, because Draw paints them in the
      // control's own DC.
      pieces_.push_back(
          {run.text, RECT{x - rect.left, y - rect.top, x - rect.left + run.width, y - rect.top + line_height}, 0});
    }
  }
  const int last_line = runs.empty() ? 0 : LinkMarkup::LineCount(runs) - 1;
  // For n lines this is n line heights, plus n - 1 spacings, plus the margins. Two 16-pixel lines
  // with margins 5 and 5 give 16 + 17 + 10 = 43. An empty label still counts one line.
  preferred_height_ = line_height + last_line * (line_height + kLineSpacing) + top_margin + bottom_margin;
}

void ImageCheckBox::PlaceLinks() const {
  HWND parent = ::GetParent(button_);
  for (const Piece& piece : pieces_) {
    if (!piece.link_id) continue;
    ::SetWindowPos(::GetDlgItem(parent, piece.link_id), nullptr, piece.rect.left, piece.rect.top,
                   piece.rect.right - piece.rect.left, piece.rect.bottom - piece.rect.top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

void ImageCheckBox::Draw(HDC dc, int state_index, bool focus) {
  DrawBackgroundSlice(dc, button_, background_);
  const int column = sprite_.Width() / 6;
  sprite_.Draw(dc, kInset, kInset, column, sprite_.Height(), state_index * column, 0, column, sprite_.Height());
  for (const Piece& piece : pieces_) {
    // Link pieces are skipped here; their own controls paint them.
    if (!piece.link_id) AlphaText(dc, piece.rect, piece.text, font_, kLabelColour, kLabelAlpha, 0);
  }
  if (focus && show_focus_) {
    RECT rect = {};
    ::GetClientRect(button_, &rect);
    ::DrawFocusRect(dc, &rect);
  }
}

LRESULT ImageCheckBox::OnCustomDraw(const NMCUSTOMDRAW& draw) {
  if (draw.dwDrawStage == CDDS_PREERASE) {
    const int index =
        CheckBoxStateIndex((draw.uItemState & CDIS_SELECTED) != 0, (draw.uItemState & CDIS_HOT) != 0, IsChecked());
    Draw(draw.hdc, index, (draw.uItemState & CDIS_FOCUS) != 0);
  }
  return CDRF_SKIPDEFAULT;
}

void ImageCheckBox::OnDrawItem(const DRAWITEMSTRUCT& item) {
  // Owner draw reports no hot state, so only the pressed and checked columns appear. Custom draw
  // can show hot: checked and hot gives 1 + 3 = 4.
  const int index = CheckBoxStateIndex((item.itemState & ODS_SELECTED) != 0, false, IsChecked());
  Draw(item.hDC, index, (item.itemState & ODS_FOCUS) != 0);
}

}  // namespace lite_installer
