/*
 * Fills the shared parameters on Windows. The constructor first parses the "install_stat" value
 * that an earlier process left under the browser key. It then overwrites the launch flag, user id,
 * installer version and type with fresh values, and fills "old_ver" only when the persisted data
 * lacked it. StoreInstallStat writes the map back. The destructor always deletes that value, so a
 * later process must read it while this object is still alive.
 */
#include "installer/util/install_stat_sender_win.h"

#include <windows.h>
#include <wininet.h>

#include "base/scoped_handle_win.h"
#include "base/utf_string.h"
#include "installer/util/file_version_win.h"
#include "installer/util/registry_util_win.h"
#include "installer/util/url_escape.h"
#include "installer/util/endpoints.h"
#include "zovuzerivo/user_id.h"

namespace installer {

namespace {

constexpr wchar_t kInstallStatValue[] = L"install_stat";
constexpr wchar_t kSuccessLaunchValue[] = L"InstallerSuccessLaunchCmdLine";

// "true" when the browser started by a finished installation still holds its event.
const wchar_t* WasLaunched() {
  // A missing or short recorded command line yields no name and therefore "false".
  const std::optional<std::wstring> name = LaunchEventName(ReadBrowserValue(kSuccessLaunchValue));
  if (!name) return L"false";
  // Opening with SYNCHRONIZE only tests whether the event exists. ScopedHandle closes it on
  // return.
  const base::ScopedHandle event(::OpenEventW(SYNCHRONIZE, FALSE, name->c_str()));
  return event.IsValid() ? L"true" : L"false";
}

std::wstring OwnPath() {
  wchar_t path[MAX_PATH * 2];
  const DWORD length = ::GetModuleFileNameW(nullptr, path, sizeof(path) / sizeof(path[0]));
  // A null module gives this executable's path. A result that fills the whole buffer may be
  // truncated and is returned as empty, like the 0 a failure returns.
  return std::wstring(path, length < sizeof(path) / sizeof(path[0]) ? length : 0);
}

}  // namespace

std::optional<std::wstring> RedirectHost(const std::wstring& url) {
  if (url.empty()) return std::nullopt;
  wchar_t canonical[kUrlSegmentBufferLength];
  DWORD canonical_length = kUrlSegmentBufferLength;
  // The URL is canonicalised first. InternetCrackUrlW with ICU_DECODE then copies the decoded host
  // into the fixed buffer, and a zero host length means no host.
  if (!::InternetCanonicalizeUrlW(url.c_str(), canonical, &canonical_length, ICU_BROWSER_MODE)) return std::nullopt;
  wchar_t host[kUrlSegmentBufferLength];
  URL_COMPONENTSW components = {};
  components.dwStructSize = sizeof(components);
  components.lpszHostName = host;
  components.dwHostNameLength = kUrlSegmentBufferLength;
  if (!::InternetCrackUrlW(canonical, 0, ICU_DECODE, &components) || components.dwHostNameLength == 0)
    return std::nullopt;
  return std::wstring(host, components.dwHostNameLength);
}

InstallStatSender::InstallStatSender(int32_t installer_type) : installer_type_(installer_type) {
  const std::wstring persisted = ReadBrowserValue(kInstallStatValue);
  // Parsing comes first, so the values set below win over persisted ones. The only persisted value
  // kept is "old_ver".
  if (!persisted.empty()) ParseInstallStat(persisted, &params_.mutable_params());

  params_.Set("launched", WasLaunched());
  params_.Set("ui", base::Utf8ToWide(zovuzerivo::StripUserIdBraces(zovuzerivo::GetUserId())));
  if (!params_.Has("old_ver")) {
    // "kpv" takes precedence over "pv". When both are missing, "old_ver" is stored as empty, which
    // SetupAction treats as a new installation.
    std::wstring old_version = ReadBrowserValue(L"kpv");
    if (old_version.empty()) old_version = ReadBrowserValue(L"pv");
    params_.Set("old_ver", old_version);
  }
  params_.Set("lite_ver", GetFileVersionString(OwnPath()));  // "0.0.0.0" without version information
  params_.Set("installer_type", installer_type_ == 0 ? L"lite" : L"unknown");
}

InstallStatSender::~InstallStatSender() { RemoveBrowserValue(kInstallStatValue); }

std::wstring InstallStatSender::GetQueryUrl(const StatParams& extra) const {
  return params_.GetQueryUrl(extra, installer::endpoints::kStatisticsHost);
}

void InstallStatSender::StoreInstallStat() const {
  StoreBrowserValue(kInstallStatValue, SerializeInstallStat(params_.params()));
}

}  // namespace installer
