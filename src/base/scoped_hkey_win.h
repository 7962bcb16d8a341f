// Owner for an open registry key: closed exactly once, never leaked on an early return.
#ifndef BASE_SCOPED_HKEY_WIN_H_
#define BASE_SCOPED_HKEY_WIN_H_

#include <windows.h>

#include "base/scoped_generic_win.h"

namespace base {

namespace internal {
inline void CloseRegistryKey(HKEY key) { ::RegCloseKey(key); }
}  // namespace internal

using ScopedHKey = ScopedGeneric<HKEY, internal::CloseRegistryKey>;

}  // namespace base

#endif  // BASE_SCOPED_HKEY_WIN_H_
