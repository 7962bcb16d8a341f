// A monotonic, machine-wide clock for the times handed to setup: the unbiased interrupt time, which
// excludes the time the machine slept. Systems before Windows 7 lack it; there the tick count since
// start-up (which includes sleep) stands in, so the values still share their origin.
#ifndef BASE_UNBIASED_INTERRUPT_TIME_WIN_H_
#define BASE_UNBIASED_INTERRUPT_TIME_WIN_H_

#include <windows.h>

#include <cstdint>

namespace base {

using QueryUnbiasedInterruptTimeFunction = BOOL(WINAPI*)(PULONGLONG unbiased_time);
using GetTickCount64Function = ULONGLONG(WINAPI*)();

// Microseconds of the unbiased interrupt time, or of the best clock this system has.
int64_t UnbiasedInterruptTimeMicros();

// The same with the system functions given (null: absent); GetTickCount is the last resort.
int64_t UnbiasedInterruptTimeMicrosWith(QueryUnbiasedInterruptTimeFunction query_unbiased,
                                        GetTickCount64Function get_tick_count64);

}  // namespace base

#endif  // BASE_UNBIASED_INTERRUPT_TIME_WIN_H_
