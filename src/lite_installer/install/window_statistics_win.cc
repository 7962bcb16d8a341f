/*
 * Turns the window's clicks into statistics through a shared reporter: button, link and check-box
 * clicks go out as dialog events, the Install click as an ordinary event, and browser presence as
 * a standing parameter.
 */
#include "lite_installer/install/window_statistics_win.h"

#include "installer/util/install_stat_params.h"
#include "lite_installer/install/stat_reporter_win.h"

namespace lite_installer {

void WindowStatistics::ReportClickedButton(const std::wstring& name) {
  // Whether the event was queued is not passed on to the caller.
  reporter_->SendDialogEvent(installer::DialogEvent(installer::DialogChoice::kClickedButton, name));
}

void WindowStatistics::ReportClickedLink(const std::wstring& address) {
  reporter_->SendDialogEvent(installer::DialogEvent(installer::DialogChoice::kClickedLink, address));
}

void WindowStatistics::ReportChosenCheckbox(const std::wstring& name) {
  reporter_->SendDialogEvent(installer::DialogEvent(installer::DialogChoice::kChosenCheckbox, name));
}

void WindowStatistics::ReportInstallButtonClicked(bool checkbox_default, bool checkbox_sendstat) {
  reporter_->Send(installer::InstallButtonClickedEvent(checkbox_default, checkbox_sendstat));
}

void WindowStatistics::SetBrowserPresence(const std::string& presence) {
  reporter_->SetParam(installer::StatParam::kBrowserPresent, presence);
}

}  // namespace lite_installer
