// Paths in the system directory: system DLLs are loaded and read from there by full path, never
// by bare name, so that a copy planted elsewhere on the search path is never the one used.
#ifndef BASE_SYSTEM_PATH_WIN_H_
#define BASE_SYSTEM_PATH_WIN_H_

#include <string>

namespace base {

// "<system directory>\<name>"; empty when the system directory cannot be read.
std::wstring SystemFilePath(const wchar_t* name);

}  // namespace base

#endif  // BASE_SYSTEM_PATH_WIN_H_
