// Owners for CryptoAPI objects: a certificate store, a cryptographic message and a certificate
// context, each released exactly once and never leaked on an early return.
#ifndef BASE_SCOPED_CRYPT_HANDLES_WIN_H_
#define BASE_SCOPED_CRYPT_HANDLES_WIN_H_

#include <windows.h>

#include <wincrypt.h>

namespace base {

namespace internal {

// The three kinds differ only in how they are released.
template <typename Handle, void (*Release)(Handle)>
class ScopedCryptHandle {
 public:
  ScopedCryptHandle() = default;
  explicit ScopedCryptHandle(Handle handle) : handle_(handle) {}
  ScopedCryptHandle(const ScopedCryptHandle&) = delete;
  ScopedCryptHandle& operator=(const ScopedCryptHandle&) = delete;
  ~ScopedCryptHandle() { Reset(nullptr); }

  bool IsValid() const { return handle_ != nullptr; }
  Handle Get() const { return handle_; }
  // For an out parameter; releases the object held so far.
  Handle* Receive() {
    Reset(nullptr);
    return &handle_;
  }
  void Reset(Handle handle) {
    if (handle_) Release(handle_);
    handle_ = handle;
  }

 private:
  Handle handle_ = nullptr;
};

inline void CloseCertStore(HCERTSTORE store) { ::CertCloseStore(store, 0); }
inline void CloseCryptMessage(HCRYPTMSG message) { ::CryptMsgClose(message); }
inline void FreeCertificate(PCCERT_CONTEXT certificate) { ::CertFreeCertificateContext(certificate); }

}  // namespace internal

using ScopedCertStore = internal::ScopedCryptHandle<HCERTSTORE, internal::CloseCertStore>;
using ScopedCryptMessage = internal::ScopedCryptHandle<HCRYPTMSG, internal::CloseCryptMessage>;
using ScopedCertificate = internal::ScopedCryptHandle<PCCERT_CONTEXT, internal::FreeCertificate>;

}  // namespace base

#endif  // BASE_SCOPED_CRYPT_HANDLES_WIN_H_
