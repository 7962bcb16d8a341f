#include "lite_installer/delay_load_handler_win.h"

#include <string>

#include "lite_installer/system_helpers.h"
#include "lite_installer/system_helpers_win.h"

namespace lite_installer {

char g_delay_load_failure_text[128];

namespace {

// Exception codes of the delay-load helper: a module or a procedure was not found.
constexpr DWORD kDelayLoadModuleNotFound = 0xC06D007E;
constexpr DWORD kDelayLoadProcedureNotFound = 0xC06D007F;

volatile bool g_user_interface_announced = false;

std::string FunctionName(const DelayLoadInfo& info) {
  if (info.dlp.fImportByName) return info.dlp.szProcName ? info.dlp.szProcName : "";
  return "#" + std::to_string(info.dlp.dwOrdinal);
}

// user32.dll is announced when it is delay-loaded; where it is a regular import it is simply present.
bool UserInterfaceAvailable() { return g_user_interface_announced || ::GetModuleHandleW(L"user32.dll") != nullptr; }

// Ends the process as an unhandled delay-load exception would, but without raising one: a raised
// exception could be stopped by any frame between here and the top (an exception guard around the
// call, a catch-all filter inside the system), and the program would go on, only to fail again on
// the next call. The top-level filter (the crash reporter) sees the exception once, with the load
// information as the default helper would pass it, and the process ends with its code.
[[noreturn]] void EndProcessWithFailure(DWORD code, PDelayLoadInfo info) {
  CONTEXT context = {};
  ::RtlCaptureContext(&context);
  EXCEPTION_RECORD record = {};
  record.ExceptionCode = code;
  record.ExceptionFlags = EXCEPTION_NONCONTINUABLE;
  record.ExceptionAddress = __builtin_return_address(0);
  record.NumberParameters = 1;
  record.ExceptionInformation[0] = reinterpret_cast<ULONG_PTR>(info);
  EXCEPTION_POINTERS pointers = {&record, &context};
  ::UnhandledExceptionFilter(&pointers);
  ::TerminateProcess(::GetCurrentProcess(), code);
  // TerminateProcess does not return for the current process; should it ever, stop here all the same.
  ::ExitProcess(code);
}

}  // namespace

FARPROC WINAPI DelayLoadFailureHandler(unsigned notification, PDelayLoadInfo info) {
  if (!info) return nullptr;
  const char* library = info->szDll ? info->szDll : "";
  if (notification == dliNotePreLoadLibrary || notification == dliNotePreGetProcAddress) {
    if (IsUserInterfaceLibraryName(library)) g_user_interface_announced = true;
    return nullptr;
  }
  if (notification != dliFailLoadLib && notification != dliFailGetProc) return nullptr;

  const std::string text = DelayLoadFailureText(library, notification == dliFailLoadLib ? "" : FunctionName(*info));
  CopyToFixedBuffer(text, g_delay_load_failure_text, sizeof(g_delay_load_failure_text));
  if (!IsSilentCommandLine() && UserInterfaceAvailable() && !IsUserInterfaceLibraryName(library)) {
    ::MessageBoxA(nullptr, g_delay_load_failure_text, "Korvel Browser installer", MB_OK);
  }
  EndProcessWithFailure(notification == dliFailLoadLib ? kDelayLoadModuleNotFound : kDelayLoadProcedureNotFound, info);
}

}  // namespace lite_installer

// The delay-load helper calls these for every delay-loaded library and function of the program.
PfnDliHook __pfnDliNotifyHook2 = &lite_installer::DelayLoadFailureHandler;
PfnDliHook __pfnDliFailureHook2 = &lite_installer::DelayLoadFailureHandler;
