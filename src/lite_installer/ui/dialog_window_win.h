// The base of the installer's windows: a dialog from a template, run modally or attached to an
// existing window, whose messages go first to ProcessWindowMessage. Dialogs are dragged by any
// point of their own surface; a registered message tells the window it moved (for its shadow).
#ifndef LITE_INSTALLER_UI_DIALOG_WINDOW_WIN_H_
#define LITE_INSTALLER_UI_DIALOG_WINDOW_WIN_H_

#include <windows.h>

namespace lite_installer {

class DialogWindow {
 public:
  // The registered message a dragged dialog receives after each move.
  static constexpr wchar_t kMoveWindowMessage[] = L"korvel.lite.move_window";

  DialogWindow() = default;
  DialogWindow(const DialogWindow&) = delete;
  DialogWindow& operator=(const DialogWindow&) = delete;
  virtual ~DialogWindow();

  // Runs the dialog of GetDialogId modally over |parent| (null: the active window); its result.
  INT_PTR DoModal(HWND parent);
  // Routes |window|'s messages through ProcessWindowMessage first.
  void Attach(HWND window);
  // Gives the window its own procedure back (while it exists).
  void Detach();
  // Centres the window on |reference| (null: its owner, if visible) within the work area of the
  // nearest monitor, or within its parent for a child window.
  void CenterWindow(HWND reference);

  HWND window() const { return window_; }
  // The dialog whose messages |window| routes, if any.
  static DialogWindow* FromWindow(HWND window);

 protected:
  // True when the message was handled; |result| is then its result.
  virtual bool ProcessWindowMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam, LRESULT* result) = 0;
  virtual int GetDialogId() const = 0;
  // The move message's id (0 before it is registered).
  UINT move_message() const { return move_message_; }
  void RegisterMoveMessage() { move_message_ = ::RegisterWindowMessageW(kMoveWindowMessage); }

 private:
  static INT_PTR CALLBACK DialogProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  static LRESULT CALLBACK SubclassProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

  HWND window_ = nullptr;
  WNDPROC replaced_ = nullptr;
  bool dragging_ = false;
  POINT drag_from_ = {};
  UINT move_message_ = 0;
};

}  // namespace lite_installer

#endif  // LITE_INSTALLER_UI_DIALOG_WINDOW_WIN_H_
