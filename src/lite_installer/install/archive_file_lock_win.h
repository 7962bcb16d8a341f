// Holds the downloaded setup archive so that, once written, nobody else can change it before setup
// runs: created for writing, then re-opened read-only with writers refused, without the file ever
// being left unopened in between.
#ifndef LITE_INSTALLER_INSTALL_ARCHIVE_FILE_LOCK_WIN_H_
#define LITE_INSTALLER_INSTALL_ARCHIVE_FILE_LOCK_WIN_H_

#include <windows.h>

#include <string>

#include "base/scoped_handle_win.h"

namespace lite_installer {

class ArchiveFileLock {
 public:
  // ReOpenFile's form. Windows XP lacks the function, so it is looked up at run time.
  using ReOpenFileFunction = HANDLE(WINAPI*)(HANDLE original, DWORD access, DWORD share_mode, DWORD flags);

  ArchiveFileLock();
  ArchiveFileLock(const ArchiveFileLock&) = delete;
  ArchiveFileLock& operator=(const ArchiveFileLock&) = delete;
  ~ArchiveFileLock();

  // Creates (or empties) the file at |path| for writing, letting others only read it. A handle held
  // before is closed first. True when the file is open.
  bool Create(const std::wstring& path);
  // Trades the write handle for one that reads and executes and lets others read but not write.
  // True when that handle is open; on failure the lock holds nothing.
  bool Lock();

  bool IsValid() const { return file_.IsValid(); }
  HANDLE handle() const { return file_.Get(); }
  const std::wstring& path() const { return path_; }

  // Null makes Lock take the path of systems without ReOpenFile.
  void set_reopen_function_for_testing(ReOpenFileFunction function) { reopen_ = function; }

 private:
  // One step of Lock: a new handle on the same file with |share_mode|, from |current|.
  HANDLE Reopen(HANDLE current, DWORD share_mode) const;

  std::wstring path_;
  base::ScopedHandle file_;
  ReOpenFileFunction reopen_;
};

}  // namespace lite_installer

#endif  // LITE_INSTALLER_INSTALL_ARCHIVE_FILE_LOCK_WIN_H_
