// The messages the main window takes from other processes (setup and the new browser) and from its
// own drag code, registered by name, and the window's private messages that carry the installer's
// news from its threads to the window's.
#ifndef LITE_INSTALLER_UI_MAIN_WINDOW_MESSAGES_WIN_H_
#define LITE_INSTALLER_UI_MAIN_WINDOW_MESSAGES_WIN_H_

#include <windows.h>

namespace lite_installer {

// Private messages, posted to the window only.
// wParam: the bar's new position in percent.
inline constexpr UINT kProgressMessage = WM_APP + 100;
// The installation ended well.
inline constexpr UINT kInstallFinishedMessage = WM_APP + 102;
// wParam: the installation's error code.
inline constexpr UINT kInstallErrorMessage = WM_APP + 103;
// Setup runs and can no longer be cancelled.
inline constexpr UINT kHideCancelButtonMessage = WM_APP + 104;

struct MainWindowMessages {
  static constexpr wchar_t kSetInstallProgress[] = L"korvel.lite.set_install_progress";
  static constexpr wchar_t kSetImportProgress[] = L"korvel.lite.set_import_progress";
  static constexpr wchar_t kCloseWindow[] = L"korvel.lite.close_window";
  static constexpr wchar_t kHigherVersionExist[] = L"korvel.higher_version_exist";
  static constexpr wchar_t kMoveWindow[] = L"korvel.lite.move_window";
  static constexpr wchar_t kCorpUserHigherVersionExist[] = L"korvel.corp.user_higher_version_exist";
  static constexpr wchar_t kCorpUserBrowserExists[] = L"korvel.corp.user_browser_exists";
  static constexpr wchar_t kCorporateBrowserExists[] = L"korvel.corporate_browser_exists";

  // All eight, registered with the system.
  static MainWindowMessages Register();

  // Lets setup's progress, the close request and the higher-version notice through the filter that
  // keeps messages of less trusted processes out.
  void AllowSetupMessages(HWND window) const;
  // The move message and setup's two questions of a corporate installation. The corporate browser's
  // notice stays filtered.
  void AllowMoreMessages(HWND window) const;

  UINT set_install_progress = 0;
  UINT set_import_progress = 0;
  UINT close_window = 0;
  UINT higher_version_exist = 0;
  UINT move_window = 0;
  UINT corp_user_higher_version_exist = 0;
  UINT corp_user_browser_exists = 0;
  UINT corporate_browser_exists = 0;
};

}  // namespace lite_installer

#endif  // LITE_INSTALLER_UI_MAIN_WINDOW_MESSAGES_WIN_H_
