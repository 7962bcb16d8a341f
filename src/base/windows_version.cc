/*
 * Maps reported version numbers onto the WindowsVersion scale without calling the system. Releases
 * before 10 are told apart by major and minor alone, and major 10 and above by the build number,
 * checked against the first build of each release.
 */
#include "base/windows_version.h"

namespace base {

WindowsVersion WindowsVersionFromNumbers(const OsVersionNumbers& numbers) {
  if (numbers.major == 5) {
    if (numbers.minor == 1) return VERSION_XP;
    if (numbers.minor >= 2) return VERSION_SERVER_2003;
    return VERSION_PRE_XP;
  }
  if (numbers.major < 5) return VERSION_PRE_XP;
  if (numbers.major == 6) {
    switch (numbers.minor) {
      case 0:
        return VERSION_VISTA;
      case 1:
        return VERSION_WIN7;
      case 2:
        return VERSION_WIN8;
      // Any 6.x with minor 3 or more maps to VERSION_WIN8_1.
      default:
        return VERSION_WIN8_1;
    }
  }
  // Windows 10 and later all report 10.0; the build number tells the releases apart.
  struct Release {
    uint32_t first_build;
    WindowsVersion version;
  };
  // Entries must stay in descending build order, because the loop returns the first entry whose
  // first build is at or below the build. For example, build 19044 passes 19045 and matches
  // VERSION_WIN10_21H2. An entry out of order would hide every entry below it.
  static constexpr Release kReleases[] = {
      {26100, VERSION_WIN11_24H2}, {22631, VERSION_WIN11_23H2}, {22621, VERSION_WIN11_22H2},
      {22000, VERSION_WIN11},      {19045, VERSION_WIN10_22H2}, {19044, VERSION_WIN10_21H2},
      {19043, VERSION_WIN10_21H1}, {19042, VERSION_WIN10_20H2}, {19041, VERSION_WIN10_20H1},
      {18363, VERSION_WIN10_19H2}, {18362, VERSION_WIN10_19H1}, {17763, VERSION_WIN10_RS5},
      {17134, VERSION_WIN10_RS4},  {16299, VERSION_WIN10_RS3},  {15063, VERSION_WIN10_RS2},
      {14393, VERSION_WIN10_RS1},  {10586, VERSION_WIN10_TH2},
  };
  for (const Release& release : kReleases) {
    if (numbers.build >= release.first_build) return release.version;
  }
  // Builds below 10586 land here, including build 0, as do majors above 6.
  return VERSION_WIN10;
}

}  // namespace base
