/*
 * Turns a notice's action into what it does. The runner either starts the browser that is already
 * installed, or opens the action's address through the shell; StartInstalledBrowser looks for the
 * user's installation first and then the system one.
 */
#include "lite_installer/ui/notice_actions_win.h"

#include <windows.h>

#include <shellapi.h>

#include "base/log_statement.h"
#include "base/scoped_handle_win.h"
#include "installer/util/existing_install_win.h"

namespace lite_installer {

// The lambda keeps its own copies of both strings, so the runner can outlive the caller's
// arguments.
NoticeDialog::ActionRunner MakeNoticeActions(const std::string& brand_id, const std::string& download_page_url) {
  return [brand_id, download_page_url](NoticeAction action) {
    if (action == NoticeAction::kStartInstalledBrowser) {
      StartInstalledBrowser();
      return;
    }
    const std::string url = NoticeActionUrl(action, brand_id, download_page_url);
    // An action that maps to no address does nothing.
    if (url.empty()) return;
    const auto result =
        reinterpret_cast<INT_PTR>(::ShellExecuteA(nullptr, "open", url.c_str(), nullptr, nullptr, SW_SHOW));
    // The shell reports failure as a value of 32 or below.
    if (result <= 32) LOG_ERROR_WITH_CODE(::GetLastError()) << "Cannot open " << url;
  };
}

bool StartInstalledBrowser() {
  std::wstring folder = installer::GetExistingInstallDir(installer::USER_LEVEL);
  if (folder.empty()) folder = installer::GetExistingInstallDir(installer::SYSTEM_LEVEL);
  if (folder.empty()) {
    LOG(WARNING) << "No installed browser to start";
    return false;
  }
  // The folder may lack a trailing backslash. The path is quoted so that a folder with spaces
  // still names one program.
  if (folder.back() != L'\\') folder += L'\\';
  std::wstring command_line = L"\"" + folder + L"browser.exe\"";
  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process = {};
  // CreateProcessW may write into its command line, so it gets the string's own writable buffer.
  if (!::CreateProcessW(nullptr, &command_line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
    LOG_ERROR_WITH_CODE(::GetLastError()) << "Cannot start " << command_line;
    return false;
  }
  // Both handles are only closed; the started browser is not waited on.
  base::ScopedHandle thread(process.hThread);
  base::ScopedHandle started(process.hProcess);
  return true;
}

}  // namespace lite_installer
