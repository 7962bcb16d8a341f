/*
 * Moves the focus between the Install button and the licence link on arrow keys through a thread
 * keyboard hook, whose static procedure reaches the one installed object through g_thread_hook.
 */
#include "lite_installer/ui/arrow_key_focus_hook_win.h"

namespace lite_installer {

namespace {

// The hook of this thread, if any: hook procedures get no context of their own. Only the window thread touches it.
ArrowKeyFocusHook* g_thread_hook = nullptr;

}  // namespace

ArrowKeyFocusHook::ArrowKeyFocusHook(HWND install_button, HWND licence_link)
    : install_button_(install_button), licence_link_(licence_link) {
  // A second object constructed while a hook exists installs nothing and reports installed()
  // false.
  if (g_thread_hook) return;
  hook_ = ::SetWindowsHookExW(WH_KEYBOARD, &HookProcedure, nullptr, ::GetCurrentThreadId());
  if (hook_) g_thread_hook = this;
}

ArrowKeyFocusHook::~ArrowKeyFocusHook() {
  if (!hook_) return;
  ::UnhookWindowsHookEx(hook_);
  g_thread_hook = nullptr;
}

void ArrowKeyFocusHook::OnKey(WPARAM key) {
  const HWND focus = ::GetFocus();
  if ((key == VK_LEFT || key == VK_UP) && focus == install_button_ && licence_link_) {
    // The press flips this to true, and the release flips it back to false; only then does the
    // focus move.
    back_pending_ = !back_pending_;
    if (!back_pending_) ::SetFocus(licence_link_);
  } else if ((key == VK_RIGHT || key == VK_DOWN) && focus == licence_link_ && install_button_) {
    forward_pending_ = !forward_pending_;
    if (!forward_pending_) ::SetFocus(install_button_);
  }
}

// static
LRESULT CALLBACK ArrowKeyFocusHook::HookProcedure(int code, WPARAM wparam, LPARAM lparam) {
  if (code == HC_ACTION && g_thread_hook) g_thread_hook->OnKey(wparam);
  // Every notification goes on to the other hooks unchanged.
  return ::CallNextHookEx(nullptr, code, wparam, lparam);
}

}  // namespace lite_installer
