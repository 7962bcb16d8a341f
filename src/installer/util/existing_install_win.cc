/*
 * Finds an installed browser through its registry key at user or machine level.
 * GetExistingInstallDir demands a parsable version in "kpv" or "pv" and an uninstall command that
 * leads to an existing directory. The install checks combine the two levels with the "corporate"
 * value under HKEY_LOCAL_MACHINE. GetProgramFilesInstallDir prefers the system-level installation,
 * then the shell's Program Files folder, then the environment variable.
 */
#include <windows.h>

#include <shlobj.h>

#include "installer/util/existing_install_win.h"

#include "base/diagnostic_log.h"
#include "base/scoped_hkey_win.h"
#include "installer/util/dotted_version.h"
#include "installer/util/install_paths.h"
#include "installer/util/registry_util_win.h"

namespace installer {

namespace {

constexpr wchar_t kCurrentVersionValue[] = L"kpv";
constexpr wchar_t kVersionValue[] = L"pv";
constexpr wchar_t kUninstallStringValue[] = L"UninstallString";
constexpr wchar_t kCorporateValue[] = L"corporate";
constexpr wchar_t kProgramFilesVariable[] = L"PROGRAMFILES";

HKEY RootFor(InstallLevel level) { return level == SYSTEM_LEVEL ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER; }

const char* LevelName(InstallLevel level) { return level == SYSTEM_LEVEL ? "system" : "user"; }

bool DirectoryExists(const std::wstring& path) {
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  // A path that exists as a file, not a directory, counts as missing.
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The installed version from "kpv", or from "pv" when "kpv" is missing or empty.
bool ReadInstalledVersion(HKEY key, uint64_t* version) {
  std::wstring text;
  if (ReadRegistryString(key, kCurrentVersionValue, &text) != ERROR_SUCCESS || text.empty()) {
    // The text is cleared before the fallback read, so a failed "pv" read parses empty text
    // instead of a leftover "kpv" value.
    text.clear();
    ReadRegistryString(key, kVersionValue, &text);
  }
  return ParseDottedVersion(text, version);
}

std::wstring ProgramFilesDirFromSystem() {
  wchar_t path[MAX_PATH] = {};
  if (FAILED(::SHGetFolderPathW(nullptr, CSIDL_PROGRAM_FILES, nullptr, SHGFP_TYPE_CURRENT, path))) {
    return std::wstring();
  }
  // The shell may name a folder that is absent, so the folder must exist on disk before it is
  // used.
  return DirectoryExists(path) ? std::wstring(path) : std::wstring();
}

}  // namespace

std::wstring GetExistingInstallDir(InstallLevel level) {
  base::ScopedHKey key;
  uint64_t version = 0;
  // A key that exists counts only when it also holds a version that parses.
  const bool found = ::RegOpenKeyExW(RootFor(level), BrowserKeyPath().c_str(), 0, kRegistryProbeAccess,
                                     key.Receive()) == ERROR_SUCCESS &&
                     ReadInstalledVersion(key.Get(), &version);
  if (!found) {
    DVLOG_DIAG(1) << "No existing Chrome " << LevelName(level) << " install found.";
    return std::wstring();
  }
  DVLOG_DIAG(1) << "Existing Chrome " << LevelName(level) << " version found: " << FormatDottedVersion(version);

  std::wstring uninstall_string;
  if (ReadRegistryString(key.Get(), kUninstallStringValue, &uninstall_string) != ERROR_SUCCESS) {
    return std::wstring();
  }
  const std::wstring directory = ApplicationDirFromUninstallString(uninstall_string);
  // The uninstall command yields a directory only if that directory is still on disk, so a stale
  // key gives no result.
  if (directory.empty() || !DirectoryExists(directory)) return std::wstring();
  return directory;
}

bool IsCorporateInstall() {
  base::ScopedHKey key;
  if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, BrowserKeyPath().c_str(), 0, kRegistryReadAccess, key.Receive()) !=
      ERROR_SUCCESS) {
    return false;
  }
  std::wstring corporate;
  // The comparison is exact and case-sensitive: "True" or "1" does not count as corporate.
  return ReadRegistryString(key.Get(), kCorporateValue, &corporate) == ERROR_SUCCESS && corporate == L"true";
}

bool HasNonCorporateInstall() {
  // Only machine-wide installations can be corporate.
  if (!GetExistingInstallDir(USER_LEVEL).empty()) return true;
  return !GetExistingInstallDir(SYSTEM_LEVEL).empty() && !IsCorporateInstall();
}

bool HasCorporateSystemInstall() { return !GetExistingInstallDir(SYSTEM_LEVEL).empty() && IsCorporateInstall(); }

std::wstring ProgramFilesDirFromEnvironment() {
  wchar_t value[MAX_PATH] = {};
  const DWORD length = ::GetEnvironmentVariableW(kProgramFilesVariable, value, MAX_PATH);
  // Zero: unset or empty; MAX_PATH or more: too long, and |value| holds nothing.
  if (length == 0 || length >= MAX_PATH) return std::wstring();
  // length excludes the terminator here, because the value fitted the buffer.
  const std::wstring path(value, length);
  if (!IsUsableProgramFilesPath(path) || !DirectoryExists(path)) return std::wstring();
  return path;
}

std::wstring GetProgramFilesInstallDir() {
  std::wstring directory = GetExistingInstallDir(SYSTEM_LEVEL);
  if (!directory.empty()) return directory;
  // The shell folder is tried before the environment variable, which the user can change.
  std::wstring program_files = ProgramFilesDirFromSystem();
  if (program_files.empty()) program_files = ProgramFilesDirFromEnvironment();
  if (program_files.empty()) return std::wstring();
  return ProgramFilesInstallDirUnder(program_files);
}

}  // namespace installer
