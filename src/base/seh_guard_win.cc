#include "base/seh_guard_win.h"

#include <windows.h>

#include <delayimp.h>

// The capture returns a second time when a guarded call raises: tell the compiler, as for setjmp, so
// that nothing the resumed path reads is kept where the abandoned call could have changed it.
extern "C" __declspec(dllimport) void WINAPI RtlCaptureContext(PCONTEXT context) __attribute__((returns_twice));

namespace base {

namespace {

constexpr DWORD kErrorSeverity = 0xC0000000;
constexpr DWORD kMsvcCxxException = 0xE06D7363;
constexpr DWORD kDelayLoadModuleNotFound = 0xC06D007E;
constexpr DWORD kDelayLoadProcedureNotFound = 0xC06D007F;
constexpr size_t kNameSize = 256;

// One active guard. Lives on the guarding function's stack; the handler writes only into it (no
// allocation: the exception may have been raised inside the heap).
struct GuardFrame {
  CONTEXT resume_context;
  const std::function<void()>* call;
  GuardFrame* outer;
  volatile LONG armed;
  volatile LONG raised;
  DWORD code;
  char module_name[kNameSize];
  char function_name[kNameSize];
};

DWORD g_frame_slot = TLS_OUT_OF_INDEXES;

void CopyName(const char* from, char* to) {
  if (!from) return;
  size_t i = 0;
  for (; i + 1 < kNameSize && from[i]; ++i) to[i] = from[i];
  to[i] = '\0';
}

bool IsGuardedCode(DWORD code) { return (code & kErrorSeverity) == kErrorSeverity && code != kMsvcCxxException; }

LONG CALLBACK GuardHandler(EXCEPTION_POINTERS* pointers) {
  const DWORD last_error = ::GetLastError();
  auto* frame = static_cast<GuardFrame*>(::TlsGetValue(g_frame_slot));
  ::SetLastError(last_error);
  const EXCEPTION_RECORD* record = pointers->ExceptionRecord;
  if (!frame || !frame->armed || !IsGuardedCode(record->ExceptionCode)) return EXCEPTION_CONTINUE_SEARCH;

  frame->armed = 0;
  frame->raised = 1;
  frame->code = record->ExceptionCode;
  if ((frame->code == kDelayLoadModuleNotFound || frame->code == kDelayLoadProcedureNotFound) &&
      record->NumberParameters >= 1 && record->ExceptionInformation[0]) {
    const auto* info = reinterpret_cast<const DelayLoadInfo*>(record->ExceptionInformation[0]);
    CopyName(info->szDll, frame->module_name);
    if (info->dlp.fImportByName) CopyName(info->dlp.szProcName, frame->function_name);
  }
  *pointers->ContextRecord = frame->resume_context;
  return EXCEPTION_CONTINUE_EXECUTION;
}

bool EnsureHandlerInstalled() {
  static const bool installed = [] {
    g_frame_slot = ::TlsAlloc();
    if (g_frame_slot == TLS_OUT_OF_INDEXES) return false;
    return ::AddVectoredExceptionHandler(1, &GuardHandler) != nullptr;
  }();
  return installed;
}

// Kept small and separate: after an exception, execution continues right after the capture with the
// registers it had then, and only |frame| (set before the capture) is read.
__attribute__((noinline)) bool CallUnderFrame(GuardFrame* frame) {
  RtlCaptureContext(&frame->resume_context);
  if (frame->raised) return false;
  frame->armed = 1;
  (*frame->call)();
  frame->armed = 0;
  return true;
}

}  // namespace

bool RunWithExceptionGuard(const std::function<void()>& call, GuardedException* caught) {
  if (caught) *caught = GuardedException();
  // Without the handler the call would run unprotected; refuse it instead.
  if (!EnsureHandlerInstalled()) return false;

  GuardFrame frame = {};
  frame.call = &call;
  frame.outer = static_cast<GuardFrame*>(::TlsGetValue(g_frame_slot));
  ::TlsSetValue(g_frame_slot, &frame);
  bool returned = false;
  try {
    returned = CallUnderFrame(&frame);
  } catch (...) {
    ::TlsSetValue(g_frame_slot, frame.outer);
    throw;
  }
  const DWORD last_error = ::GetLastError();
  ::TlsSetValue(g_frame_slot, frame.outer);
  ::SetLastError(last_error);
  if (!returned && caught) {
    caught->code = frame.code;
    caught->module_name = frame.module_name;
    caught->function_name = frame.function_name;
  }
  return returned;
}

}  // namespace base
