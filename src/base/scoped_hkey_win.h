// Owner for an open registry key: closed exactly once, never leaked on an early return.
#ifndef BASE_SCOPED_HKEY_WIN_H_
#define BASE_SCOPED_HKEY_WIN_H_

#include <windows.h>

namespace base {

class ScopedHKey {
 public:
  ScopedHKey() = default;
  explicit ScopedHKey(HKEY key) : key_(key) {}
  ScopedHKey(ScopedHKey&& other) noexcept : key_(other.Release()) {}
  ScopedHKey& operator=(ScopedHKey&& other) noexcept {
    Reset(other.Release());
    return *this;
  }
  ScopedHKey(const ScopedHKey&) = delete;
  ScopedHKey& operator=(const ScopedHKey&) = delete;
  ~ScopedHKey() { Reset(nullptr); }

  bool IsValid() const { return key_ != nullptr; }
  HKEY Get() const { return key_; }
  // For the out parameter of RegOpenKeyExW and RegCreateKeyExW; closes the key held so far.
  HKEY* Receive() {
    Reset(nullptr);
    return &key_;
  }
  void Reset(HKEY key) {
    if (key_) ::RegCloseKey(key_);
    key_ = key;
  }
  HKEY Release() {
    HKEY key = key_;
    key_ = nullptr;
    return key;
  }

 private:
  HKEY key_ = nullptr;
};

}  // namespace base

#endif  // BASE_SCOPED_HKEY_WIN_H_
