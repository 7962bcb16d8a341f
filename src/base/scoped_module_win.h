// Owner for a loaded module (LoadLibrary's handle): released exactly once, never leaked on an early
// return.
#ifndef BASE_SCOPED_MODULE_WIN_H_
#define BASE_SCOPED_MODULE_WIN_H_

#include <windows.h>

#include "base/scoped_generic_win.h"

namespace base {

namespace internal {
inline void ReleaseModule(HMODULE module) { ::FreeLibrary(module); }
}  // namespace internal

using ScopedModule = ScopedGeneric<HMODULE, internal::ReleaseModule>;

}  // namespace base

#endif  // BASE_SCOPED_MODULE_WIN_H_
