// Arrow keys between the first screen's two main controls: Left or Up on the Install button moves
// the focus to the licence link, Right or Down on the licence link moves it back. A keyboard hook of
// the window's thread sees each key twice (pressed and released); the focus moves on the second.
// One hook in the process at a time (the main window's); it goes with its object.
#ifndef LITE_INSTALLER_UI_ARROW_KEY_FOCUS_HOOK_WIN_H_
#define LITE_INSTALLER_UI_ARROW_KEY_FOCUS_HOOK_WIN_H_

#include <windows.h>

namespace lite_installer {

class ArrowKeyFocusHook {
 public:
  ArrowKeyFocusHook(HWND install_button, HWND licence_link);
  ArrowKeyFocusHook(const ArrowKeyFocusHook&) = delete;
  ArrowKeyFocusHook& operator=(const ArrowKeyFocusHook&) = delete;
  ~ArrowKeyFocusHook();

  bool installed() const { return hook_ != nullptr; }
  // One notification of |key| (the hook's own entry; tests call it directly).
  void OnKey(WPARAM key);

 private:
  static LRESULT CALLBACK HookProcedure(int code, WPARAM wparam, LPARAM lparam);

  const HWND install_button_;
  const HWND licence_link_;
  HHOOK hook_ = nullptr;
  // Flipped by every notification of a key that applies; the focus moves when it flips back.
  bool back_pending_ = false;
  bool forward_pending_ = false;
};

}  // namespace lite_installer

#endif  // LITE_INSTALLER_UI_ARROW_KEY_FOCUS_HOOK_WIN_H_
