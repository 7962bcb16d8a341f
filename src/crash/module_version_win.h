// The fixed version information of a file.
#ifndef CRASH_MODULE_VERSION_WIN_H_
#define CRASH_MODULE_VERSION_WIN_H_

#include <windows.h>

#include <string>

namespace upload_file_minicrashpad {

// The root block of |path|'s version resource. False, with a warning, when it cannot be read.
bool GetModuleVersionAndType(const std::wstring& path, VS_FIXEDFILEINFO* info);

// "<a>.<b>.<c>.<d>" of the file version in |info|.
std::string FormatFileVersion(const VS_FIXEDFILEINFO& info);

}  // namespace upload_file_minicrashpad

#endif  // CRASH_MODULE_VERSION_WIN_H_
