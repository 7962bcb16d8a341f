// The free-space check before an installation: it says no only when the space is known to be short.
#ifndef INSTALLER_UTIL_DISK_SPACE_H_
#define INSTALLER_UTIL_DISK_SPACE_H_

#include <cstdint>
#include <functional>
#include <string>

namespace installer {

// What the installer asks for before it starts: 600 MiB.
constexpr uint32_t kInstallDiskSpaceBytes = 0x25800000;

// The two questions the check asks the system; tests answer them instead.
struct DiskSpaceQueries {
  // The folder a browser of this level installs under; false when the system can't name it.
  std::function<bool(bool system_level, std::wstring* folder)> install_folder;
  // Bytes free for the calling user on the volume of |folder|; false when it can't be measured.
  std::function<bool(const std::wstring& folder, uint64_t* free_bytes)> free_bytes;
};

bool HasEnoughDiskSpace(bool system_level, uint32_t required_bytes, const DiskSpaceQueries& queries);

// Windows only: Program Files for a system-level installation, the user's local application data
// otherwise, measured with GetDiskFreeSpaceExW.
DiskSpaceQueries SystemDiskSpaceQueries();
bool HasEnoughDiskSpace(bool system_level, uint32_t required_bytes);

}  // namespace installer

#endif  // INSTALLER_UTIL_DISK_SPACE_H_
