// The places where the program stops a C++ exception, gathered in one file that is compiled with
// exceptions while the rest of the program is not (see the top-level CMakeLists.txt).
//
// Each takes a plain function and its context rather than a template or std::function: the file is
// also kept out of link-time optimisation, so that the exception tables it needs do not spread to
// every function of the program, and it must therefore instantiate no template that the optimised
// code instantiates too (the linker cannot merge the two kinds of copies).
//
// A C++ exception reaches these frames only through frames that have unwind tables: on x86_64 every
// function has them; on i686 only the library's, this file's and the exception guard's do, so an
// exception thrown in the program's own code ends the process through the terminate handler
// wherever it was thrown.
#ifndef BASE_CXX_EXCEPTION_BOUNDARY_WIN_H_
#define BASE_CXX_EXCEPTION_BOUNDARY_WIN_H_

namespace base {

// Calls |call|(|context|). False when a C++ exception left it; the exception ends here.
bool CallStoppingCxxExceptions(void (*call)(void*), void* context) noexcept;

// Calls |call|(|context|). False when std::bad_alloc left it; any other exception goes on.
bool CallStoppingBadAlloc(void (*call)(void*), void* context);

// Room for one C++ exception kept to be thrown again later. Starts empty.
struct HeldCxxException {
  alignas(void*) unsigned char storage[sizeof(void*)];
  bool held = false;
};

// Calls |call|(|context|); a C++ exception that leaves it is kept in |*exception| (empty before).
void CallHoldingCxxException(void (*call)(void*), void* context, HeldCxxException* exception) noexcept;

// Throws the kept exception again and empties |*exception|; returns when it holds none.
void RethrowHeldCxxException(HeldCxxException* exception);

}  // namespace base

#endif  // BASE_CXX_EXCEPTION_BOUNDARY_WIN_H_
