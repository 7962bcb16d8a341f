// Runs the browser's setup program as a hidden child process, waits for it (or stops waiting when
// the installation is stopped; setup then goes on by itself) and judges its exit code. Exit codes 7
// and 8, and a setup built for another processor, are recorded in the shared block as the setup error
// kind, where the window (or the installer that released the elevated copy) reads them.
#ifndef LITE_INSTALLER_INSTALL_SETUP_LAUNCHER_WIN_H_
#define LITE_INSTALLER_INSTALL_SETUP_LAUNCHER_WIN_H_

#include <windows.h>

#include <cstdint>
#include <string>

namespace lite_installer {

class CommandLine;
class InstallerUi;

class SetupLauncher {
 public:
  // Starts a process as CreateProcessW does; tests replace it to meet failures no test system gives.
  using CreateProcessFunction = BOOL(WINAPI*)(LPCWSTR application_name, LPWSTR command_line,
                                              LPSECURITY_ATTRIBUTES process_attributes,
                                              LPSECURITY_ATTRIBUTES thread_attributes, BOOL inherit_handles,
                                              DWORD creation_flags, LPVOID environment, LPCWSTR current_directory,
                                              LPSTARTUPINFOW startup_info, LPPROCESS_INFORMATION process_information);

  // |stop_event| (may be null: the wait is then for setup alone) must outlive the launcher.
  explicit SetupLauncher(HANDLE stop_event) : stop_event_(stop_event) {}

  // Starts |command_line| hidden and waits for it. With |exit_code|, that gets 400 first and the
  // process's exit code once read. Once setup runs, |ui| (may be null) shows progress 40 and hides
  // its cancel button. False when setup could not start, the wait was stopped or failed, or setup
  // ended with one of the recorded error kinds.
  bool RunAndWait(InstallerUi* ui, const wchar_t* application_name, const std::wstring& command_line,
                  int32_t* exit_code);

  // Runs the setup archive at |module_path| with |command_line|'s switches plus `source`=lite (who
  // started it), as RunAndWait does.
  bool RunSetup(InstallerUi* ui, const std::wstring& module_path, const CommandLine& command_line, int32_t* exit_code);

  void set_create_process_for_testing(CreateProcessFunction create_process) { create_process_ = create_process; }

 private:
  const HANDLE stop_event_;
  CreateProcessFunction create_process_ = &::CreateProcessW;
};

}  // namespace lite_installer

#endif  // LITE_INSTALLER_INSTALL_SETUP_LAUNCHER_WIN_H_
