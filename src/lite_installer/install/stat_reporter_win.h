// The installer's statistics: the standing parameters and the sender that delivers each event.
#ifndef LITE_INSTALLER_INSTALL_STAT_REPORTER_WIN_H_
#define LITE_INSTALLER_INSTALL_STAT_REPORTER_WIN_H_

#include <memory>
#include <string>
#include <string_view>

#include "base/critical_section_win.h"
#include "install_util/async_http_request_sender_win.h"
#include "installer/util/install_stat_params.h"
#include "installer/util/install_stat_sender_win.h"

namespace lite_installer {

// Used from the install thread and the window's thread at once: each call is whole on its own.
class StatReporter {
 public:
  StatReporter();
  // |request_sender| replaces the network sender (tests).
  explicit StatReporter(std::unique_ptr<install_util::AsyncHttpRequestSender> request_sender);
  StatReporter(const StatReporter&) = delete;
  StatReporter& operator=(const StatReporter&) = delete;
  ~StatReporter();

  void SetParam(installer::StatParam param, std::string_view utf8_value);
  std::wstring GetParam(installer::StatParam param) const;
  // Queues the event with |extra| parameters; false when the sender could not take it.
  bool Send(const installer::StatParams& extra);
  // The same for the installer window's dialog events, which go to their own request.
  bool SendDialogEvent(const installer::StatParams& extra);
  void StoreInstallStat();

 private:
  // Guards the parameters, and the event kind from a dialog event's start to its end; events are
  // handed to the sender under it, so they leave in the order they were built.
  mutable base::CriticalSection lock_;
  // The destructor ends the parameters first, then the sender.
  std::unique_ptr<install_util::AsyncHttpRequestSender> request_sender_;
  std::unique_ptr<installer::InstallStatSender> stat_sender_;
};

}  // namespace lite_installer

#endif  // LITE_INSTALLER_INSTALL_STAT_REPORTER_WIN_H_
