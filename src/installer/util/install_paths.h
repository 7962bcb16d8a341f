// Where the browser lives: its registry key, and the rules that turn what an installation left in
// the registry or the environment into directories we are willing to use.
#ifndef INSTALLER_UTIL_INSTALL_PATHS_H_
#define INSTALLER_UTIL_INSTALL_PATHS_H_

#include <string>
#include <string_view>

namespace installer {

constexpr wchar_t kCompanyName[] = L"Korvel";
constexpr wchar_t kProductName[] = L"KorvelBrowser";
// Side-by-side builds differ by this suffix; empty for this build.
constexpr wchar_t kInstallSuffix[] = L"";

// "Software\Korvel\KorvelBrowser" + install suffix, relative to a registry root.
std::wstring BrowserKeyPath();

// Windows path rules, kept free of I/O. Both '\' and '/' separate components.

// "C:\..." or "\\server\share...". "C:foo" and "\foo" depend on the current drive or directory.
bool IsAbsoluteWindowsPath(std::wstring_view path);
// True when a component could climb to the parent: "..", and also forms such as ". ." or "...",
// which the system may normalise into one.
bool ReferencesParent(std::wstring_view path);
// The path without its last component and trailing separators; a root ("C:\", "\\server\share\")
// is its own parent, and a bare relative name gives ".".
std::wstring DirName(std::wstring_view path);
bool IsRootDirectory(std::wstring_view path);

// Setup sits in Application\<version>\Installer\setup.exe: the Application directory of an
// absolute uninstall command path without parent references, or empty when the path is refused or
// the Application directory would be a root. Whether the directory exists is up to the caller.
std::wstring ApplicationDirFromUninstallString(std::wstring_view uninstall_string);

// Whether the "PROGRAMFILES" environment value may stand in for the Program Files folder: an
// absolute path of at most 259 characters without parent references. Existence is checked apart.
bool IsUsableProgramFilesPath(std::wstring_view path);
// |program_files| + "\Korvel\KorvelBrowser\Application".
std::wstring ProgramFilesInstallDirUnder(std::wstring_view program_files);

}  // namespace installer

#endif  // INSTALLER_UTIL_INSTALL_PATHS_H_
