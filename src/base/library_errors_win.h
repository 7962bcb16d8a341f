// What the C++ library throws when a call breaks its contract (an index out of range, a string
// beyond its maximum length, ...). The library's own versions build exception objects that carry a
// copy of the message in a second, older string implementation, which pulls that whole
// implementation (about 30 KB) into the download. The program's versions, linked in as an object of
// the executable (the library's archive member is then never pulled in), throw `LibraryError`,
// which holds the message in a small array of its own; the argument-free ones throw the standard
// types (std::bad_alloc and the like) as before. Catching std::exception or `...` works as ever;
// nothing in the program catches the narrower standard types (std::out_of_range, ...).
#ifndef BASE_LIBRARY_ERRORS_WIN_H_
#define BASE_LIBRARY_ERRORS_WIN_H_

#include <cstdarg>
#include <exception>

namespace base {

class LibraryError : public std::exception {
 public:
  // |message| as the library gives it: a printf format (%s, %zu, %lu, %%) with its arguments
  // (cut to the array's length).
  LibraryError(const char* format, va_list arguments) noexcept;
  const char* what() const noexcept override { return message_; }

 private:
  char message_[160];
};

}  // namespace base

#endif  // BASE_LIBRARY_ERRORS_WIN_H_
