/*
 * Serializes every statistics call under one critical section around two objects: an installer
 * stat sender, which holds the standing parameters and builds the query URLs, and an asynchronous
 * HTTP sender that queues those URLs. Dialog events borrow the reinstall-dialog event kind only
 * while their URL is built and queued.
 */
#include "lite_installer/install/stat_reporter_win.h"

#include <utility>

namespace lite_installer {

StatReporter::StatReporter() : StatReporter(std::make_unique<install_util::AsyncHttpRequestSender>()) {}

StatReporter::StatReporter(std::unique_ptr<install_util::AsyncHttpRequestSender> request_sender)
    : request_sender_(std::move(request_sender)), stat_sender_(std::make_unique<installer::InstallStatSender>(0)) {}

StatReporter::~StatReporter() {
  // The stat sender is destroyed before the request sender, the order the header describes.
  stat_sender_.reset();
  request_sender_.reset();
}

void StatReporter::SetParam(installer::StatParam param, std::string_view utf8_value) {
  const base::ScopedCriticalSection hold(&lock_);
  stat_sender_->SetParam(param, utf8_value);
}

std::wstring StatReporter::GetParam(installer::StatParam param) const {
  const base::ScopedCriticalSection hold(&lock_);
  return stat_sender_->GetParam(param);
}

bool StatReporter::Send(const installer::StatParams& extra) {
  const base::ScopedCriticalSection hold(&lock_);
  return request_sender_->SendUrlAsync(stat_sender_->GetQueryUrl(extra));
}

bool StatReporter::SendDialogEvent(const installer::StatParams& extra) {
  const base::ScopedCriticalSection hold(&lock_);
  stat_sender_->SetEventKind(installer::StatEventKind::kReinstallDialog);
  const bool sent = request_sender_->SendUrlAsync(stat_sender_->GetQueryUrl(extra));
  // Restored under the same lock, so every other event is built with the extended-stat kind.
  stat_sender_->SetEventKind(installer::StatEventKind::kExtendedStat);
  return sent;
}

void StatReporter::StoreInstallStat() {
  const base::ScopedCriticalSection hold(&lock_);
  stat_sender_->StoreInstallStat();
}

}  // namespace lite_installer
