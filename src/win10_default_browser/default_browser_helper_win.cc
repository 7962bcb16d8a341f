#include "win10_default_browser/default_browser_helper_win.h"

#include <windows.h>

#include <cstdint>

#include "base/log_statement.h"
#include "base/scoped_handle_win.h"
#include "base/windows_version.h"
#include "lite_installer/switches.h"
#include "win10_default_browser/application_association_registration_internal_win.h"
#include "win10_default_browser/default_browser_support.h"

namespace installer {
namespace win10_default_browser {

namespace {

bool IsExistingFile(const std::wstring& path) {
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Starts |command_line| with the default options; the last error tells why when it cannot.
base::ScopedHandle LaunchProcess(std::wstring command_line) {
  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION info = {};
  if (!::CreateProcessW(nullptr, &command_line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info)) {
    return base::ScopedHandle();
  }
  ::CloseHandle(info.hThread);
  return base::ScopedHandle(info.hProcess);
}

// Runs the probe in a child copy of |program|, so that a crash in the shell only ends the child.
bool IsInternalInterfaceAvailableSafeCheck(const std::wstring& program) {
  if (HasKnownGoodInterface(base::GetOsVersionNumbers())) return true;

  if (program.empty() || !IsExistingFile(program)) {
    LOG_WARNING_WITH_CODE(::GetLastError()) << "Failed to check Win10 internal interface availability: "
                                            << "can't get installer exe path.";
    return false;
  }
  lite_installer::CommandLine child_command_line(program);
  child_command_line.AppendSwitch(lite_installer::switches::kCheckTheInterface);
  const std::wstring command_line_string = child_command_line.GetCommandLineString();
  const base::ScopedHandle child = LaunchProcess(command_line_string);
  if (!child.IsValid()) {
    LOG_WARNING_WITH_CODE(::GetLastError()) << "Failed to check Win10 internal interface availability: "
                                            << "can't run installer: " << command_line_string;
    return false;
  }

  if (::WaitForSingleObject(child.Get(), kProbeTimeoutMs) != WAIT_OBJECT_0) {
    ::TerminateProcess(child.Get(), kProbeTimeoutExitCode);
    LOG_WARNING_WITH_CODE(::GetLastError()) << "Failed to check Win10 internal interface availability, "
                                            << " installer was terminated by timeout.";
    return false;
  }
  DWORD exit_code = STILL_ACTIVE;
  ::GetExitCodeProcess(child.Get(), &exit_code);
  const int32_t code = static_cast<int32_t>(exit_code);
  const ProbeOutcome outcome = ProbeOutcomeFromExitCode(code);
  switch (outcome) {
    case ProbeOutcome::kUsable:
    case ProbeOutcome::kUnusable:
      LOG(INFO) << "Successfuly checked Win10 internal interface availability: "
                << "availability: " << (outcome == ProbeOutcome::kUsable ? 1 : 0);
      return outcome == ProbeOutcome::kUsable;
    case ProbeOutcome::kCrashed:
      LOG_WARNING_WITH_CODE(::GetLastError()) << "Failed to check Win10 internal interface availability,"
                                              << " ret code: " << code << ", installer crashed";
      return false;
    case ProbeOutcome::kUnknownCode:
      break;
  }
  LOG_WARNING_WITH_CODE(::GetLastError())
      << "Failed to check Win10 internal interface availability, unknown ret code: " << code;
  return false;
}

}  // namespace

bool IsDefaultBrowserSupportedWithProbe(const std::wstring& probe_program) {
  switch (VerdictForVersion(base::GetWindowsVersion(), base::GetOsVersionNumbers())) {
    case VersionVerdict::kSupported:
      return true;
    case VersionVerdict::kUnsupported:
      return false;
    case VersionVerdict::kNeedsProbe:
      break;
  }
  return IsInternalInterfaceAvailableSafeCheck(probe_program);
}

bool IsDefaultBrowserSupported() {
  return IsDefaultBrowserSupportedWithProbe(lite_installer::CommandLine::ForCurrentProcess()->GetProgram());
}

bool HandleNonInstallCommandLineWithShell(const lite_installer::CommandLine& command_line, AssociationShell* shell,
                                          int* exit_code) {
  if (!command_line.HasSwitch(lite_installer::switches::kCheckTheInterface)) return false;
  // The probe calls the shell as a fresh process finds it, with COM not started on this thread: the
  // role runs before the window system starts COM, and the probe itself must not start it either.
  *exit_code = HelperExitCode(IsInternalRegistrationUsable(shell));
  return true;
}

bool HandleNonInstallCommandLine(int* exit_code) {
  SystemAssociationShell shell;
  return HandleNonInstallCommandLineWithShell(*lite_installer::CommandLine::ForCurrentProcess(), &shell, exit_code);
}

}  // namespace win10_default_browser
}  // namespace installer
