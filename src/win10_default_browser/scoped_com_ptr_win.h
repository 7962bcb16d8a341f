// Owns one reference to a COM object and releases it exactly once.
#ifndef WIN10_DEFAULT_BROWSER_SCOPED_COM_PTR_WIN_H_
#define WIN10_DEFAULT_BROWSER_SCOPED_COM_PTR_WIN_H_

namespace installer {
namespace win10_default_browser {

template <typename Interface>
class ScopedComPtr {
 public:
  ScopedComPtr() = default;
  ScopedComPtr(const ScopedComPtr&) = delete;
  ScopedComPtr& operator=(const ScopedComPtr&) = delete;
  ~ScopedComPtr() { Reset(); }

  Interface* Get() const { return pointer_; }
  Interface* operator->() const { return pointer_; }
  explicit operator bool() const { return pointer_ != nullptr; }

  void Reset() {
    if (pointer_) pointer_->Release();
    pointer_ = nullptr;
  }
  // For an out argument: releases the current object and hands out the empty slot.
  Interface** Receive() {
    Reset();
    return &pointer_;
  }
  void** ReceiveVoid() { return reinterpret_cast<void**>(Receive()); }

 private:
  Interface* pointer_ = nullptr;
};

}  // namespace win10_default_browser
}  // namespace installer

#endif  // WIN10_DEFAULT_BROWSER_SCOPED_COM_PTR_WIN_H_
