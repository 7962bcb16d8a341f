// The C++ runtime's last resort when an exception finds no handler (or another std::terminate
// cause). The runtime's default prints the exception's demangled type to a console this program does
// not have, then aborts: no crash report, and its demangler weighs about 40 KB of the download. The
// program's own handler, linked in as an object of the executable (the runtime's default lives in
// an archive member that is then never pulled in), raises this non-continuable exception instead, so
// that the crash reporter's top-level filter reports it like any other crash.
#ifndef BASE_TERMINATE_HANDLER_WIN_H_
#define BASE_TERMINATE_HANDLER_WIN_H_

#include <windows.h>

namespace base {

// A customer exception code (bit 29 set): "uncaught C++ exception".
constexpr DWORD kTerminateExceptionCode = 0xE04B0001;

}  // namespace base

#endif  // BASE_TERMINATE_HANDLER_WIN_H_
