/*
 * Answers the disk-space queries from the shell's folder lookup and the volume's free space, and
 * binds them to the portable check.
 */
#include <windows.h>

#include <shlobj.h>

#include "installer/util/disk_space.h"

namespace installer {

namespace {

bool InstallFolder(bool system_level, std::wstring* folder) {
  wchar_t path[MAX_PATH] = {};
  const int csidl = system_level ? CSIDL_PROGRAM_FILES : CSIDL_LOCAL_APPDATA;
  // SHGFP_TYPE_CURRENT asks for the folder's present location; on failure |folder| is left
  // untouched.
  if (FAILED(::SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, path))) return false;
  *folder = path;
  return true;
}

bool FreeBytes(const std::wstring& folder, uint64_t* free_bytes) {
  ULARGE_INTEGER available = {};
  // Only the bytes available to the calling user are requested, which can be fewer than the
  // volume's total free space.
  if (!::GetDiskFreeSpaceExW(folder.c_str(), &available, nullptr, nullptr)) return false;
  *free_bytes = available.QuadPart;
  return true;
}

}  // namespace

DiskSpaceQueries SystemDiskSpaceQueries() { return DiskSpaceQueries{&InstallFolder, &FreeBytes}; }

bool HasEnoughDiskSpace(bool system_level, uint32_t required_bytes) {
  return HasEnoughDiskSpace(system_level, required_bytes, SystemDiskSpaceQueries());
}

}  // namespace installer
