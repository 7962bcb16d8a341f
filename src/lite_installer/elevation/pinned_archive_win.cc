#include "lite_installer/elevation/pinned_archive_win.h"

#include <windows.h>

#include "lite_installer/elevation/local_file_path.h"

namespace lite_installer {

namespace {

// Reading the listing is data access, so the open takes part in sharing checks: without
// FILE_SHARE_DELETE nobody can rename or delete the directory while it is held.
constexpr DWORD kDirectoryAccess = FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES;
constexpr DWORD kDirectoryShare = FILE_SHARE_READ | FILE_SHARE_WRITE;

bool IsLocalDrive(const std::wstring& root) {
  switch (::GetDriveTypeW(root.c_str())) {
    case DRIVE_FIXED:
    case DRIVE_REMOVABLE:
    case DRIVE_RAMDISK:
      return true;
    default:
      return false;
  }
}

bool IsReparsePoint(HANDLE handle) {
  BY_HANDLE_FILE_INFORMATION info = {};
  return !::GetFileInformationByHandle(handle, &info) || (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

}  // namespace

PinnedArchive::Result PinnedArchive::Pin(const std::wstring& path) {
  Release();
  const std::vector<std::wstring> directories = ParentDirectoriesOf(path);
  if (directories.empty() || !IsLocalDrive(directories.front())) return Result::kNotLocal;

  std::vector<base::ScopedHandle> held;
  for (const std::wstring& directory : directories) {
    base::ScopedHandle handle(::CreateFileW(directory.c_str(), kDirectoryAccess, kDirectoryShare, nullptr,
                                            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT,
                                            nullptr));
    if (!handle.IsValid()) return Result::kCannotOpen;
    // Each directory is opened as itself, not followed: a junction or link could be pointed
    // elsewhere while it is held, so the path must not pass through one.
    if (IsReparsePoint(handle.Get())) return Result::kNotLocal;
    held.push_back(std::move(handle));
  }

  base::ScopedHandle file(::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_EXECUTE, FILE_SHARE_READ, nullptr,
                                        OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!file.IsValid()) return Result::kCannotOpen;
  BY_HANDLE_FILE_INFORMATION info = {};
  if (::GetFileType(file.Get()) != FILE_TYPE_DISK || !::GetFileInformationByHandle(file.Get(), &info) ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
    return Result::kCannotOpen;
  }
  if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) return Result::kNotLocal;

  directories_ = std::move(held);
  file_ = std::move(file);
  return Result::kPinned;
}

void PinnedArchive::Release() {
  file_.Reset(nullptr);
  directories_.clear();
}

}  // namespace lite_installer
