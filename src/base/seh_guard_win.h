// Turns a structured exception raised inside a call into an ordinary failure. GCC has no __try, so
// the guard is a vectored exception handler that resumes execution at a context captured before the
// call started.
#ifndef BASE_SEH_GUARD_WIN_H_
#define BASE_SEH_GUARD_WIN_H_

#include <cstdint>
#include <functional>
#include <string>

namespace base {

// What stopped a guarded call.
struct GuardedException {
  uint32_t code = 0;
  // For the delay-load exceptions (module or procedure not found): the library and the function
  // being imported (the function is empty when it was imported by ordinal). Empty otherwise.
  std::string module_name;
  std::string function_name;
};

// Runs |call| on this thread and returns true when it returns normally. When it raises a structured
// exception of error severity (an access violation, a failed delay-load, RaiseException with an
// error code), the call is abandoned where it stood, the exception is recorded in |caught| (may be
// null) and the result is false. The abandoned frames are not unwound: destructors of objects they
// hold do not run, so guard only calls into the system, not code that owns resources.
// C++ exceptions and exceptions of informational or warning severity pass through untouched, as do
// exceptions on other threads. Guards nest: the innermost active guard of the thread takes the
// exception. Should the handler be impossible to install, the call is not run and the result is
// false with code 0.
bool RunWithExceptionGuard(const std::function<void()>& call, GuardedException* caught);

}  // namespace base

#endif  // BASE_SEH_GUARD_WIN_H_
