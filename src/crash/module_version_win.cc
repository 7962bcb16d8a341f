/*
 * Reads the fixed root block of a file's version resource through the version.dll functions from
 * GetVersionFunctions(), and formats its four-part file version. A missing function table is
 * treated like an unreadable file.
 */
#include "crash/module_version_win.h"

#include <vector>

#include "base/log_statement.h"
#include "crash/upload_libraries_win.h"

namespace upload_file_minicrashpad {

bool GetModuleVersionAndType(const std::wstring& path, VS_FIXEDFILEINFO* info) {
  const VersionFunctions* const version = GetVersionFunctions();
  const DWORD size = version ? version->GetFileVersionInfoSizeW(path.c_str(), nullptr) : 0;
  std::vector<unsigned char> data(size);
  // When |version| is null, |size| is 0, and the short-circuit keeps |version| from being
  // dereferenced.
  if (size == 0 || !version->GetFileVersionInfoW(path.c_str(), 0, size, data.data())) {
    LOG(WARNING) << "GetFileVersionInfo: " << path;
    return false;
  }
  void* fixed = nullptr;
  UINT fixed_size = 0;
  // The size check ensures that a whole VS_FIXEDFILEINFO can be copied out.
  if (!version->VerQueryValueW(data.data(), L"\\", &fixed, &fixed_size) || !fixed || fixed_size < sizeof(*info)) {
    LOG(WARNING) << "VerQueryValue";
    return false;
  }
  *info = *static_cast<const VS_FIXEDFILEINFO*>(fixed);
  return true;
}

std::string FormatFileVersion(const VS_FIXEDFILEINFO& info) {
  // For example, MS 0x000A0000 and LS 0x4A610001 give "10.0.19041.1".
  return std::to_string(HIWORD(info.dwFileVersionMS)) + "." + std::to_string(LOWORD(info.dwFileVersionMS)) + "." +
         std::to_string(HIWORD(info.dwFileVersionLS)) + "." + std::to_string(LOWORD(info.dwFileVersionLS));
}

}  // namespace upload_file_minicrashpad
