// The window's own statistics: what the user clicked and whether the browser is installed already.
// They go through the installation's statistics reporter, with its standing parameters.
#ifndef LITE_INSTALLER_INSTALL_WINDOW_STATISTICS_WIN_H_
#define LITE_INSTALLER_INSTALL_WINDOW_STATISTICS_WIN_H_

#include <string>

namespace lite_installer {

class StatReporter;

class WindowStatistics {
 public:
  // |reporter| must outlive this object.
  explicit WindowStatistics(StatReporter* reporter) : reporter_(reporter) {}

  // A button, a link (its address) or a check box the user clicked, as dialog events.
  void ReportClickedButton(const std::wstring& name);
  void ReportClickedLink(const std::wstring& address);
  void ReportChosenCheckbox(const std::wstring& name);
  // The Install click with the states of the two check boxes.
  void ReportInstallButtonClicked(bool checkbox_default, bool checkbox_sendstat);
  // "none", "user" or "corporate": a standing parameter of every later event.
  void SetBrowserPresence(const std::string& presence);

 private:
  StatReporter* const reporter_;
};

}  // namespace lite_installer

#endif  // LITE_INSTALLER_INSTALL_WINDOW_STATISTICS_WIN_H_
