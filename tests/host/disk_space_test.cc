/*
 * Checks HasEnoughDiskSpace through FakeDisk, a fake pair of queries. The first query picks the
 * folder for the install level. The second reports the free bytes there. Each case checks the
 * verdict, the messages logged and the folder that was measured. When either query fails, the
 * check answers true and logs only the name of the call that failed.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gtest_support/log_capture.h"
#include "installer/util/disk_space.h"

namespace installer {
namespace {

// The single message expected when space falls short; the tests compare the whole captured log
// list with it, so any extra message fails them.
constexpr char kNotEnough[] = "There is not enough disk space to install browser";

// Answers the check's questions with fixed values and remembers what it was asked.
struct FakeDisk {
  // folder_known and free_known are the return values of the two queries; setting either to false
  // makes that query report failure.
  bool folder_known = true;
  bool free_known = true;
  uint64_t free_bytes = 0;
  bool asked_system_level = false;
  std::wstring measured_folder;

  // Both lambdas capture this, so the FakeDisk must outlive the queries it returns. Each lambda
  // records what it was asked in asked_system_level or measured_folder. The two levels get
  // different folders so a test can tell which one was measured.
  DiskSpaceQueries Queries() {
    return {[this](bool system_level, std::wstring* folder) {
              asked_system_level = system_level;
              *folder = system_level ? L"C:\\Program Files" : L"C:\\Users\\u\\AppData\\Local";
              return folder_known;
            },
            [this](const std::wstring& folder, uint64_t* free) {
              measured_folder = folder;
              *free = free_bytes;
              return free_known;
            }};
  }
};

TEST(HasEnoughDiskSpace, ComparesTheFreeBytesWithTheRequirement) {
  // A decimal megabyte, so 700 * kMB is 700,000,000 bytes.
  constexpr uint64_t kMB = 1000 * 1000;
  struct Case {
    uint64_t free_bytes;
    bool enough;
  } cases[] = {
      {700 * kMB, true},
      {500 * kMB, false},
      {kInstallDiskSpaceBytes, true},
      {kInstallDiskSpaceBytes - 1, false},
      {0, false},
      // Above 4 GiB the low 32 bits alone would look small: 0x1'0000'0100 has 256 in them.
      {0x100000100ull, true},
      {0xFFFFFFFFFFFFFFFFull, true},
  };
  for (const Case& c : cases) {
    // A fresh capture and a fresh disk for each case keep one case's messages and answers out of
    // the next.
    test::ScopedLogCapture log;
    FakeDisk disk;
    disk.free_bytes = c.free_bytes;
    EXPECT_EQ(HasEnoughDiskSpace(false, kInstallDiskSpaceBytes, disk.Queries()), c.enough) << c.free_bytes;
    // Enough space logs nothing at all; a shortfall logs exactly one line.
    EXPECT_EQ(log.messages(), c.enough ? std::vector<std::string>{} : std::vector<std::string>{kNotEnough})
        << c.free_bytes;
    if (!c.enough) {
      // The capture also records the function that logged, here with its namespace.
      EXPECT_EQ(log.lines()[0].function, "installer::HasEnoughDiskSpace");
    }
  }
}

TEST(HasEnoughDiskSpace, MeasuresTheFolderOfTheLevel) {
  for (const bool system_level : {false, true}) {
    FakeDisk disk;
    disk.free_bytes = 0;
    // A requirement of 1 byte against 0 free bytes gives false; the point is only which level was
    // asked and which folder was measured.
    EXPECT_FALSE(HasEnoughDiskSpace(system_level, 1, disk.Queries()));
    EXPECT_EQ(disk.asked_system_level, system_level);
    EXPECT_EQ(disk.measured_folder, system_level ? L"C:\\Program Files" : L"C:\\Users\\u\\AppData\\Local");
  }
}

TEST(HasEnoughDiskSpace, SaysYesWhenItCannotMeasure) {
  {
    test::ScopedLogCapture log;
    FakeDisk disk;
    disk.folder_known = false;
    EXPECT_TRUE(HasEnoughDiskSpace(true, kInstallDiskSpaceBytes, disk.Queries()));
    // When the folder query fails, the free-space query is not reached, so nothing was measured.
    EXPECT_TRUE(disk.measured_folder.empty());
    EXPECT_EQ(log.messages(), std::vector<std::string>{"SHGetFolderPath failed"});
  }
  {
    test::ScopedLogCapture log;
    FakeDisk disk;
    disk.free_known = false;
    EXPECT_TRUE(HasEnoughDiskSpace(false, kInstallDiskSpaceBytes, disk.Queries()));
    EXPECT_EQ(log.messages(), std::vector<std::string>{"GetDiskFreeSpaceEx failed"});
  }
}

}  // namespace
}  // namespace installer
