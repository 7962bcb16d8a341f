// Start-up hardening against DLLs planted beside the installer: the DLL search path is restricted
// before anything else loads, and on systems too old for that the installer runs again from a fresh
// directory of its own.
#ifndef LITE_INSTALLER_SECURE_ENVIRONMENT_WIN_H_
#define LITE_INSTALLER_SECURE_ENVIRONMENT_WIN_H_

#include <windows.h>

namespace lite_installer {

// The kernel32 functions that restrict the DLL search path; either is null where the system lacks
// it (XP, and Vista or 7 without the update that adds them).
struct DllSearchFunctions {
  using SetSearchPathModeFunction = BOOL(WINAPI*)(DWORD flags);
  using SetDefaultDllDirectoriesFunction = BOOL(WINAPI*)(DWORD directory_flags);
  SetSearchPathModeFunction set_search_path_mode = nullptr;
  SetDefaultDllDirectoriesFunction set_default_dll_directories = nullptr;
};

// Looks both functions up in kernel32.dll.
DllSearchFunctions LookUpDllSearchFunctions();

// Runs first in the process. Returns a SecureEnvironmentResult (secure_environment_result.h);
// |exit_code| gets the relaunched copy's exit code, 0 when there was none.
int EnsureSecureEnvironment(int* exit_code);
// The same with the system's functions given (tests force the old-system branch with none).
int EnsureSecureEnvironment(const DllSearchFunctions& functions, int* exit_code);

// The old-system branch: relaunches a copy from a new directory in the temporary directory and waits
// for it, or, in such a copy (or in the elevated copy), looks for DLLs beside the program.
int RelaunchFromProtectedDirectory(int* exit_code);

}  // namespace lite_installer

#endif  // LITE_INSTALLER_SECURE_ENVIRONMENT_WIN_H_
