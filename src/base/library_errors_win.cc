#include "base/library_errors_win.h"

#include <cstdio>
#include <new>
#include <typeinfo>

namespace base {

LibraryError::LibraryError(const char* format, va_list arguments) noexcept {
  if (!format || std::vsnprintf(message_, sizeof(message_), format, arguments) < 0) {
    std::snprintf(message_, sizeof(message_), "%s", format ? format : "library error");
  }
}

}  // namespace base

namespace {

[[noreturn]] void ThrowLibraryError(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  const base::LibraryError error(format, arguments);
  va_end(arguments);
  throw error;
}

}  // namespace

// The definitions replace the library's of the same names: an executable's own definitions win, and
// the archive member holding the library's is not linked (were one of them missing, the linker would
// pull that member and fail on the duplicates, so none can be forgotten silently).
namespace std {

void __throw_bad_exception() { throw std::bad_exception(); }
void __throw_bad_alloc() { throw std::bad_alloc(); }
void __throw_bad_array_new_length() { throw std::bad_array_new_length(); }
void __throw_bad_cast() { throw std::bad_cast(); }
void __throw_bad_typeid() { throw std::bad_typeid(); }
void __throw_logic_error(const char* message) { ThrowLibraryError("%s", message); }
void __throw_domain_error(const char* message) { ThrowLibraryError("%s", message); }
void __throw_invalid_argument(const char* message) { ThrowLibraryError("%s", message); }
void __throw_length_error(const char* message) { ThrowLibraryError("%s", message); }
void __throw_out_of_range(const char* message) { ThrowLibraryError("%s", message); }
void __throw_out_of_range_fmt(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  const base::LibraryError error(format, arguments);
  va_end(arguments);
  throw error;
}
void __throw_runtime_error(const char* message) { ThrowLibraryError("%s", message); }
void __throw_range_error(const char* message) { ThrowLibraryError("%s", message); }
void __throw_overflow_error(const char* message) { ThrowLibraryError("%s", message); }
void __throw_underflow_error(const char* message) { ThrowLibraryError("%s", message); }

}  // namespace std
