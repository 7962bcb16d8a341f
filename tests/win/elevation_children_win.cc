// Child roles for the elevation tests. Their parameters travel in environment variables: the
// installer rebuilds a copy's command line from its switches, which would drop plain arguments.
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "base/log_statement.h"
#include "base/utf_string.h"
#include "lite_installer/elevation/execute_as_admin_win.h"
#include "lite_installer/secure_environment_result.h"
#include "lite_installer/secure_environment_win.h"
#include "test_support_win.h"
#include "zovuzerivo/file_logger.h"

namespace {

void AppendLine(const std::wstring& path, const std::string& line) {
  HANDLE file = ::CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                              0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  const std::string text = line + "\n";
  DWORD written = 0;
  ::WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  ::CloseHandle(file);
}

}  // namespace

// Start-up's secure-environment step as the entry point takes it, with the system's DLL-search
// functions (KORVEL_SECURE_ENV_REAL=1) or, by default, as on a system that lacks them. Appends
// "result=R exit=E self=PATH cwd=DIR" to KORVEL_SECURE_ENV_RECORD, then exits as start-up would, or,
// where start-up goes on, with KORVEL_SECURE_ENV_EXIT.
int SecureEnvironmentChild(const std::vector<std::wstring>&) {
  int exit_code = 0;
  const int result = test::EnvironmentVariable(L"KORVEL_SECURE_ENV_REAL") == L"1"
                         ? lite_installer::EnsureSecureEnvironment(&exit_code)
                         : lite_installer::EnsureSecureEnvironment(lite_installer::DllSearchFunctions(), &exit_code);
  wchar_t cwd[MAX_PATH] = {};
  ::GetCurrentDirectoryW(MAX_PATH, cwd);
  AppendLine(test::EnvironmentVariable(L"KORVEL_SECURE_ENV_RECORD"),
             "result=" + std::to_string(result) + " exit=" + std::to_string(exit_code) +
                 " self=" + base::WideToUtf8(test::SelfPath()) + " cwd=" + base::WideToUtf8(cwd));
  const lite_installer::SecureEnvironmentAction action = lite_installer::ActOnSecureEnvironment(result, exit_code);
  if (action.exit) return action.exit_code;
  const std::wstring go_on_exit = test::EnvironmentVariable(L"KORVEL_SECURE_ENV_EXIT");
  return go_on_exit.empty() ? 0 : std::stoi(go_on_exit);
}

// The elevated copy, logging to KORVEL_ELEVATED_LOG.
int ExecuteAsAdminChild(const std::vector<std::wstring>&) {
  const std::wstring log = test::EnvironmentVariable(L"KORVEL_ELEVATED_LOG");
  if (!log.empty()) base::InstallLogSink(std::make_unique<zovuzerivo::FileLogger>(log, zovuzerivo::kLogFileMaxSize));
  return lite_installer::ExecuteAsAdmin();
}
