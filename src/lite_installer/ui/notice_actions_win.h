// What a notice's first button does in this program: open an address in the user's browser, or
// start the browser that is installed already.
#ifndef LITE_INSTALLER_UI_NOTICE_ACTIONS_WIN_H_
#define LITE_INSTALLER_UI_NOTICE_ACTIONS_WIN_H_

#include <string>

#include "lite_installer/ui/notice_dialog_win.h"

namespace lite_installer {

// The actions for a brand (its country's site) and a distribution's download page address.
NoticeDialog::ActionRunner MakeNoticeActions(const std::string& brand_id, const std::string& download_page_url);

// Starts browser.exe of the installed browser (the user's installation first). False when none is
// installed or it cannot start.
bool StartInstalledBrowser();

}  // namespace lite_installer

#endif  // LITE_INSTALLER_UI_NOTICE_ACTIONS_WIN_H_
