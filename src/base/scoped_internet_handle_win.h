// Owner for a WinINet handle (session, connection or request): closed exactly once, never leaked on
// an early return.
#ifndef BASE_SCOPED_INTERNET_HANDLE_WIN_H_
#define BASE_SCOPED_INTERNET_HANDLE_WIN_H_

#include <windows.h>

#include <wininet.h>

namespace base {

class ScopedInternetHandle {
 public:
  ScopedInternetHandle() = default;
  explicit ScopedInternetHandle(HINTERNET handle) : handle_(handle) {}
  ScopedInternetHandle(ScopedInternetHandle&& other) noexcept : handle_(other.Release()) {}
  ScopedInternetHandle& operator=(ScopedInternetHandle&& other) noexcept {
    Reset(other.Release());
    return *this;
  }
  ScopedInternetHandle(const ScopedInternetHandle&) = delete;
  ScopedInternetHandle& operator=(const ScopedInternetHandle&) = delete;
  ~ScopedInternetHandle() { Reset(nullptr); }

  bool IsValid() const { return handle_ != nullptr; }
  HINTERNET Get() const { return handle_; }
  void Reset(HINTERNET handle) {
    if (handle_) ::InternetCloseHandle(handle_);
    handle_ = handle;
  }
  HINTERNET Release() {
    HINTERNET handle = handle_;
    handle_ = nullptr;
    return handle;
  }

 private:
  HINTERNET handle_ = nullptr;
};

}  // namespace base

#endif  // BASE_SCOPED_INTERNET_HANDLE_WIN_H_
