#include "base/library_errors_win.h"

#include <cstring>
#include <new>
#include <typeinfo>

namespace base {

// The library's formats hold "%s", "%zu", "%lu" and "%%" only; anything else is copied as it
// stands. Formatted here rather than by the C runtime's printf, which the program does not link, and
// without templates (see cxx_exception_boundary_win.h for why this file instantiates none).
LibraryError::LibraryError(const char* format, va_list arguments) noexcept {
  size_t length = 0;
  const auto append = [&](const char* text, size_t count) {
    for (; count > 0 && length + 1 < sizeof(message_); --count) message_[length++] = *text++;
  };
  const auto append_number = [&](unsigned long long value) {
    char digits[20];
    size_t count = 0;
    do {
      digits[sizeof(digits) - ++count] = static_cast<char>('0' + value % 10);
      value /= 10;
    } while (value != 0);
    append(digits + sizeof(digits) - count, count);
  };
  for (const char* at = format ? format : "library error"; *at; ++at) {
    if (at[0] != '%') {
      append(at, 1);
    } else if (at[1] == 's') {
      const char* text = va_arg(arguments, const char*);
      if (!text) text = "(null)";
      append(text, std::strlen(text));
      at += 1;
    } else if (at[1] == 'z' && at[2] == 'u') {
      append_number(va_arg(arguments, size_t));
      at += 2;
    } else if (at[1] == 'l' && at[2] == 'u') {
      append_number(va_arg(arguments, unsigned long));
      at += 2;
    } else if (at[1] == '%') {
      append("%", 1);
      at += 1;
    } else {
      append(at, 1);
    }
  }
  message_[length] = '\0';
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
