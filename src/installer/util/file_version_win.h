// Versions, dates and times of files, from their version resources and the file system.
#ifndef INSTALLER_UTIL_FILE_VERSION_WIN_H_
#define INSTALLER_UTIL_FILE_VERSION_WIN_H_

#include <windows.h>

#include <cstdint>
#include <string>

namespace installer {

// The product version of the file's fixed version information, four 16-bit parts with the first
// in the highest bits. Logs "File: <path> Version: <MS>.<LS>" when found; false without one.
bool GetFileVersion(const std::wstring& path, uint64_t* version);
// The same as "25.2.5.956"; "0.0.0.0" for a file without version information.
std::wstring GetFileVersionString(const std::wstring& path);
// The file date recorded in the fixed version information (most significant half first).
bool GetVersionInfoFileDate(const std::wstring& path, uint64_t* date);
// Creation, last access and last write times; any of the out parameters may be null.
bool GetFileTimes(const std::wstring& path, FILETIME* creation, FILETIME* access, FILETIME* write);

}  // namespace installer

#endif  // INSTALLER_UTIL_FILE_VERSION_WIN_H_
