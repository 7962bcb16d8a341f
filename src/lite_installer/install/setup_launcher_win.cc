#include "lite_installer/install/setup_launcher_win.h"

#include <vector>

#include "base/log_statement.h"
#include "base/scoped_handle_win.h"
#include "lite_installer/command_line.h"
#include "lite_installer/elevation/delayed_params_win.h"
#include "lite_installer/exit_codes.h"
#include "lite_installer/install/installer_ui.h"
#include "lite_installer/install/setup_exit_code.h"
#include "lite_installer/switches.h"

namespace lite_installer {

namespace {

// Where the progress bar stands once setup runs.
constexpr int32_t kSetupStartedProgress = 40;
// How long setup may take to end once the installation was stopped while it ran.
constexpr DWORD kStoppedSetupGraceMs = 10000;
// Tells setup who started it.
constexpr char kSourceLite[] = "lite";

}  // namespace

bool SetupLauncher::RunAndWait(InstallerUi* ui, const wchar_t* application_name, const std::wstring& command_line,
                               int32_t* exit_code) {
  LOG(INFO) << "Run: " << command_line;
  if (exit_code) *exit_code = kExitNothingRan;

  // The system may write into the command line it is given.
  std::vector<wchar_t> writable(command_line.begin(), command_line.end());
  writable.push_back(L'\0');
  STARTUPINFOW startup_info = {};
  startup_info.cb = sizeof(startup_info);
  PROCESS_INFORMATION process_information = {};
  if (!create_process_(application_name, writable.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr,
                       &startup_info, &process_information)) {
    const DWORD error = ::GetLastError();
    if (error == ERROR_EXE_MACHINE_TYPE_MISMATCH) SetSetupErrorKind(SetupErrorKind::kMachineTypeMismatch);
    LOG_ERROR_WITH_CODE(error) << "Create process failed.";
    return false;
  }
  base::ScopedHandle process(process_information.hProcess);
  LOG(INFO) << "Process created: " << process_information.dwProcessId;
  if (ui) {
    ui->SetProgress(kSetupStartedProgress);
    ui->HideCancelButton();
  }
  ::CloseHandle(process_information.hThread);
  LOG(INFO) << "Wait for process finish.";

  // A stopped installation (the window closing) stops waiting: setup goes on by itself, and this
  // thread goes on to its summary instead of holding the window's close. Setup itself asks the
  // window to close on its way out, so it gets a moment to end first: then the run reports what
  // setup did, not a failure.
  const HANDLE handles[] = {process.Get(), stop_event_};
  DWORD wait = ::WaitForMultipleObjects(stop_event_ ? 2 : 1, handles, FALSE, INFINITE);
  if (wait == WAIT_OBJECT_0 + 1) wait = ::WaitForSingleObject(process.Get(), kStoppedSetupGraceMs);
  if (wait == WAIT_TIMEOUT) {
    LOG_ERROR_WITH_CODE(::GetLastError()) << "Stopped waiting for setup due to stop event.";
    return false;
  }
  if (wait != WAIT_OBJECT_0) {
    LOG_ERROR_WITH_CODE(::GetLastError()) << "Wait process failed.";
    return false;
  }
  if (!exit_code) return true;

  DWORD code = 0;
  const bool have_code = ::GetExitCodeProcess(process.Get(), &code) != FALSE;
  if (have_code) {
    *exit_code = static_cast<int32_t>(code);
  } else {
    LOG_ERROR_WITH_CODE(::GetLastError()) << "Get setup process exit code failed.";
  }
  LOG(INFO) << "Setup process exit with code: " << DescribeSetupExitCode(static_cast<uint32_t>(*exit_code));

  const SetupErrorKind kind = SetupErrorKindForExitCode(static_cast<uint32_t>(*exit_code));
  if (kind != SetupErrorKind::kNone) {
    SetSetupErrorKind(kind);
    return false;
  }
  return have_code;
}

bool SetupLauncher::RunSetup(InstallerUi* ui, const std::wstring& module_path, const CommandLine& command_line,
                             int32_t* exit_code) {
  CommandLine setup_command_line(command_line);
  setup_command_line.SetProgram(module_path);
  setup_command_line.AppendSwitchASCII(switches::kSource, kSourceLite);
  return RunAndWait(ui, nullptr, setup_command_line.GetCommandLineString(), exit_code);
}

}  // namespace lite_installer
