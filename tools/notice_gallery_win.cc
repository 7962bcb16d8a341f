// Shows every notice kind in the given languages and saves each as it appears on the screen (with
// its shadow) to OUT_DIR\notice_<kind>_<language>.bmp. For a display (Xvfb under Wine's X11 driver):
// scripts/notice_screenshots.sh runs it and turns the pictures into PNG files.
//
// Usage: notice_gallery.exe OUT_DIR [LANGUAGE_ID ...]   (default: 1033 1049 1041)
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "lite_installer/config/language.h"
#include "lite_installer/graphics_runtime_win.h"
#include "lite_installer/ui/installation_window_theme_win.h"
#include "lite_installer/ui/notice_dialog_win.h"
#include "screen_capture_win.h"

namespace {

constexpr int kKinds[] = {0, 1, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14};
constexpr UINT_PTR kCaptureTimer = 1;

std::wstring g_path;
int g_ticks = 0;
bool g_saved = false;

// Writes the screen's pixels under |rect| as a 24-bit BMP file.
BOOL CALLBACK FindNotice(HWND window, LPARAM found) {
  DWORD process = 0;
  ::GetWindowThreadProcessId(window, &process);
  wchar_t class_name[16] = {};
  ::GetClassNameW(window, class_name, 16);
  if (process == ::GetCurrentProcessId() && std::wstring(class_name) == L"#32770" && ::IsWindowVisible(window)) {
    *reinterpret_cast<HWND*>(found) = window;
    return FALSE;
  }
  return TRUE;
}

void CALLBACK Capture(HWND, UINT, UINT_PTR timer, DWORD) {
  HWND notice = nullptr;
  ::EnumWindows(&FindNotice, reinterpret_cast<LPARAM>(&notice));
  // A few ticks for the notice and its shadow to be painted.
  if (!notice || ++g_ticks < 10) return;
  ::KillTimer(nullptr, timer);
  RECT rect = {};
  ::GetWindowRect(notice, &rect);
  ::InflateRect(&rect, 8, 8);
  g_saved = SaveScreenRect(rect, g_path);
  ::EndDialog(notice, 213);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 2) {
    fwprintf(stderr, L"usage: notice_gallery.exe OUT_DIR [LANGUAGE_ID ...]\n");
    return 2;
  }
  const std::wstring out_dir = argv[1];
  std::vector<WORD> languages;
  for (int i = 2; i < argc; ++i) languages.push_back(static_cast<WORD>(std::wcstoul(argv[i], nullptr, 10)));
  if (languages.empty()) languages = {1033, 1049, 1041};

  lite_installer::GraphicsRuntime runtime;
  int failures = 0;
  for (const WORD language : languages) {
    lite_installer::ThemeInputs inputs;
    inputs.language_id = language;
    inputs.language_code = lite_installer::LanguageIdToCode(language);
    // The faces the notices ask for, registered as the window's theme does.
    const lite_installer::InstallationWindowThemeBase theme(inputs, nullptr, 1.0);
    const lite_installer::NoticeDialogFactory factory(language, inputs, 1.0, nullptr);
    for (const int kind : kKinds) {
      const std::unique_ptr<lite_installer::NoticeDialog> notice =
          factory.CreateNotice(kind, L"C:\\Users\\someone\\AppData\\Local\\Temp\\lite_installer.log");
      g_path = out_dir + L"\\notice_" + std::to_wstring(kind) + L"_" +
               std::wstring(inputs.language_code.begin(), inputs.language_code.end()) + L".bmp";
      g_ticks = 0;
      g_saved = false;
      const UINT_PTR timer = ::SetTimer(nullptr, kCaptureTimer, 50, &Capture);
      notice->DoModal(nullptr);
      ::KillTimer(nullptr, timer);
      if (!g_saved) {
        fwprintf(stderr, L"not saved: %ls\n", g_path.c_str());
        ++failures;
      }
    }
  }
  return failures == 0 ? 0 : 1;
}
