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
  // Like the default helper, the exception carries the load information, so that whoever stops it
  // can name the library and the function.
  const ULONG_PTR arguments[1] = {reinterpret_cast<ULONG_PTR>(info)};
  ::RaiseException(notification == dliFailLoadLib ? kDelayLoadModuleNotFound : kDelayLoadProcedureNotFound,
                   EXCEPTION_NONCONTINUABLE, 1, arguments);
  return nullptr;
}

}  // namespace lite_installer

// The delay-load helper calls these for every delay-loaded library and function of the program.
PfnDliHook __pfnDliNotifyHook2 = &lite_installer::DelayLoadFailureHandler;
PfnDliHook __pfnDliFailureHook2 = &lite_installer::DelayLoadFailureHandler;
