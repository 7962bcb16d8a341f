// Registry helpers for the Windows tests: direct reads and writes, and a guard that clears a value
// for a test and puts back whatever was there before.
#ifndef TESTS_WIN_REGISTRY_TEST_SUPPORT_WIN_H_
#define TESTS_WIN_REGISTRY_TEST_SUPPORT_WIN_H_

#include <windows.h>

#include <string>
#include <vector>

#include "base/scoped_hkey_win.h"

namespace test {

// |view| is 0 or KEY_WOW64_32KEY.
inline bool SetRegistryValue(HKEY root, const std::wstring& key_path, const std::wstring& name, DWORD type,
                             const void* data, DWORD size, REGSAM view = 0) {
  // The key is created if missing, so a test can write into a new key without any setup; OR-ing
  // |view| into the access mask picks the 32-bit view.
  base::ScopedHKey key;
  return ::RegCreateKeyExW(root, key_path.c_str(), 0, nullptr, 0, KEY_SET_VALUE | view, nullptr, key.Receive(),
                           nullptr) == ERROR_SUCCESS &&
         ::RegSetValueExW(key.Get(), name.c_str(), 0, type, static_cast<const BYTE*>(data), size) == ERROR_SUCCESS;
}

inline bool SetRegistryString(HKEY root, const std::wstring& key_path, const std::wstring& name,
                              const std::wstring& value, REGSAM view = 0) {
  // The size counts the terminating null, in bytes: L"en" gives (2 + 1) * 2 = 6.
  return SetRegistryValue(root, key_path, name, REG_SZ, value.c_str(),
                          static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)), view);
}

inline bool SetRegistryDword(HKEY root, const std::wstring& key_path, const std::wstring& name, DWORD value,
                             REGSAM view = 0) {
  return SetRegistryValue(root, key_path, name, REG_DWORD, &value, sizeof(value), view);
}

// The value's type and bytes; false when the key or the value is missing.
inline bool GetRegistryValue(HKEY root, const std::wstring& key_path, const std::wstring& name, DWORD* type,
                             std::vector<BYTE>* data, REGSAM view = 0) {
  base::ScopedHKey key;
  if (::RegOpenKeyExW(root, key_path.c_str(), 0, KEY_QUERY_VALUE | view, key.Receive()) != ERROR_SUCCESS) {
    return false;
  }
  DWORD size = 0;
  // The first query passes no buffer and only learns the type and size; the second query reads
  // into a buffer of exactly that size.
  if (::RegQueryValueExW(key.Get(), name.c_str(), nullptr, type, nullptr, &size) != ERROR_SUCCESS) return false;
  data->resize(size);
  // A value of zero bytes leaves |data| empty, so no buffer is passed and the read still succeeds
  // with an empty result.
  return ::RegQueryValueExW(key.Get(), name.c_str(), nullptr, type, data->empty() ? nullptr : data->data(), &size) ==
         ERROR_SUCCESS;
}

inline bool RegistryKeyExists(HKEY root, const std::wstring& key_path, REGSAM view = 0) {
  base::ScopedHKey key;
  return ::RegOpenKeyExW(root, key_path.c_str(), 0, KEY_QUERY_VALUE | view, key.Receive()) == ERROR_SUCCESS;
}

// A missing key or value is ignored, so this can run whether or not the value exists.
inline void DeleteRegistryValue(HKEY root, const std::wstring& key_path, const std::wstring& name, REGSAM view = 0) {
  base::ScopedHKey key;
  if (::RegOpenKeyExW(root, key_path.c_str(), 0, KEY_SET_VALUE | view, key.Receive()) == ERROR_SUCCESS) {
    ::RegDeleteValueW(key.Get(), name.c_str());
  }
}

// Removes the value while it lives; afterwards the value is as it was before, or absent again.
class ScopedRegistryValueReset {
 public:
  ScopedRegistryValueReset(HKEY root, std::wstring key_path, std::wstring name, REGSAM view = 0)
      : root_(root), key_path_(std::move(key_path)), name_(std::move(name)), view_(view) {
    // The type and raw bytes are copied before the delete, so the destructor can write back
    // exactly what was there.
    existed_ = GetRegistryValue(root_, key_path_, name_, &type_, &data_, view_);
    DeleteRegistryValue(root_, key_path_, name_, view_);
  }
  ~ScopedRegistryValueReset() {
    // Deleting first removes anything the test wrote, even when no value existed before.
    DeleteRegistryValue(root_, key_path_, name_, view_);
    if (existed_) {
      // Writing back goes through RegCreateKeyExW, so the key comes back even if the test removed
      // it.
      SetRegistryValue(root_, key_path_, name_, type_, data_.data(), static_cast<DWORD>(data_.size()), view_);
    }
  }
  // Copying is forbidden, so only one guard ever restores a given value.
  ScopedRegistryValueReset(const ScopedRegistryValueReset&) = delete;
  ScopedRegistryValueReset& operator=(const ScopedRegistryValueReset&) = delete;

 private:
  const HKEY root_;
  const std::wstring key_path_;
  const std::wstring name_;
  const REGSAM view_;
  bool existed_ = false;
  DWORD type_ = REG_NONE;
  std::vector<BYTE> data_;
};

}  // namespace test

#endif  // TESTS_WIN_REGISTRY_TEST_SUPPORT_WIN_H_
