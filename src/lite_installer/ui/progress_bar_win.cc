/*
 * Wraps an existing progress control. The constructor sets up an accessible proxy before
 * subclassing, SetPos moves the control and the proxy's value together, and WM_PAINT redraws the
 * bar from the fill and track pictures over the background slice. The range and position stay in
 * the control, and painting reads them back with messages.
 */
#include "lite_installer/ui/progress_bar_win.h"

#include <commctrl.h>

#include <string>
#include <utility>

#include "base/decimal_text.h"
#include "lite_installer/ui/control_rules.h"
#include "lite_installer/ui/drawing_win.h"

namespace lite_installer {

namespace {

constexpr long kRoleProgressBar = 48;

}  // namespace

CustomProgressBar::CustomProgressBar(HWND bar, ResourceBitmap fill, ResourceBitmap track, ResourceBitmap background)
    : fill_(std::move(fill)), track_(std::move(track)), background_(std::move(background)) {
  proxy_ = std::make_unique<AccessibleProxy>(bar);
  proxy_->Set(kRoleProgressBar, std::wstring(), std::wstring());
  Attach(bar);
}

CustomProgressBar::~CustomProgressBar() {
  // The proxy subclassed the bar first: it goes after this object's own procedure is gone.
  Detach();
  proxy_.reset();
}

void CustomProgressBar::SetRange(int low, int high) {
  ::SendMessageW(window(), PBM_SETRANGE, 0, MAKELPARAM(low, high));
}

void CustomProgressBar::SetPos(int position) {
  ::SendMessageW(window(), PBM_SETPOS, static_cast<WPARAM>(position), 0);
  // Position 42 gives "42%" whatever the range; the event tells screen readers to read the value
  // again.
  proxy_->set_value(base::DecimalWide(position) + L"%");
  ::NotifyWinEvent(EVENT_OBJECT_VALUECHANGE, window(), OBJID_CLIENT, CHILDID_SELF);
}

int CustomProgressBar::GetPos() const { return static_cast<int>(::SendMessageW(window(), PBM_GETPOS, 0, 0)); }

void CustomProgressBar::Paint(HDC dc, const RECT& rect) const {
  DrawBackgroundSlice(dc, window(), background_);
  // PBM_GETRANGE returns the low bound for TRUE and the high bound for FALSE.
  const int low = static_cast<int>(::SendMessageW(window(), PBM_GETRANGE, TRUE, 0));
  const int high = static_cast<int>(::SendMessageW(window(), PBM_GETRANGE, FALSE, 0));
  const int width = rect.right - rect.left;
  const int height = rect.bottom - rect.top;
  const int filled = ProgressFillWidth(width, GetPos(), low, high);
  // Copied at their scaled size, not stretched.
  if (filled > 0) fill_.Draw(dc, 0, 0, filled, height, 0, 0, filled, height);
  // Both pictures are read at the bar's own x, so the fill and track pieces meet at |filled| as
  // one picture would.
  if (filled < width) track_.Draw(dc, filled, 0, width - filled, height, filled, 0, width - filled, height);
}

bool CustomProgressBar::ProcessWindowMessage(HWND window, UINT message, WPARAM, LPARAM, LRESULT* result) {
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT paint;
      HDC dc = ::BeginPaint(window, &paint);
      RECT rect = {};
      ::GetClientRect(window, &rect);
      // Without a background picture Paint draws straight into the window; otherwise BufferedPaint
      // gives Paint a memory DC and a local rectangle.
      if (background_.empty()) {
        Paint(dc, rect);
      } else {
        BufferedPaint(dc, rect, [this](HDC memory, const RECT& local) { Paint(memory, local); });
      }
      ::EndPaint(window, &paint);
      *result = 0;
      return true;
    }
    // Erasing is skipped because Paint covers the client area, and colour changes are swallowed
    // because the pictures set the colours.
    case WM_ERASEBKGND:
    case PBM_SETBARCOLOR:
    case PBM_SETBKCOLOR:
      *result = 0;
      return true;
    default:
      return false;
  }
}

}  // namespace lite_installer
