// An already installed browser, as its registry key shows it: where it lives, whether it was a
// corporate (machine-wide, administrator-managed) installation, and where a new one would go.
#ifndef INSTALLER_UTIL_EXISTING_INSTALL_WIN_H_
#define INSTALLER_UTIL_EXISTING_INSTALL_WIN_H_

#include <string>

namespace installer {

enum InstallLevel : int {
  USER_LEVEL = 0,    // HKEY_CURRENT_USER
  SYSTEM_LEVEL = 1,  // HKEY_LOCAL_MACHINE
};

// The Application directory of the browser installed at |level|, or empty when the key names no
// valid version, its uninstall command gives no usable directory, or that directory is missing.
std::wstring GetExistingInstallDir(InstallLevel level);

// The machine-wide key says "corporate" = "true".
bool IsCorporateInstall();
// A user-level installation, or else a system-level one that is not corporate.
bool HasNonCorporateInstall();
bool HasCorporateSystemInstall();

// The directory of the system-level installation if there is one, otherwise where a program-files
// installation would go: <Program Files>\Korvel\KorvelBrowser\Application. Empty when neither the
// system nor the "PROGRAMFILES" environment variable names an existing Program Files directory.
std::wstring GetProgramFilesInstallDir();

// The "PROGRAMFILES" environment variable when it is usable: absolute, no parent references, at
// most 259 characters, an existing directory. Empty otherwise.
std::wstring ProgramFilesDirFromEnvironment();

}  // namespace installer

#endif  // INSTALLER_UTIL_EXISTING_INSTALL_WIN_H_
