/*
 * Supplies the running system's version numbers on Windows, reading them once and caching them,
 * unless a ScopedOsVersionOverride is alive. The override lives in two globals that
 * GetOsVersionNumbers checks on each call. Each override saves the state it replaced and restores
 * it when destroyed, so nested overrides must be destroyed in reverse order of creation.
 */
#include <windows.h>

#include "base/scoped_hkey_win.h"
#include "base/windows_version.h"

namespace base {

namespace {

// Set and cleared only by ScopedOsVersionOverride. While true, g_override is returned instead of
// the system's numbers.
bool g_override_active = false;
OsVersionNumbers g_override;

// The update build revision lives only in the registry.
uint32_t ReadUpdateBuildRevision() {
  ScopedHKey key;
  // KEY_WOW64_64KEY reads the 64-bit registry view even from a 32-bit process. A key that cannot
  // be opened gives revision 0.
  if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion", 0,
                      KEY_QUERY_VALUE | KEY_WOW64_64KEY, key.Receive()) != ERROR_SUCCESS) {
    return 0;
  }
  DWORD value = 0;
  DWORD type = 0;
  DWORD size = sizeof(value);
  const LONG result = ::RegQueryValueExW(key.Get(), L"UBR", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
  // A missing value, or one of a type other than REG_DWORD, gives 0.
  return result == ERROR_SUCCESS && type == REG_DWORD ? value : 0;
}

OsVersionNumbers ReadSystemNumbers() {
  // The manifest lists every Windows up to 10, so the system reports its true version here.
  OSVERSIONINFOEXW info = {};
  info.dwOSVersionInfoSize = sizeof(info);
  OsVersionNumbers numbers;
  // When the call fails, every field stays 0, which WindowsVersionFromNumbers maps to
  // VERSION_PRE_XP.
  if (!::GetVersionExW(reinterpret_cast<OSVERSIONINFOW*>(&info))) return numbers;
  numbers.major = info.dwMajorVersion;
  numbers.minor = info.dwMinorVersion;
  numbers.build = info.dwBuildNumber;
  numbers.revision = numbers.major >= 10 ? ReadUpdateBuildRevision() : 0;
  return numbers;
}

}  // namespace

OsVersionNumbers GetOsVersionNumbers() {
  if (g_override_active) return g_override;
  // ReadSystemNumbers runs once, at the first call made without an override, and its result is
  // reused for the life of the process.
  static const OsVersionNumbers system_numbers = ReadSystemNumbers();
  return system_numbers;
}

WindowsVersion GetWindowsVersion() { return WindowsVersionFromNumbers(GetOsVersionNumbers()); }

// Captures whatever override was active, so that the destructor can put it back.
ScopedOsVersionOverride::ScopedOsVersionOverride(const OsVersionNumbers& numbers)
    : had_previous_(g_override_active), previous_(g_override) {
  g_override_active = true;
  g_override = numbers;
}

ScopedOsVersionOverride::~ScopedOsVersionOverride() {
  g_override_active = had_previous_;
  g_override = previous_;
}

}  // namespace base
