/*
 * Runs a callback inside a try block, where a C++ exception either stops and is reported as false,
 * or is kept as a std::exception_ptr in a HeldCxxException's raw storage until
 * RethrowHeldCxxException throws it again.
 */
#include "base/cxx_exception_boundary_win.h"

#include <exception>
#include <new>
#include <utility>

namespace base {

namespace {

static_assert(sizeof(std::exception_ptr) <= sizeof(HeldCxxException::storage) &&
                  alignof(std::exception_ptr) <= alignof(HeldCxxException),
              "a held exception is one exception_ptr");

std::exception_ptr* Stored(HeldCxxException* exception) {
  return std::launder(reinterpret_cast<std::exception_ptr*>(exception->storage));
}

}  // namespace

bool CallStoppingCxxExceptions(void (*call)(void*), void* context) noexcept {
  try {
    call(context);
  } catch (...) {
    return false;
  }
  return true;
}

bool CallStoppingBadAlloc(void (*call)(void*), void* context) {
  try {
    call(context);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

void CallHoldingCxxException(void (*call)(void*), void* context, HeldCxxException* exception) noexcept {
  try {
    call(context);
  } catch (...) {
    // Placement new builds the exception_ptr in the raw buffer, whose size and alignment the
    // static_assert above checks.
    new (exception->storage) std::exception_ptr(std::current_exception());
    exception->held = true;
  }
}

void RethrowHeldCxxException(HeldCxxException* exception) {
  if (!exception->held) return;
  // The pointer is moved out, and the stored one is destroyed and marked empty before the rethrow,
  // so the holder is empty once the exception leaves.
  std::exception_ptr thrown = std::move(*Stored(exception));
  Stored(exception)->~exception_ptr();
  exception->held = false;
  std::rethrow_exception(thrown);
}

}  // namespace base
