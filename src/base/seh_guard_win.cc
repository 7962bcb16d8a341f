#include "base/seh_guard_win.h"

#include "base/cxx_exception_boundary_win.h"
#include "base/terminate_handler_win.h"

#include <windows.h>

#include <delayimp.h>

// The guard's frame, korvel_seh_guard_call(body, state), is a few lines of assembly per architecture:
// it calls body(state) under a handler of its own and returns 1 when the body returns, 0 when it
// resumed at korvel_seh_guard_landing after the system unwound the abandoned frames. The handler
// runs only when the dispatcher reaches this frame, that is after every frame inside the call
// declined the exception; it records the exception in |state|.
extern "C" {
int korvel_seh_guard_call(void (*body)(void*), void* state);
void korvel_seh_guard_body(void* state);
extern char korvel_seh_guard_landing[];
#if defined(__x86_64__)
EXCEPTION_DISPOSITION korvel_seh_guard_handler(EXCEPTION_RECORD* record, void* frame, CONTEXT* context,
                                               DISPATCHER_CONTEXT* dispatcher);
#elif defined(__i386__)
EXCEPTION_DISPOSITION __cdecl korvel_seh_guard_handler(EXCEPTION_RECORD* record, void* frame, CONTEXT* context,
                                                       void* dispatcher);
// Unwinds the registrations inside the call, then resumes at the landing with ESP at |frame|.
[[noreturn]] void korvel_seh_guard_unwind(void* frame, EXCEPTION_RECORD* record);
#else
#error "The exception guard knows x86_64 and i686 only."
#endif
}

#if defined(__x86_64__)
// The frame allocates its home area and keeps |state| just above it, where the handler finds it
// from the establisher frame (the stack pointer after the prologue). The unwind information names
// the handler for exceptions only (@except), so unwinds pass through without asking it. An
// instruction follows the call so that its return address never looks like an epilogue.
asm(R"(
  .text
  .p2align 4
  .globl korvel_seh_guard_call
  .def korvel_seh_guard_call; .scl 2; .type 32; .endef
  .seh_proc korvel_seh_guard_call
korvel_seh_guard_call:
  subq $40, %rsp
  .seh_stackalloc 40
  .seh_endprologue
  movq %rdx, 32(%rsp)
  movq %rcx, %rax
  movq %rdx, %rcx
  call *%rax
  movl $1, %eax
.Lkorvel_seh_guard_return:
  addq $40, %rsp
  ret
  .globl korvel_seh_guard_landing
korvel_seh_guard_landing:
  xorl %eax, %eax
  jmp .Lkorvel_seh_guard_return
  .seh_handler korvel_seh_guard_handler, @except
  .seh_endproc

  .text
)");
#else
// An exception registration record {next, handler, state} on the stack, linked at FS:[0] for the
// duration of the call and unlinked on both ways out. The landing is entered with ESP at the record,
// so both ways out restore the same saved registers. The body is called with the stack aligned to
// 16 bytes, as the compiler's own code expects.
// korvel_seh_guard_unwind calls RtlUnwind, which runs the handlers registered inside the call (the
// dispatcher's own among them) with the unwind flag and unlinks them, leaving FS:[0] at the guard's
// record. Only ESP is trusted afterwards: it reloads |frame| from its own arguments.
asm(R"(
  .text
  .p2align 4
  .globl _korvel_seh_guard_call
  .def _korvel_seh_guard_call; .scl 2; .type 32; .endef
_korvel_seh_guard_call:
  pushl %ebp
  movl %esp, %ebp
  pushl %ebx
  pushl %esi
  pushl %edi
  pushl 12(%ebp)
  pushl $_korvel_seh_guard_handler
  pushl %fs:0
  movl %esp, %fs:0
  andl $-16, %esp
  subl $12, %esp
  pushl 12(%ebp)
  call *8(%ebp)
  leal -24(%ebp), %esp
  movl $1, %eax
  jmp .Lkorvel_seh_guard_unlink
  .globl _korvel_seh_guard_landing
_korvel_seh_guard_landing:
  xorl %eax, %eax
.Lkorvel_seh_guard_unlink:
  movl (%esp), %ecx
  movl %ecx, %fs:0
  addl $12, %esp
  popl %edi
  popl %esi
  popl %ebx
  popl %ebp
  ret

  .p2align 4
  .globl _korvel_seh_guard_unwind
  .def _korvel_seh_guard_unwind; .scl 2; .type 32; .endef
_korvel_seh_guard_unwind:
  movl 4(%esp), %eax
  movl 8(%esp), %ecx
  pushl $0
  pushl %ecx
  pushl $_korvel_seh_guard_landing
  pushl %eax
  call *__imp__RtlUnwind@16
  movl 4(%esp), %esp
  jmp _korvel_seh_guard_landing
  .text
)");
#endif

