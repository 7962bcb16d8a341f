// Owner for a loaded module (LoadLibrary's handle): released exactly once, never leaked on an early
// return.
#ifndef BASE_SCOPED_MODULE_WIN_H_
#define BASE_SCOPED_MODULE_WIN_H_

#include <windows.h>

namespace base {

class ScopedModule {
 public:
  ScopedModule() = default;
  explicit ScopedModule(HMODULE module) : module_(module) {}
  ScopedModule(ScopedModule&& other) noexcept : module_(other.Release()) {}
  ScopedModule& operator=(ScopedModule&& other) noexcept {
    Reset(other.Release());
    return *this;
  }
  ScopedModule(const ScopedModule&) = delete;
  ScopedModule& operator=(const ScopedModule&) = delete;
  ~ScopedModule() { Reset(nullptr); }

  bool IsValid() const { return module_ != nullptr; }
  HMODULE Get() const { return module_; }
  void Reset(HMODULE module) {
    if (module_) ::FreeLibrary(module_);
    module_ = module;
  }
  HMODULE Release() {
    HMODULE module = module_;
    module_ = nullptr;
    return module;
  }

 private:
  HMODULE module_ = nullptr;
};

}  // namespace base

#endif  // BASE_SCOPED_MODULE_WIN_H_
