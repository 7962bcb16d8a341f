// Owner for a WinINet handle (session, connection or request): closed exactly once, never leaked on
// an early return.
#ifndef BASE_SCOPED_INTERNET_HANDLE_WIN_H_
#define BASE_SCOPED_INTERNET_HANDLE_WIN_H_

#include <windows.h>
#include <wininet.h>

#include "base/scoped_generic_win.h"

namespace base {

namespace internal {
inline void CloseInternetHandle(HINTERNET handle) { ::InternetCloseHandle(handle); }
}  // namespace internal

using ScopedInternetHandle = ScopedGeneric<HINTERNET, internal::CloseInternetHandle>;

}  // namespace base

#endif  // BASE_SCOPED_INTERNET_HANDLE_WIN_H_
