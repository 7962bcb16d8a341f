// The setup archive as the elevated copy runs it: opened by the copy itself, read-only, with writers
// and deleters refused, and with every directory above it held open so that none of them can be
// renamed or replaced while the copy verifies the file and starts setup from its path. What was
// verified is then what runs.
#ifndef LITE_INSTALLER_ELEVATION_PINNED_ARCHIVE_WIN_H_
#define LITE_INSTALLER_ELEVATION_PINNED_ARCHIVE_WIN_H_

#include <string>
#include <vector>

#include "base/scoped_handle_win.h"

namespace lite_installer {

class PinnedArchive {
 public:
  enum class Result {
    kPinned,
    // Not a plain path on a local drive, or reached through a reparse point.
    kNotLocal,
    // Missing, a directory, or already open for writing by someone else.
    kCannotOpen,
  };

  PinnedArchive() = default;
  PinnedArchive(const PinnedArchive&) = delete;
  PinnedArchive& operator=(const PinnedArchive&) = delete;

  // Releases anything pinned before, then pins |path|. Nothing stays pinned unless the result is kPinned.
  Result Pin(const std::wstring& path);
  void Release();

  bool IsPinned() const { return file_.IsValid(); }

 private:
  std::vector<base::ScopedHandle> directories_;
  base::ScopedHandle file_;
};

}  // namespace lite_installer

#endif  // LITE_INSTALLER_ELEVATION_PINNED_ARCHIVE_WIN_H_
