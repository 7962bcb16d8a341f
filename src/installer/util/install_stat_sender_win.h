// The installation's statistics parameters as one installer process sees them: seeded from what an
// earlier process of the same installation left in the registry, and from the machine.
#ifndef INSTALLER_UTIL_INSTALL_STAT_SENDER_WIN_H_
#define INSTALLER_UTIL_INSTALL_STAT_SENDER_WIN_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "installer/util/install_stat_params.h"

namespace installer {

// The host name of the address a download was redirected to, for the "redirect" parameter; none for
// an empty or unparsable address.
std::optional<std::wstring> RedirectHost(const std::wstring& url);

class InstallStatSender {
 public:
  // |installer_type| 0 is this installer ("lite").
  explicit InstallStatSender(int32_t installer_type = 0);
  InstallStatSender(const InstallStatSender&) = delete;
  InstallStatSender& operator=(const InstallStatSender&) = delete;
  // Removes the persisted parameters: the installation they describe is over for this process.
  ~InstallStatSender();

  void SetParam(StatParam param, std::string_view utf8_value) { params_.SetParam(param, utf8_value); }
  std::wstring GetParam(StatParam param) const { return params_.GetParam(param); }
  void SetEventKind(StatEventKind kind) { params_.SetEventKind(kind); }
  std::wstring GetQueryUrl(const StatParams& extra) const;
  // Writes the parameters as "install_stat", for a later process of this installation.
  void StoreInstallStat() const;

  const InstallStatParams& params() const { return params_; }

 private:
  InstallStatParams params_;
  const int32_t installer_type_;
};

}  // namespace installer

#endif  // INSTALLER_UTIL_INSTALL_STAT_SENDER_WIN_H_
