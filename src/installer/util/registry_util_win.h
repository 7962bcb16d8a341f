// String values under the current user's registry, logged in one fixed wording, and the browser's
// own key among them. Keys are always opened in the 32-bit view, also on 64-bit Windows, so that
// every build of the installer and the browser sees the same values.
#ifndef INSTALLER_UTIL_REGISTRY_UTIL_WIN_H_
#define INSTALLER_UTIL_REGISTRY_UTIL_WIN_H_

#include <windows.h>

#include <string>

namespace installer {

constexpr REGSAM kRegistryWriteAccess = KEY_WRITE | KEY_WOW64_32KEY;        // 0x20206
constexpr REGSAM kRegistryReadAccess = KEY_READ | KEY_WOW64_32KEY;          // 0x20219
constexpr REGSAM kRegistryProbeAccess = KEY_QUERY_VALUE | KEY_WOW64_32KEY;  // 0x201

// HKEY_CURRENT_USER\<key_path>\<value_name> = |value| (REG_SZ); the key is created if needed.
bool StoreValueInRegistry(const std::wstring& key_path, const std::wstring& value_name, const std::wstring& value);
// True when the value exists and is a string; a missing key, a missing value and a value of another
// type all give false, logged differently.
bool ReadValueFromRegistry(const std::wstring& key_path, const std::wstring& value_name, std::wstring* value);
// Creates the key if it is missing; false also when there was no value to remove.
bool RemoveValueFromRegistry(const std::wstring& key_path, const std::wstring& value_name);

// The same on the browser's key under the current user. ReadBrowserValue gives "" on any failure.
bool StoreBrowserValue(const std::wstring& value_name, const std::wstring& value);
std::wstring ReadBrowserValue(const std::wstring& value_name);
bool RemoveBrowserValue(const std::wstring& value_name);

// Reads the REG_SZ value |value_name| of an open key, without logging: ERROR_SUCCESS, the system's
// error (ERROR_FILE_NOT_FOUND for a missing value), or ERROR_UNSUPPORTED_TYPE for another type.
// The text ends at its first zero character.
LONG ReadRegistryString(HKEY key, const std::wstring& value_name, std::wstring* value);

}  // namespace installer

#endif  // INSTALLER_UTIL_REGISTRY_UTIL_WIN_H_
