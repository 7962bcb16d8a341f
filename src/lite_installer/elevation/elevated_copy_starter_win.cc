#include "lite_installer/elevation/elevated_copy_starter_win.h"

#include <memory>
#include <string>
#include <utility>

#include "base/log_statement.h"
#include "base/windows_version.h"
#include "lite_installer/command_line.h"
#include "lite_installer/contract.h"
#include "lite_installer/elevation/elevated_process_holder_win.h"
#include "lite_installer/elevation/elevation_decisions.h"
#include "lite_installer/elevation/uac_util_win.h"
#include "lite_installer/install/window_statistics_win.h"

namespace lite_installer {

namespace {

constexpr wchar_t kUacDeclinedButton[] = L"uac_declined";

ShellExecuteExFunction g_shell_execute = &::ShellExecuteExW;

}  // namespace

HWND CreatePromptOwnerWindow(bool visible) {
  HWND window = ::CreateWindowExW(WS_EX_TOOLWINDOW, L"STATIC", L"", WS_POPUP | (visible ? WS_VISIBLE : 0), 0, 0, 0, 0,
                                  nullptr, nullptr, ::GetModuleHandleW(nullptr), nullptr);
  if (!window) return nullptr;
  MONITORINFO monitor_info = {};
  monitor_info.cbSize = sizeof(monitor_info);
  if (::GetMonitorInfoW(::MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &monitor_info)) {
    const RECT& area = monitor_info.rcMonitor;
    ::MoveWindow(window, (area.left + area.right) / 2, (area.top + area.bottom) / 2, 0, 0, FALSE);
  }
  if (visible) ::SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, SWP_SHOWWINDOW | SWP_NOMOVE | SWP_NOSIZE);
  return window;
}

void SetShellExecuteExForTesting(ShellExecuteExFunction shell_execute) {
  g_shell_execute = shell_execute ? shell_execute : &::ShellExecuteExW;
}

ElevatedCopyStarter::ElevatedCopyStarter(const CommandLine& own_command_line, WindowStatistics* statistics)
    : own_command_line_(own_command_line), statistics_(statistics) {}

ElevatedCopyStarter::~ElevatedCopyStarter() = default;

bool ElevatedCopyStarter::NeedStart() const {
  const ElevationCheck check = CheckNeedStartThisProcessAsAdmin(
      InstallUACUtil::IsUserAnAdminGroup(::GetCurrentProcess()), base::GetWindowsVersion(), own_command_line_);
  if (!check.need) LOG(INFO) << check.reason;
  return check.need;
}

bool ElevatedCopyStarter::Start(const std::wstring& setup_command_line) {
  const CommandLine elevated = BuildElevatedCommandLine(own_command_line_, ::GetCurrentProcessId(), setup_command_line);
  // The program as this process was started, not looked up again.
  const std::wstring file = own_command_line_.GetProgram();
  const std::wstring parameters = RenderParametersOnly(elevated);

  HWND prompt_window = CreatePromptOwnerWindow(true);
  // The previous copy goes first: it must be told to cancel and be gone before the new events are
  // made, or the new copy would meet the old copy's events in their old state.
  SetHolder(nullptr);
  SetHolder(Installer::ElevatedProcessHolder::Create());
  if (!holder_->HasEvents()) {
    // Without its own events the copy could be released or cancelled by someone else: no prompt.
    LOG_ERROR_WITH_CODE(::GetLastError()) << "Cannot create the events of the elevated installer.";
    SetHolder(nullptr);
    if (prompt_window) ::DestroyWindow(prompt_window);
    return false;
  }

  SHELLEXECUTEINFOW info = {};
  info.cbSize = sizeof(info);
  info.fMask = SEE_MASK_NOCLOSEPROCESS;
  info.hwnd = prompt_window;
  info.lpVerb = L"runas";
  info.lpFile = file.c_str();
  info.lpParameters = parameters.c_str();
  info.nShow = SW_SHOW;
  if (g_shell_execute(&info)) {
    holder_->SetProcess(info.hProcess, prompt_window);
    return true;
  }

  // Declined or failed: counted, remembered for setup, and the installation goes on unelevated.
  statistics_->ReportClickedButton(kUacDeclinedButton);
  SetHolder(nullptr);
  uac_declined_ = reinterpret_cast<INT_PTR>(info.hInstApp) == SE_ERR_ACCESSDENIED;
  if (prompt_window) ::DestroyWindow(prompt_window);
  return false;
}

void ElevatedCopyStarter::SetHolder(std::unique_ptr<Installer::ElevatedProcessHolder> holder) {
  // The old copy is dealt with (cancelled, awaited) before the new holder takes its place.
  holder_.reset();
  holder_ = std::move(holder);
}

bool ElevatedCopyStarter::AreUacNotificationsEnabled() const {
  return uac_notifications_query_ ? uac_notifications_query_() : InstallUACUtil::AreUACNotificationsEnabled();
}

}  // namespace lite_installer
