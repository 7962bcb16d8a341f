// Running setup: directly as a hidden child process (setup_launcher_win.h), or through the elevated
// copy of the installer.
#include <utility>

#include "base/log_statement.h"
#include "lite_installer/command_line.h"
#include "lite_installer/elevation/delayed_params_win.h"
#include "lite_installer/elevation/elevated_process_holder_win.h"
#include "lite_installer/install/installer.h"
#include "lite_installer/switches.h"

namespace lite_installer {

namespace {

// Tells setup who started it.
constexpr char kSourceLite[] = "lite";

}  // namespace

bool Installer::RunModuleInElevatedProcess() {
  LOG(INFO) << "Started waiting the elevated installer has finished its work.";
  const bool success = elevated_process_ && elevated_process_->RunModule(stop_event());
  LOG(INFO) << "The elevated installer has finished, success=" << (success ? 1 : 0);
  return success;
}

bool Installer::RunModule(const std::wstring& module_path, const CommandLine& command_line) {
  CommandLine setup_command_line(command_line);
  setup_command_line.SetProgram(module_path);
  setup_command_line.AppendSwitchASCII(switches::kSource, kSourceLite);
  return RunModuleAndWait(nullptr, setup_command_line.GetCommandLineString(), &result_);
}

bool Installer::RunModuleAndWait(const wchar_t* application_name, const std::wstring& command_line,
                                 int32_t* exit_code) {
  return setup_launcher_.RunAndWait(ui_, application_name, command_line, exit_code);
}

void Installer::SetElevatedProcess(std::unique_ptr<ElevatedProcessHolder> holder) {
  // The old copy is dealt with (cancelled, awaited) before the new holder takes its place.
  elevated_process_.reset();
  elevated_process_ = std::move(holder);
}

}  // namespace lite_installer
