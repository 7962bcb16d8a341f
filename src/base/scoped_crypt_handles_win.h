// Owners for CryptoAPI objects: a certificate store, a cryptographic message and a certificate
// context, each released exactly once and never leaked on an early return.
#ifndef BASE_SCOPED_CRYPT_HANDLES_WIN_H_
#define BASE_SCOPED_CRYPT_HANDLES_WIN_H_

#include <windows.h>

#include <wincrypt.h>

#include "base/scoped_generic_win.h"

namespace base {

namespace internal {

inline void CloseCertStore(HCERTSTORE store) { ::CertCloseStore(store, 0); }
inline void CloseCryptMessage(HCRYPTMSG message) { ::CryptMsgClose(message); }
inline void FreeCertificate(PCCERT_CONTEXT certificate) { ::CertFreeCertificateContext(certificate); }

}  // namespace internal

using ScopedCertStore = ScopedGeneric<HCERTSTORE, internal::CloseCertStore>;
using ScopedCryptMessage = ScopedGeneric<HCRYPTMSG, internal::CloseCryptMessage>;
using ScopedCertificate = ScopedGeneric<PCCERT_CONTEXT, internal::FreeCertificate>;

}  // namespace base

#endif  // BASE_SCOPED_CRYPT_HANDLES_WIN_H_
