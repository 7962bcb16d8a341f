/*
 * Checks the decisions taken around a setup run. These cover registry values for installer data
 * files, the failure code and whether to report it, failures of the elevated copy, the exit code
 * sent as statistics, the elevation kind, install duration, duration text, the summary result and
 * lock mode. All are pure functions of their arguments.
 */
#include "lite_installer/install/run_decisions.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

namespace lite_installer {
namespace {

// The extremes check that duration arithmetic saturates.
constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
constexpr int64_t kMin = std::numeric_limits<int64_t>::min();

TEST(RunDecisionsTest, RegistryValuesWrittenAndRemoved) {
  const InstallerDataFilePaths paths = {L"C:\\t\\master", L"C:\\t\\clids", L"", L"C:\\t\\abt", L"C:\\t\\var"};
  // One value per path, in a fixed order. The empty icon path still yields a value with empty
  // data.
  const auto written = InstallerDataRegistryValues(paths);
  ASSERT_EQ(written.size(), 5u);
  const std::pair<std::wstring, std::wstring> expected[] = {
      {L"InstallerData", L"C:\\t\\master"},
      {L"ClidsFile", L"C:\\t\\clids"},
      {L"KorvelWebsiteIconFile", L""},
      {L"AbtConfigResourceFile", L"C:\\t\\abt"},
      {L"VariationsResourceFile", L"C:\\t\\var"},
  };
  for (size_t i = 0; i < written.size(); ++i) {
    EXPECT_EQ(written[i].first, expected[i].first);
    EXPECT_EQ(written[i].second, expected[i].second);
  }
  // The seed paths stay for the browser's first run; the distribution parameters go.
  std::vector<std::wstring> removed;
  // The abt and variations files stay. DistribInfoParams is removed, though
  // InstallerDataRegistryValues never writes it.
  for (const wchar_t* name : RegistryValuesRemovedOnSuccess()) removed.push_back(name);
  EXPECT_EQ(removed, (std::vector<std::wstring>{L"InstallerData", L"ClidsFile", L"KorvelWebsiteIconFile",
                                                L"DistribInfoParams"}));
}

TEST(RunDecisionsTest, FailureCodesForTheWindow) {
  const struct {
    int32_t code;
    SetupErrorKind kind;
    bool stopped;
    int32_t ui_code;
    bool shown;
  } cases[] = {
      {1, SetupErrorKind::kNone, false, 1, true},
      {1, SetupErrorKind::kMachineTypeMismatch, false, 4, true},
      {1, SetupErrorKind::kSetupExitCode7, false, 5, true},
      {1, SetupErrorKind::kSetupExitCode8, true, 6, true},   // a setup error is shown even after a stop
      {2, SetupErrorKind::kNone, true, 2, false},            // the window closed during the download
      {2, SetupErrorKind::kSetupExitCode8, false, 2, true},  // only a general failure takes the kind
      {3, SetupErrorKind::kNone, false, 3, true},
      {7, SetupErrorKind::kNone, false, 7, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.code) + "/" + std::to_string(static_cast<int>(c.kind)));
    // The general failure code 1 becomes the kind's own number, 4, 5 or 6. Every other code passes
    // through unchanged.
    EXPECT_EQ(FailureCodeForUi(c.code, c.kind), c.ui_code);
    // A stop hides the error only when there is no setup error kind.
    EXPECT_EQ(ShouldReportInstallError(c.stopped, c.kind), c.shown);
  }
}

TEST(RunDecisionsTest, ElevatedCopyFailures) {
  // Among these values only 600 turns into 7. A setup error kind wins over the number: 5 for exit
  // code 7 and 4 for the machine type mismatch.
  EXPECT_EQ(ElevatedLaunchFailureCode(SetupErrorKind::kNone, 600), 7);
  EXPECT_EQ(ElevatedLaunchFailureCode(SetupErrorKind::kNone, 0xFFFFFFFF), 1);
  EXPECT_EQ(ElevatedLaunchFailureCode(SetupErrorKind::kNone, 599), 1);
  EXPECT_EQ(ElevatedLaunchFailureCode(SetupErrorKind::kSetupExitCode7, 600), 5);
  EXPECT_EQ(ElevatedLaunchFailureCode(SetupErrorKind::kMachineTypeMismatch, 1), 4);
}

TEST(RunDecisionsTest, SetupStatistics) {
  // Setup that ended with 7 or 8 was started: the event carries the code, also from the elevated
  // copy, where the result stays 400.
  const struct {
    bool launched;
    int32_t result;
    SetupErrorKind kind;
    std::optional<int32_t> code;
  } exits[] = {
      {true, 3, SetupErrorKind::kNone, 3},
      {true, 400, SetupErrorKind::kNone, 400},
      {false, 400, SetupErrorKind::kNone, std::nullopt},
      {false, 400, SetupErrorKind::kMachineTypeMismatch, std::nullopt},
      {false, 7, SetupErrorKind::kSetupExitCode7, 7},
      {false, 8, SetupErrorKind::kSetupExitCode8, 8},
      {false, 400, SetupErrorKind::kSetupExitCode7, 7},
      {false, 400, SetupErrorKind::kSetupExitCode8, 8},
  };
  // A launched setup reports its result as is. Otherwise only kind 7 or 8 yields a code, 7 or 8,
  // whatever the result holds.
  for (const auto& e : exits) {
    EXPECT_EQ(SetupExitCodeForStatistics(e.launched, e.result, e.kind), e.code)
        << e.launched << " " << e.result << " " << static_cast<int>(e.kind);
  }
  // With the first argument false, the second one no longer matters.
  EXPECT_EQ(SetupElevationFor(false, true), installer::SetupElevation::kUacDisabled);
  EXPECT_EQ(SetupElevationFor(false, false), installer::SetupElevation::kUacDisabled);
  EXPECT_EQ(SetupElevationFor(true, true), installer::SetupElevation::kElevatedHolder);
  EXPECT_EQ(SetupElevationFor(true, false), installer::SetupElevation::kNotElevated);
}

TEST(RunDecisionsTest, InstallDurationLeavesOutTheWaitForTheUser) {
  const struct {
    int64_t start, download_end, continued, end, expected;
  } cases[] = {
      {100, 300, 10'000'000, 10'000'050, 250},
      {0, 0, 5, 5, 0},
      {kMin, kMax, 0, 1, kMax},  // a clock jump saturates instead of wrapping
      {0, kMax, kMin, 0, kMax},
      {kMax, kMin, 0, 0, kMin},
  };
  // The duration is (download_end - start) + (end - continued): 200 + 50 = 250. Each overflowing
  // step clamps to kMax or kMin.
  for (const auto& c : cases) EXPECT_EQ(InstallDuration(c.start, c.download_end, c.continued, c.end), c.expected);
}

TEST(RunDecisionsTest, DurationTextsAndSummaryResult) {
  EXPECT_EQ(DurationSecondsText(0), L"0");
  // 2,999,999 gives "2", with the remainder dropped. kMax prints in full.
  EXPECT_EQ(DurationSecondsText(2'999'999), L"2");
  EXPECT_EQ(DurationSecondsText(kMax), L"9223372036854775807");
  // A cancel decides the result whatever the success flag says.
  EXPECT_EQ(SummaryResult(true, false), installer::InstallationResult::kSuccess);
  EXPECT_EQ(SummaryResult(false, false), installer::InstallationResult::kFailed);
  EXPECT_EQ(SummaryResult(true, true), installer::InstallationResult::kCancelled);
  EXPECT_EQ(SummaryResult(false, true), installer::InstallationResult::kCancelled);
}

TEST(RunDecisionsTest, LockMode) {
  // Only the empty string means no permanent lock.
  EXPECT_FALSE(IsPermanentLockMode(""));
  EXPECT_TRUE(IsPermanentLockMode("0"));  // any value, even "0"
  EXPECT_TRUE(IsPermanentLockMode("1"));
}

}  // namespace
}  // namespace lite_installer
