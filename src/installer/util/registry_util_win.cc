/*
 * Reads, writes and deletes REG_SZ values under HKEY_CURRENT_USER, always in the 32-bit registry
 * view. Each public helper opens its own key through ScopedHKey, which closes it on return, does
 * one operation and logs one line ending in the value's location. The Browser variants fix the key
 * to BrowserKeyPath. ReadRegistryString holds the size-then-read sequence used by
 * ReadValueFromRegistry.
 */
#include "installer/util/registry_util_win.h"

#include <algorithm>
#include <utility>

#include "base/log_statement.h"
#include "base/scoped_hkey_win.h"
#include "installer/util/install_paths.h"

namespace installer {

namespace {

// The rights these keys are opened with, always in the 32-bit view.
static_assert(kRegistryWriteAccess == 0x20206, "KEY_WRITE in the 32-bit view");
static_assert(kRegistryReadAccess == 0x20219, "KEY_READ in the 32-bit view");
static_assert(kRegistryProbeAccess == 0x201, "KEY_QUERY_VALUE in the 32-bit view");

// " HKEY_CURRENT_USER\<key>\<value>", the tail every line of these helpers ends with.
std::wstring ValueLocation(const std::wstring& key_path, const std::wstring& value_name) {
  // For key "A\B" and value "v" this gives " HKEY_CURRENT_USER\A\B\v". It is used for log text
  // only.
  return L" HKEY_CURRENT_USER\\" + key_path + L"\\" + value_name;
}

LONG CreateKeyForWriting(const std::wstring& key_path, base::ScopedHKey* key) {
  // Opens the key or creates it. Receive hands the handle to ScopedHKey, which owns it.
  return ::RegCreateKeyExW(HKEY_CURRENT_USER, key_path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                           kRegistryWriteAccess, nullptr, key->Receive(), nullptr);
}

}  // namespace

LONG ReadRegistryString(HKEY key, const std::wstring& value_name, std::wstring* value) {
  // The value may grow between the size query and the read; try again a few times if it does.
  for (int attempt = 0; attempt < 3; ++attempt) {
    DWORD type = REG_NONE;
    DWORD size = 0;
    // A null buffer asks only for the type and byte size.
    LONG result = ::RegQueryValueExW(key, value_name.c_str(), nullptr, &type, nullptr, &size);
    if (result != ERROR_SUCCESS) return result;
    if (type != REG_SZ) return ERROR_UNSUPPORTED_TYPE;
    // One character more than asked for, so that an odd or unterminated value still ends in zero.
    std::wstring buffer(size / sizeof(wchar_t) + 1, L'\0');
    size = static_cast<DWORD>(buffer.size() * sizeof(wchar_t));
    result = ::RegQueryValueExW(key, value_name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(&buffer[0]), &size);
    // The value grew after the size query. After three such rounds the loop ends with
    // ERROR_MORE_DATA.
    if (result == ERROR_MORE_DATA) continue;
    if (result != ERROR_SUCCESS) return result;
    // The type is checked again because the value may have been replaced between the two queries.
    if (type != REG_SZ) return ERROR_UNSUPPORTED_TYPE;
    // The byte count written after the read decides the length. An odd count rounds down, and
    // "abc\0" is then cut at its zero to "abc".
    buffer.resize(std::min<size_t>(size / sizeof(wchar_t), buffer.size()));
    const size_t end = buffer.find(L'\0');
    if (end != std::wstring::npos) buffer.resize(end);
    *value = std::move(buffer);
    return ERROR_SUCCESS;
  }
  return ERROR_MORE_DATA;
}

bool StoreValueInRegistry(const std::wstring& key_path, const std::wstring& value_name, const std::wstring& value) {
  base::ScopedHKey key;
  bool stored = CreateKeyForWriting(key_path, &key) == ERROR_SUCCESS;
  if (stored) {
    // Counts the terminating zero that c_str provides.
    const DWORD bytes = static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t));
    stored = ::RegSetValueExW(key.Get(), value_name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                              bytes) == ERROR_SUCCESS;
  }
  LOG(INFO) << (stored ? "Stored" : "Failed to store") << ValueLocation(key_path, value_name) << " = " << value;
  return stored;
}

bool ReadValueFromRegistry(const std::wstring& key_path, const std::wstring& value_name, std::wstring* value) {
  base::ScopedHKey key;
  LONG result = ::RegOpenKeyExW(HKEY_CURRENT_USER, key_path.c_str(), 0, kRegistryReadAccess, key.Receive());
  // *value is left untouched on every failure path.
  if (result == ERROR_SUCCESS) {
    result = ReadRegistryString(key.Get(), value_name, value);
    if (result == ERROR_FILE_NOT_FOUND) {
      LOG(INFO) << "No value to read:" << ValueLocation(key_path, value_name);
      return false;
    }
  }
  if (result != ERROR_SUCCESS) {
    // A key that cannot be opened lands here too, even when it simply does not exist.
    LOG(INFO) << "Failed to read" << ValueLocation(key_path, value_name);
    return false;
  }
  LOG(INFO) << "Read" << ValueLocation(key_path, value_name) << " which is \"" << *value << "\"";
  return true;
}

bool RemoveValueFromRegistry(const std::wstring& key_path, const std::wstring& value_name) {
  base::ScopedHKey key;
  // Opening with write access creates the key when it is missing, before the delete reports the
  // missing value.
  LONG result = CreateKeyForWriting(key_path, &key);
  if (result == ERROR_SUCCESS) {
    result = ::RegDeleteValueW(key.Get(), value_name.c_str());
    if (result == ERROR_FILE_NOT_FOUND) {
      LOG(INFO) << "No value to remove:" << ValueLocation(key_path, value_name);
      return false;
    }
  }
  if (result != ERROR_SUCCESS) {
    LOG(INFO) << "Failed to remove" << ValueLocation(key_path, value_name);
    return false;
  }
  LOG(INFO) << "Removed" << ValueLocation(key_path, value_name);
  return true;
}

bool StoreBrowserValue(const std::wstring& value_name, const std::wstring& value) {
  return StoreValueInRegistry(BrowserKeyPath(), value_name, value);
}

std::wstring ReadBrowserValue(const std::wstring& value_name) {
  std::wstring value;
  // Any failure gives "", so a stored empty string and a missing value look the same.
  if (!ReadValueFromRegistry(BrowserKeyPath(), value_name, &value)) return std::wstring();
  return value;
}

bool RemoveBrowserValue(const std::wstring& value_name) {
  return RemoveValueFromRegistry(BrowserKeyPath(), value_name);
}

}  // namespace installer
