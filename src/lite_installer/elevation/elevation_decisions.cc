/*
 * Pure decision helpers for the elevated restart and the DLL-search hardening: they look at
 * command lines and flags and return verdicts or new command lines, while their callers make the
 * system calls. Both builders copy the own command line and append switches, so a copy keeps every
 * original switch plus the marker that CheckNeedStartThisProcessAsAdmin or
 * ShouldRelaunchFromProtectedDirectory later finds, which keeps a copy from starting another copy.
 */
#include "lite_installer/elevation/elevation_decisions.h"

#include "base/windows_version.h"
#include "lite_installer/exit_codes.h"
#include "lite_installer/secure_environment_result.h"
#include "lite_installer/switches.h"

namespace lite_installer {

namespace {

// Accepts only ASCII digits, with no sign, blank or prefix, and leaves *value untouched on any
// failure.
template <typename Char>
bool ParseUnsignedDecimal(std::basic_string_view<Char> text, uint64_t limit, uint64_t* value) {
  if (text.empty()) return false;
  uint64_t result = 0;
  for (const Char c : text) {
    if (c < '0' || c > '9') return false;
    const uint64_t digit = static_cast<uint64_t>(c - '0');
    // Refuses before multiplying: result * 10 + digit exceeds limit exactly when result > (limit -
    // digit) / 10. With limit 4294967295, "4294967296" reaches result 429496729 with digit 6, the
    // bound is 4294967289 / 10 = 429496728, so it is refused; "4294967295" passes against
    // 429496729.
    if (result > (limit - digit) / 10) return false;
    result = result * 10 + digit;
  }
  *value = result;
  return true;
}

}  // namespace

ElevationCheck CheckNeedStartThisProcessAsAdmin(bool user_is_admin, int windows_version,
                                                const CommandLine& command_line) {
  // The checks run in this order, so the first one that fails supplies the logged reason.
  if (!user_is_admin) return {false, "User is not in admin group."};
  if (windows_version < base::VERSION_VISTA) return {false, "Windows version is not suitable for elevated restart."};
  for (const char* non_install_switch : switches::kNonInstallSwitches) {
    if (command_line.HasSwitch(non_install_switch)) {
      return {false, std::string("Found non install-switch:") + non_install_switch};
    }
  }
  // The elevated copy carries this switch from BuildElevatedCommandLine, so it never asks to
  // elevate again.
  if (command_line.HasSwitch(switches::kRunAsAdmin)) return {false, "Run-as-admin functionality is already enabled."};
  return {true, std::string()};
}

CommandLine BuildElevatedCommandLine(const CommandLine& own_command_line, uint32_t parent_process_id,
                                     const std::wstring& setup_command_line) {
  CommandLine elevated = own_command_line;
  elevated.AppendSwitch(switches::kRunAsAdmin);
  elevated.AppendSwitchASCII(switches::kParentInstallerProcessId, std::to_string(parent_process_id));
  elevated.AppendSwitchNative(switches::kSetupCmdLine, setup_command_line);
  return elevated;
}

std::wstring RenderParametersOnly(const CommandLine& command_line) {
  CommandLine parameters = command_line;
  parameters.SetProgram(std::wstring());
  return parameters.GetCommandLineString();
}

bool ParseProcessId(std::string_view text, uint32_t* process_id) {
  uint64_t value = 0;
  // UINT32_MAX as the limit makes the narrowing cast below lossless.
  if (!ParseUnsignedDecimal(text, UINT32_MAX, &value)) return false;
  *process_id = static_cast<uint32_t>(value);
  return true;
}

uint64_t ParseWindowHandle(std::wstring_view text) {
  uint64_t value = 0;
  // Empty, non-digit and overflowing text all come back as 0, the null handle.
  return ParseUnsignedDecimal(text, UINT64_MAX, &value) ? value : 0;
}

int DllSearchRestrictionResult(bool search_path_mode_set, bool default_directories_set) {
  return search_path_mode_set && default_directories_set ? kSecureEnvironmentInForce : kSecureEnvironmentUnavailable;
}

bool ShouldRelaunchFromProtectedDirectory(const CommandLine& command_line) {
  return !command_line.HasSwitch(switches::kRunAsAdmin) && !command_line.HasSwitch(switches::kSpawnedInProtectedDir);
}

CommandLine BuildRelaunchCommandLine(const CommandLine& own_command_line, const std::wstring& copy_path) {
  CommandLine relaunch = own_command_line;
  relaunch.SetProgram(copy_path);
  relaunch.AppendSwitch(switches::kSpawnedInProtectedDir);
  return relaunch;
}

int RelaunchResult(bool started, bool waited, int32_t copy_exit_code) {
  if (!started) return kSecureEnvironmentUnavailable;
  // A copy that was awaited but reported DLL files found counts as refused, just like one whose
  // end could not be awaited.
  if (!waited || copy_exit_code == kExitDllFilesFound) return kSecureEnvironmentRelaunchRefused;
  return kSecureEnvironmentRelaunchFinished;
}

bool IsDllFileName(std::wstring_view file_name) {
  constexpr std::wstring_view kExtension = L".dll";
  // Only ASCII letters are folded, so "SETUP.DLL" matches, and the bare name ".dll" matches too.
  if (file_name.size() < kExtension.size()) return false;
  const std::wstring_view tail = file_name.substr(file_name.size() - kExtension.size());
  for (size_t i = 0; i < kExtension.size(); ++i) {
    wchar_t c = tail[i];
    if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
    if (c != kExtension[i]) return false;
  }
  return true;
}

}  // namespace lite_installer
