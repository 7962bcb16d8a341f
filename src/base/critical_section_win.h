// A lock for data shared by a few threads of this process: a critical section, which every
// supported system has (slim locks came with Vista).
#ifndef BASE_CRITICAL_SECTION_WIN_H_
#define BASE_CRITICAL_SECTION_WIN_H_

#include <windows.h>

namespace base {

class CriticalSection {
 public:
  CriticalSection() { ::InitializeCriticalSection(&section_); }
  ~CriticalSection() { ::DeleteCriticalSection(&section_); }
  CriticalSection(const CriticalSection&) = delete;
  CriticalSection& operator=(const CriticalSection&) = delete;

  void Enter() { ::EnterCriticalSection(&section_); }
  void Leave() { ::LeaveCriticalSection(&section_); }

 private:
  CRITICAL_SECTION section_;
};

// Holds |section| for the scope.
class ScopedCriticalSection {
 public:
  explicit ScopedCriticalSection(CriticalSection* section) : section_(section) { section_->Enter(); }
  ~ScopedCriticalSection() { section_->Leave(); }
  ScopedCriticalSection(const ScopedCriticalSection&) = delete;
  ScopedCriticalSection& operator=(const ScopedCriticalSection&) = delete;

 private:
  CriticalSection* const section_;
};

}  // namespace base

#endif  // BASE_CRITICAL_SECTION_WIN_H_
