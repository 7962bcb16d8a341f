/*
 * Registers the installer's named window messages and lets chosen ones through the window's
 * message filter. Register fills each field from its name; AllowSetupMessages and
 * AllowMoreMessages then pass a set of those ids to AllowWindowMessage for one window.
 */
#include "lite_installer/ui/main_window_messages_win.h"

#include "lite_installer/system_helpers_win.h"

namespace lite_installer {

// static
MainWindowMessages MainWindowMessages::Register() {
  // Every process that registers the same name gets the same id, so setup and this window agree on
  // each message without sharing a header value.
  MainWindowMessages messages;
  messages.set_install_progress = ::RegisterWindowMessageW(kSetInstallProgress);
  messages.set_import_progress = ::RegisterWindowMessageW(kSetImportProgress);
  messages.close_window = ::RegisterWindowMessageW(kCloseWindow);
  messages.higher_version_exist = ::RegisterWindowMessageW(kHigherVersionExist);
  messages.move_window = ::RegisterWindowMessageW(kMoveWindow);
  messages.corp_user_higher_version_exist = ::RegisterWindowMessageW(kCorpUserHigherVersionExist);
  messages.corp_user_browser_exists = ::RegisterWindowMessageW(kCorpUserBrowserExists);
  messages.corporate_browser_exists = ::RegisterWindowMessageW(kCorporateBrowserExists);
  return messages;
}

void MainWindowMessages::AllowSetupMessages(HWND window) const {
  // corporate_browser_exists is in neither this list nor the next one.
  for (UINT message : {set_import_progress, close_window, set_install_progress, higher_version_exist}) {
    AllowWindowMessage(window, message);
  }
}

void MainWindowMessages::AllowMoreMessages(HWND window) const {
  for (UINT message : {move_window, corp_user_higher_version_exist, corp_user_browser_exists}) {
    AllowWindowMessage(window, message);
  }
}

}  // namespace lite_installer
