/*
 * Wraps an owner-drawn button as a link. The constructor registers an accessibility proxy with the
 * link role and the given name, then attaches to the button's messages. Draw paints the link when
 * the parent forwards WM_DRAWITEM, and the message hook gives it a hand cursor.
 */
#include "lite_installer/ui/link_label_win.h"

#include <utility>

#include "lite_installer/ui/drawing_win.h"

namespace lite_installer {

namespace {

constexpr long kRoleLink = 30;

}  // namespace

LinkLabel::LinkLabel(HWND button, HFONT font, COLORREF colour, BYTE alpha, ResourceBitmap background,
                     const std::wstring& name)
    : font_(font), colour_(colour), alpha_(alpha), background_(std::move(background)) {
  proxy_ = std::make_unique<AccessibleProxy>(button);
  proxy_->Set(kRoleLink, name, std::wstring());
  Attach(button);
}

LinkLabel::~LinkLabel() {
  Detach();
  proxy_.reset();
}

void LinkLabel::Draw(const DRAWITEMSTRUCT& item) const {
  DrawBackgroundSlice(item.hDC, window(), background_);
  // Text beyond 255 characters is cut off; the last slot is kept for the terminator.
  wchar_t text[256] = {};
  const int length = ::GetWindowTextW(window(), text, 256);
  AlphaText(item.hDC, item.rcItem, std::wstring(text, length), font_, colour_, alpha_, 0);
  if (item.itemState & ODS_FOCUS) ::DrawFocusRect(item.hDC, &item.rcItem);
}

bool LinkLabel::ProcessWindowMessage(HWND, UINT message, WPARAM, LPARAM, LRESULT* result) {
  // Only the cursor message is handled; returning TRUE stops default processing from putting back
  // the arrow cursor.
  if (message != WM_SETCURSOR) return false;
  ::SetCursor(::LoadCursorW(nullptr, IDC_HAND));
  *result = TRUE;
  return true;
}

}  // namespace lite_installer
