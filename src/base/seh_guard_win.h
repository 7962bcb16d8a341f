// Turns a structured exception raised inside a call into an ordinary failure. GCC has no __try, so
// the guard is a small frame of its own, written in assembly for each architecture, whose handler
// takes part in exception dispatch like any other frame: it is asked only after every frame inside
// the call declined the exception.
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
// error code) that no frame inside the call handles, the call is abandoned, the exception is
// recorded in |caught| (may be null) and the result is false. An exception that the called code
// handles itself (IsBadReadPtr, a system library's own __try) is none of the guard's business.
// The abandoned frames are unwound by the system: the termination handlers of system code run (a
// library's __finally blocks release its locks). Frames of this program's own C++ code inside the
// call are left without running their destructors, as C++ frames ignore a structured exception's
// unwind: guard calls into the system, not code that owns resources. The thread's handler chain is
// left as it was found.
// C++ exceptions and exceptions of informational or warning severity pass through untouched.
// Guards nest: the innermost guard around the raising code takes the exception.
bool RunWithExceptionGuard(const std::function<void()>& call, GuardedException* caught);

}  // namespace base

#endif  // BASE_SEH_GUARD_WIN_H_
