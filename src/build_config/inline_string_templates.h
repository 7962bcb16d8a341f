// Included before every C++ source of the Windows builds (see CMakeLists.txt).
//
// The C++ library declares its std::string and std::wstring members as instantiated in the library
// itself, so a program calls the library's copies, and the linker must take each whole object file
// of them (no per-function sections there): about 20 KB of code and unwind tables per character
// type that the installer mostly does not use. With the library's own switch for this (the value it
// sets when its assertions are on, without turning them on), the members are instantiated where
// they are used, each in a section of its own that the linker drops when nothing calls it.
// Only the size changes: the code is the same template code.
#ifndef BUILD_CONFIG_INLINE_STRING_TEMPLATES_H_
#define BUILD_CONFIG_INLINE_STRING_TEMPLATES_H_

#include <bits/c++config.h>

#undef _GLIBCXX_EXTERN_TEMPLATE
#define _GLIBCXX_EXTERN_TEMPLATE -1

#endif  // BUILD_CONFIG_INLINE_STRING_TEMPLATES_H_
