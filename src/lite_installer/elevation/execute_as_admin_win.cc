#include "lite_installer/elevation/execute_as_admin_win.h"

#include <windows.h>

#include <string>

#include "base/log_statement.h"
#include "base/scoped_handle_win.h"
#include "lite_installer/command_line.h"
#include "lite_installer/elevation/delayed_params_win.h"
#include "lite_installer/elevation/elevated_installer_ui_win.h"
#include "lite_installer/elevation/elevated_process_holder_win.h"
#include "lite_installer/elevation/elevation_decisions.h"
#include "lite_installer/elevation/pinned_archive_win.h"
#include "lite_installer/exit_codes.h"
#include "lite_installer/install/setup_launcher_win.h"
#include "lite_installer/install/verify_setup_archive_win.h"
#include "lite_installer/switches.h"

namespace lite_installer {

int ExecuteAsAdmin() {
  const CommandLine& own = *CommandLine::ForCurrentProcess();
  const std::wstring setup_command_line_text = own.GetSwitchValue(switches::kSetupCmdLine);
  const std::string parent_id_text = own.GetSwitchValueASCII(switches::kParentInstallerProcessId);
  uint32_t parent_id = 0;
  if (!ParseProcessId(parent_id_text, &parent_id)) {
    LOG_ERROR_WITH_CODE(::GetLastError()) << "Suspicious process id=" << parent_id_text;
    return kExitElevatedFailure;
  }

  const base::ScopedHandle parent(::OpenProcess(SYNCHRONIZE, TRUE, parent_id));
  LOG(INFO) << "Start installer as admin";
  CommandLine setup_command_line = CommandLine::FromString(setup_command_line_text);

  const base::ScopedHandle go(::OpenEventA(SYNCHRONIZE, FALSE, Installer::ElevatedProcessHolder::kGoEventName));
  const base::ScopedHandle cancel(::OpenEventA(SYNCHRONIZE, FALSE, Installer::ElevatedProcessHolder::kCancelEventName));
  // A handle that could not be opened fails the wait, which ends the copy like a cancel.
  const HANDLE handles[] = {go.Get(), cancel.Get(), parent.Get()};
  const DWORD wait_result = ::WaitForMultipleObjects(3, handles, FALSE, INFINITE);
  if (wait_result != WAIT_OBJECT_0) {
    LOG_ERROR_WITH_CODE(::GetLastError())
        << "Installer started as admin has been unexpectedly synced, wr=" << wait_result;
    return kExitElevatedFailure;
  }

  // The parent wrote the block before it set go. Anyone who can map this file's image could have
  // written it too, so the archive it names is trusted only once this process has pinned the file
  // against change and verified it itself.
  ReadDelayedParams(&setup_command_line);
  const std::wstring archive_path = setup_command_line.GetProgram();
  PinnedArchive archive;
  switch (archive.Pin(archive_path)) {
    case PinnedArchive::Result::kPinned:
      break;
    case PinnedArchive::Result::kNotLocal:
      LOG_ERROR_WITH_CODE(::GetLastError()) << "Browser archive " << archive_path << " is not a local file";
      return kExitElevatedFailure;
    case PinnedArchive::Result::kCannotOpen:
      LOG_ERROR_WITH_CODE(::GetLastError()) << "Browser archive " << archive_path << " does not exist";
      return kExitElevatedFailure;
  }

  const HWND parent_window = reinterpret_cast<HWND>(
      static_cast<uintptr_t>(ParseWindowHandle(setup_command_line.GetSwitchValue(switches::kProgressWindow))));
  ElevatedInstallerUi ui(parent_window);
  if (!VerifySetupArchive(archive_path)) {
    LOG_ERROR_WITH_CODE(::GetLastError()) << "Module verification failed: " << archive_path;
    return kExitElevatedFailure;
  }
  LOG(INFO) << "Verification succeeded: " << archive_path;
  // The archive stays pinned until setup, started from it, has ended. Nothing stops this copy but
  // setup's end: the installer that released it waits for it.
  SetupLauncher launcher(/*stop_event=*/nullptr);
  int32_t error_code = kExitNothingRan;
  const bool success = launcher.RunSetup(&ui, archive_path, setup_command_line, &error_code);
  LOG(INFO) << "RunModule results: success=" << (success ? 1 : 0) << " error_code=" << error_code;
  return success ? kExitElevatedSuccess : kExitElevatedFailure;
}

}  // namespace lite_installer
