#include "base/terminate_handler_win.h"

#include <cstdlib>
#include <exception>

// Replaces the runtime's default terminate handler of the same name: an executable's own definition
// wins, and the archive member with the default (and the demangler it uses) is not linked.
namespace __gnu_cxx {

void __verbose_terminate_handler() {
  ::RaiseException(base::kTerminateExceptionCode, EXCEPTION_NONCONTINUABLE, 0, nullptr);
  // Only reached when a debugger or a vectored handler continued a non-continuable exception.
  std::abort();
}

}  // namespace __gnu_cxx
