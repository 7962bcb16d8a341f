// The running Windows as one number on a scale that later releases only ever increase.
#ifndef BASE_WINDOWS_VERSION_H_
#define BASE_WINDOWS_VERSION_H_

#include <cstdint>

namespace base {

// The numbers the system reports: major.minor.build and the update build revision ("UBR").
struct OsVersionNumbers {
  uint32_t major = 0;
  uint32_t minor = 0;
  uint32_t build = 0;
  uint32_t revision = 0;
};

// The scale other code compares against. Windows 10 releases after the first climb one step each.
enum WindowsVersion : int {
  VERSION_PRE_XP = 0,
  VERSION_XP = 1,
  VERSION_SERVER_2003 = 2,  // also XP x64
  VERSION_VISTA = 3,
  VERSION_WIN7 = 4,
  VERSION_WIN8 = 5,
  VERSION_WIN8_1 = 6,
  VERSION_WIN10 = 7,        // builds before 10586
  VERSION_WIN10_TH2 = 8,    // 10586
  VERSION_WIN10_RS1 = 9,    // 14393
  VERSION_WIN10_RS2 = 10,   // 15063
  VERSION_WIN10_RS3 = 11,   // 16299
  VERSION_WIN10_RS4 = 12,   // 17134
  VERSION_WIN10_RS5 = 13,   // 17763
  VERSION_WIN10_19H1 = 14,  // 18362
  VERSION_WIN10_19H2 = 15,  // 18363
  VERSION_WIN10_20H1 = 16,  // 19041
  VERSION_WIN10_20H2 = 17,  // 19042
  VERSION_WIN10_21H1 = 18,  // 19043
  VERSION_WIN10_21H2 = 19,  // 19044
  VERSION_WIN10_22H2 = 20,  // 19045
  VERSION_WIN11 = 21,       // 22000
  VERSION_WIN11_22H2 = 22,  // 22621
  VERSION_WIN11_23H2 = 23,  // 22631
  VERSION_WIN11_24H2 = 24,  // 26100
};

// Pure mapping from the reported numbers to the scale.
WindowsVersion WindowsVersionFromNumbers(const OsVersionNumbers& numbers);

// The running system's numbers (or the test override) and their place on the scale.
OsVersionNumbers GetOsVersionNumbers();
WindowsVersion GetWindowsVersion();

// Makes GetOsVersionNumbers report |numbers| while it lives. For tests; not thread-safe.
class ScopedOsVersionOverride {
 public:
  explicit ScopedOsVersionOverride(const OsVersionNumbers& numbers);
  ~ScopedOsVersionOverride();
  ScopedOsVersionOverride(const ScopedOsVersionOverride&) = delete;
  ScopedOsVersionOverride& operator=(const ScopedOsVersionOverride&) = delete;

 private:
  bool had_previous_;
  OsVersionNumbers previous_;
};

}  // namespace base

#endif  // BASE_WINDOWS_VERSION_H_
