/*
 * Runs a dialog template modally, or wraps an existing window, by swapping in a window procedure
 * that sends each message to ProcessWindowMessage before the procedure it replaced. The dialog
 * object sits in a window property that Attach sets and both static procedures look up; DoModal
 * passes the object in through WM_INITDIALOG's lparam. Messages the handler leaves go on to the
 * replaced procedure, which for a dialog calls DialogProcedure, where dragging is tracked.
 */
#include "lite_installer/ui/dialog_window_win.h"

#include <windowsx.h>

#include "lite_installer/ui/control_rules.h"

namespace lite_installer {

namespace {

// The window's dialog object lives in a property of the window.
constexpr wchar_t kDialogProperty[] = L"korvel.lite.dialog";

LayoutRect ToLayout(const RECT& rect) { return {rect.left, rect.top, rect.right, rect.bottom}; }

}  // namespace

// Restores the procedure and drops the property, so no message reaches this object once it is
// gone.
DialogWindow::~DialogWindow() { Detach(); }

INT_PTR DialogWindow::DoModal(HWND parent) {
  if (!parent) parent = ::GetActiveWindow();
  // |this| arrives as WM_INITDIALOG's lparam; the result is the dialog's end value, or -1 when the
  // box could not be created.
  return ::DialogBoxParamW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(GetDialogId()), parent, &DialogProcedure,
                           reinterpret_cast<LPARAM>(this));
}

void DialogWindow::Attach(HWND window) {
  window_ = window;
  ::SetPropW(window, kDialogProperty, this);
  // The previous procedure is kept: unhandled messages go on to it, and Detach puts it back.
  replaced_ = reinterpret_cast<WNDPROC>(
      ::SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&SubclassProcedure)));
}

void DialogWindow::Detach() {
  if (!window_) return;
  // A destroyed window has nothing left to restore, so only the fields are cleared.
  if (::IsWindow(window_)) {
    if (replaced_) ::SetWindowLongPtrW(window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(replaced_));
    ::RemovePropW(window_, kDialogProperty);
  }
  window_ = nullptr;
  replaced_ = nullptr;
}

// static
DialogWindow* DialogWindow::FromWindow(HWND window) {
  return static_cast<DialogWindow*>(::GetPropW(window, kDialogProperty));
}

void DialogWindow::CenterWindow(HWND reference) {
  RECT own = {};
  ::GetWindowRect(window_, &own);
  const int width = own.right - own.left;
  const int height = own.bottom - own.top;
  const LONG style = ::GetWindowLongW(window_, GWL_STYLE);
  LayoutRect bounds;
  LayoutRect centre;
  if (!(style & WS_CHILD)) {
    if (!reference) reference = ::GetWindow(window_, GW_OWNER);
    const LONG reference_style = reference ? ::GetWindowLongW(reference, GWL_STYLE) : 0;
    // A hidden or minimised reference gives no useful place, so the window is then centred on the
    // work area itself.
    if (!(reference_style & WS_VISIBLE) || (reference_style & WS_MINIMIZE)) reference = nullptr;
    MONITORINFO monitor = {};
    monitor.cbSize = sizeof(monitor);
    ::GetMonitorInfoW(::MonitorFromWindow(reference ? reference : window_, MONITOR_DEFAULTTONEAREST), &monitor);
    bounds = ToLayout(monitor.rcWork);
    RECT reference_rect = monitor.rcWork;
    if (reference) ::GetWindowRect(reference, &reference_rect);
    centre = ToLayout(reference_rect);
  } else {
    // A child is placed in its parent's client coordinates, and the reference's client area is
    // mapped into them so that centre and bounds share one system.
    HWND parent = ::GetParent(window_);
    RECT client = {};
    ::GetClientRect(parent, &client);
    bounds = ToLayout(client);
    RECT reference_rect = client;
    if (reference) {
      ::GetClientRect(reference, &reference_rect);
      ::MapWindowPoints(reference, parent, reinterpret_cast<POINT*>(&reference_rect), 2);
    }
    centre = ToLayout(reference_rect);
  }
  const Point origin = CentredOrigin(width, height, centre, bounds);
  ::SetWindowPos(window_, nullptr, origin.x, origin.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// static
LRESULT CALLBACK DialogWindow::SubclassProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  DialogWindow* dialog = FromWindow(window);
  if (!dialog) return ::DefWindowProcW(window, message, wparam, lparam);
  LRESULT result = 0;
  // Read before the handler runs, because the handler may detach the dialog and clear replaced_.
  const WNDPROC replaced = dialog->replaced_;
  if (dialog->ProcessWindowMessage(window, message, wparam, lparam, &result)) return result;
  return ::CallWindowProcW(replaced, window, message, wparam, lparam);
}

// static
INT_PTR CALLBACK DialogWindow::DialogProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_INITDIALOG) {
    auto* dialog = reinterpret_cast<DialogWindow*>(lparam);
    // The subclass is not yet in place when WM_INITDIALOG is sent, so it is attached here and the
    // handler is given this message directly.
    dialog->Attach(window);
    LRESULT ignored = 0;
    dialog->ProcessWindowMessage(window, WM_INITDIALOG, wparam, lparam, &ignored);
    // No initial keyboard focus from the dialog manager.
    return FALSE;
  }
  DialogWindow* dialog = FromWindow(window);
  if (!dialog) return FALSE;
  switch (message) {
    // Reached only for clicks on the dialog's own surface that the handler left alone. The point
    // is kept in screen coordinates, which stay valid while the window moves under the cursor, and
    // capture keeps the moves coming outside the window.
    case WM_LBUTTONDOWN: {
      dialog->dragging_ = true;
      POINT point = {GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)};
      ::ClientToScreen(window, &point);
      dialog->drag_from_ = point;
      ::SetCapture(window);
      break;
    }
    case WM_MOUSEMOVE:
      if (dialog->dragging_) {
        POINT point = {GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)};
        ::ClientToScreen(window, &point);
        RECT rect = {};
        ::GetWindowRect(window, &rect);
        ::MoveWindow(window, rect.left + point.x - dialog->drag_from_.x, rect.top + point.y - dialog->drag_from_.y,
                     rect.right - rect.left, rect.bottom - rect.top, TRUE);
        // The window shifts by the cursor's offset from the last point, which then becomes the new
        // start: from (100, 100) to (105, 98) moves it 5 right and 2 up.
        dialog->drag_from_ = point;
        // Handed to the handler directly, and only once the message has been registered
        // (non-zero).
        if (dialog->move_message_) {
          LRESULT ignored = 0;
          dialog->ProcessWindowMessage(window, dialog->move_message_, 0, 0, &ignored);
        }
      }
      break;
    case WM_LBUTTONUP:
      ::ReleaseCapture();
      dialog->dragging_ = false;
      break;
    default:
      break;
  }
  return FALSE;
}

}  // namespace lite_installer
