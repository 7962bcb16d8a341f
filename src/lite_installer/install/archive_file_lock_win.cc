#include "lite_installer/install/archive_file_lock_win.h"

namespace lite_installer {

namespace {

constexpr DWORD kLockedAccess = GENERIC_READ | GENERIC_EXECUTE;

ArchiveFileLock::ReOpenFileFunction LookUpReOpenFile() {
  HMODULE kernel32 = ::GetModuleHandleW(L"kernel32.dll");
  if (!kernel32) return nullptr;
  return reinterpret_cast<ArchiveFileLock::ReOpenFileFunction>(
      reinterpret_cast<void*>(::GetProcAddress(kernel32, "ReOpenFile")));
}

}  // namespace

ArchiveFileLock::ArchiveFileLock() : reopen_(LookUpReOpenFile()) {}

ArchiveFileLock::~ArchiveFileLock() = default;

bool ArchiveFileLock::Create(const std::wstring& path) {
  file_.Reset(nullptr);
  path_ = path;
  file_.Reset(::CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                            nullptr));
  return file_.IsValid();
}

HANDLE ArchiveFileLock::Reopen(HANDLE current, DWORD share_mode) const {
  if (reopen_) return reopen_(current, kLockedAccess, share_mode, 0);
  // Without ReOpenFile the same file is opened again by its path. The new handle shares writing
  // while the previous one may still be writing, so the file is never without an open handle.
  return ::CreateFileW(path_.c_str(), kLockedAccess, share_mode, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                       nullptr);
}

bool ArchiveFileLock::Lock() {
  if (!file_.IsValid()) return false;
  // First a reader that still tolerates the writer we are about to close, then the final reader that
  // refuses writers.
  file_.Reset(Reopen(file_.Get(), FILE_SHARE_READ | FILE_SHARE_WRITE));
  if (!file_.IsValid()) return false;
  file_.Reset(Reopen(file_.Get(), FILE_SHARE_READ));
  return file_.IsValid();
}

}  // namespace lite_installer