namespace {

constexpr DWORD kErrorSeverity = 0xC0000000;
constexpr DWORD kMsvcCxxException = 0xE06D7363;
constexpr DWORD kDelayLoadModuleNotFound = 0xC06D007E;
constexpr DWORD kDelayLoadProcedureNotFound = 0xC06D007F;
constexpr size_t kNameSize = 256;

// One active guard, on the guarding function's stack. The handler writes only into it (no
// allocation: the exception may have been raised inside the heap).
struct GuardState {
  const std::function<void()>* call;
  // A C++ exception leaves the call here and is thrown again once the guard's frame is gone: on
  // i686 C++ exceptions unwind by tables that know nothing of the frame's registration.
  base::HeldCxxException cxx_exception;
  DWORD code;
  char module_name[kNameSize];
  char function_name[kNameSize];
};

void CopyName(const char* from, char* to) {
  if (!from) return;
  size_t i = 0;
  for (; i + 1 < kNameSize && from[i]; ++i) to[i] = from[i];
  to[i] = '\0';
}

// A C++ exception passes; so does the terminate handler's report, which must reach the crash
// reporter and not come back from the guarded call as an ordinary failure.
bool IsGuardedCode(DWORD code) {
  return (code & kErrorSeverity) == kErrorSeverity && code != kMsvcCxxException &&
         code != base::kTerminateExceptionCode;
}

// Records the exception; false when it is not the guard's to stop.
bool TakeException(const EXCEPTION_RECORD* record, GuardState* state) {
  if (record->ExceptionFlags & EXCEPTION_UNWIND) return false;
  if (!IsGuardedCode(record->ExceptionCode)) return false;
  state->code = record->ExceptionCode;
  if ((state->code == kDelayLoadModuleNotFound || state->code == kDelayLoadProcedureNotFound) &&
      record->NumberParameters >= 1 && record->ExceptionInformation[0]) {
    const auto* info = reinterpret_cast<const DelayLoadInfo*>(record->ExceptionInformation[0]);
    CopyName(info->szDll, state->module_name);
    if (info->dlp.fImportByName) CopyName(info->dlp.szProcName, state->function_name);
  }
  return true;
}

void InvokeGuardedCall(void* argument) { (*static_cast<GuardState*>(argument)->call)(); }

}  // namespace

extern "C" void korvel_seh_guard_body(void* argument) {
  auto* state = static_cast<GuardState*>(argument);
  base::CallHoldingCxxException(&InvokeGuardedCall, state, &state->cxx_exception);
}

// Only the assembly above names the handler: "used" keeps link-time optimisation from dropping it.
#if defined(__x86_64__)
extern "C" __attribute__((used)) EXCEPTION_DISPOSITION korvel_seh_guard_handler(EXCEPTION_RECORD* record, void* frame,
                                                                                CONTEXT*,
                                                                                DISPATCHER_CONTEXT* dispatcher) {
  auto* state = *reinterpret_cast<GuardState**>(static_cast<char*>(frame) + 32);
  if (!TakeException(record, state)) return ExceptionContinueSearch;
  // Runs the inner frames' termination handlers, then continues at the landing in the guard's
  // frame with its registers as they were at the call.
  ::RtlUnwindEx(frame, korvel_seh_guard_landing, record, nullptr, dispatcher->ContextRecord, dispatcher->HistoryTable);
  return ExceptionContinueSearch;  // Not reached.
}
#else
extern "C" __attribute__((used))
EXCEPTION_DISPOSITION __cdecl korvel_seh_guard_handler(EXCEPTION_RECORD* record, void* frame, CONTEXT*, void*) {
  auto* state = static_cast<GuardState**>(frame)[2];
  if (!TakeException(record, state)) return ExceptionContinueSearch;
  korvel_seh_guard_unwind(frame, record);
}
#endif

namespace base {

bool RunWithExceptionGuard(const std::function<void()>& call, GuardedException* caught) {
  if (caught) *caught = GuardedException();
  GuardState state = {};
  state.call = &call;
  const bool returned = korvel_seh_guard_call(&korvel_seh_guard_body, &state) != 0 && state.code == 0;
  RethrowHeldCxxException(&state.cxx_exception);
  if (!returned && caught) {
    caught->code = state.code;
    caught->module_name = state.module_name;
    caught->function_name = state.function_name;
  }
  return returned;
}

}  // namespace base
