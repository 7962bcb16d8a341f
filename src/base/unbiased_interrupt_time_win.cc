#include "base/unbiased_interrupt_time_win.h"

namespace base {

namespace {

template <typename Function>
Function LookUpKernel32(const char* name) {
  HMODULE kernel32 = ::GetModuleHandleW(L"kernel32.dll");
  if (!kernel32) return nullptr;
  return reinterpret_cast<Function>(reinterpret_cast<void*>(::GetProcAddress(kernel32, name)));
}

}  // namespace

int64_t UnbiasedInterruptTimeMicros() {
  // Looked up once: the answer cannot change while the process runs.
  static const QueryUnbiasedInterruptTimeFunction query_unbiased =
      LookUpKernel32<QueryUnbiasedInterruptTimeFunction>("QueryUnbiasedInterruptTime");
  static const GetTickCount64Function get_tick_count64 = LookUpKernel32<GetTickCount64Function>("GetTickCount64");
  return UnbiasedInterruptTimeMicrosWith(query_unbiased, get_tick_count64);
}

int64_t UnbiasedInterruptTimeMicrosWith(QueryUnbiasedInterruptTimeFunction query_unbiased,
                                        GetTickCount64Function get_tick_count64) {
  ULONGLONG hundred_ns = 0;
  if (query_unbiased && query_unbiased(&hundred_ns)) return static_cast<int64_t>(hundred_ns / 10);
  if (get_tick_count64) return static_cast<int64_t>(get_tick_count64()) * 1000;
  // Windows XP: wraps after 49.7 days of uptime, which is the best that system offers.
  return static_cast<int64_t>(::GetTickCount()) * 1000;
}

}  // namespace base
