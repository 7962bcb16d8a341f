// The C++ library's contract errors, thrown by the program's replacements: still exceptions that
// unwind and that a catch of std::exception takes, with the library's message formatted.
#include "base/library_errors_win.h"

#include <cstdarg>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <typeinfo>
#include <vector>

#include "gtest/gtest.h"

namespace {

// What a call threw: the message of a std::exception, or "(none)".
std::string Thrown(const std::function<void()>& call) {
  try {
    call();
  } catch (const base::LibraryError& error) {
    return std::string("LibraryError: ") + error.what();
  } catch (const std::exception& error) {
    return std::string("other: ") + error.what();
  }
  return "(none)";
}

TEST(LibraryErrorsTest, ContractErrorsThrowTheirFormattedMessage) {
  const struct {
    const char* name;
    std::function<void()> call;
    const char* expected;
  } cases[] = {
      {"substr past the end", [] { std::string("abc").substr(5); },
       "LibraryError: basic_string::substr: __pos (which is 5) > this->size() (which is 3)"},
      {"vector at", [] { std::vector<int>(2).at(7); },
       "LibraryError: vector::_M_range_check: __n (which is 7) >= this->size() (which is 2)"},
      {"map at", [] { std::map<int, int>().at(1); }, "LibraryError: map::at"},
      {"string too long", [] { std::wstring().reserve(std::wstring().max_size() + 1); },
       "LibraryError: basic_string::_M_create"},
      {"no error", [] { std::string("abc").substr(1); }, "(none)"},
  };
  for (const auto& c : cases) EXPECT_EQ(Thrown(c.call), c.expected) << c.name;
}

std::string Formatted(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  const base::LibraryError error(format, arguments);
  va_end(arguments);
  return error.what();
}

// The message is formatted by the program itself: the directives the library's formats use, the
// rest kept as written, and the whole cut to the error's array.
TEST(LibraryErrorsTest, MessagesFollowTheLibraryDirectives) {
  EXPECT_EQ(Formatted("%s: %zu > %lu", "at", size_t{4000000000u}, 3ul), "at: 4000000000 > 3");
  EXPECT_EQ(Formatted("100%% of %s", static_cast<const char*>(nullptr)), "100% of (null)");
  EXPECT_EQ(Formatted("%d and %x stay, as does a lone %"), "%d and %x stay, as does a lone %");
  EXPECT_EQ(Formatted(nullptr), "library error");
  const std::string cut = Formatted("%s%zu", std::string(150, 'a').c_str(), size_t{1234567890});
  EXPECT_EQ(cut, std::string(150, 'a') + "123456789");
}

// The allocator's size checks still throw the standard allocation errors, which the program catches.
TEST(LibraryErrorsTest, AllocationErrorsAreStillBadAlloc) {
  const struct {
    const char* name;
    size_t count;
    const char* expected_type;
  } cases[] = {
      {"above the allocator's maximum", SIZE_MAX / sizeof(int), typeid(std::bad_alloc).name()},
      {"size overflows", SIZE_MAX / sizeof(int) + 1, typeid(std::bad_array_new_length).name()},
  };
  for (const auto& c : cases) {
    const char* thrown = "(none)";
    try {
      std::allocator<int> allocator;
      allocator.deallocate(allocator.allocate(c.count), c.count);
    } catch (const std::bad_alloc& error) {
      thrown = typeid(error).name();
    }
    EXPECT_STREQ(thrown, c.expected_type) << c.name;
  }
}

}  // namespace
