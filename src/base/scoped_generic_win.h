// One owner for every Windows handle kind that is released by a single call: held exactly once,
// released exactly once, never leaked on an early return. A kind is the handle type and the function
// that releases it.
#ifndef BASE_SCOPED_GENERIC_WIN_H_
#define BASE_SCOPED_GENERIC_WIN_H_

namespace base {

template <typename Handle, void (*Close)(Handle)>
class ScopedGeneric {
 public:
  ScopedGeneric() = default;
  explicit ScopedGeneric(Handle handle) : handle_(handle) {}
  ScopedGeneric(ScopedGeneric&& other) noexcept : handle_(other.Release()) {}
  ScopedGeneric& operator=(ScopedGeneric&& other) noexcept {
    Reset(other.Release());
    return *this;
  }
  ScopedGeneric(const ScopedGeneric&) = delete;
  ScopedGeneric& operator=(const ScopedGeneric&) = delete;
  ~ScopedGeneric() { Reset(nullptr); }

  bool IsValid() const { return handle_ != nullptr; }
  Handle Get() const { return handle_; }
  // For an out parameter (RegOpenKeyExW, CryptQueryObject ...); releases what was held so far.
  Handle* Receive() {
    Reset(nullptr);
    return &handle_;
  }
  void Reset(Handle handle) {
    if (handle_) Close(handle_);
    handle_ = handle;
  }
  Handle Release() {
    Handle handle = handle_;
    handle_ = nullptr;
    return handle;
  }

 private:
  Handle handle_ = nullptr;
};

}  // namespace base

#endif  // BASE_SCOPED_GENERIC_WIN_H_
