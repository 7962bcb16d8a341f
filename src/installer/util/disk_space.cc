/*
 * Decides whether an installation has room by asking the two injected queries in turn, and refuses
 * only when the measured free bytes fall short.
 */
#include "installer/util/disk_space.h"

#include "base/log_statement.h"

namespace installer {

bool HasEnoughDiskSpace(bool system_level, uint32_t required_bytes, const DiskSpaceQueries& queries) {
  // Not knowing is no reason to refuse an installation.
  std::wstring folder;
  if (!queries.install_folder(system_level, &folder)) {
    LOG(ERROR) << "SHGetFolderPath failed";
    return true;
  }
  uint64_t free_bytes = 0;
  if (!queries.free_bytes(folder, &free_bytes)) {
    LOG(ERROR) << "GetDiskFreeSpaceEx failed";
    return true;
  }
  // Equal space passes: 600 MiB free against 600 MiB required returns true.
  if (free_bytes >= required_bytes) return true;
  LOG(ERROR) << "There is not enough disk space to install browser";
  return false;
}

}  // namespace installer
