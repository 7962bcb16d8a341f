/*
 * Table tests for three pure decisions: a support verdict from Windows version numbers, a
 * classification of a probe child's exit code, and the hex text of an HRESULT.
 */
#include "win10_default_browser/default_browser_support.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace installer {
namespace win10_default_browser {
namespace {

TEST(DefaultBrowserSupport, VersionTable) {
  constexpr auto kYes = VersionVerdict::kSupported;
  constexpr auto kNo = VersionVerdict::kUnsupported;
  constexpr auto kProbe = VersionVerdict::kNeedsProbe;
  struct Case {
    base::OsVersionNumbers numbers;
    VersionVerdict expected;
  } cases[] = {
      {{5, 1, 2600, 0}, kYes},        // XP
      {{6, 0, 6002, 0}, kYes},        // Vista
      {{6, 1, 7601, 0}, kYes},        // 7
      {{6, 2, 9200, 0}, kNo},         // 8
      {{6, 3, 9600, 0}, kNo},         // 8.1
      {{10, 0, 10240, 0}, kProbe},    // the first Windows 10
      {{10, 0, 16299, 999}, kProbe},  // the revision counts only on the April 2018 update
      {{10, 0, 17134, 0}, kProbe},   {{10, 0, 17134, 318}, kProbe}, {{10, 0, 17134, 319}, kYes},
      {{10, 0, 17703, 0}, kProbe},   {{10, 0, 17704, 0}, kYes},     {{10, 0, 17763, 0}, kYes},
      {{10, 0, 19045, 0}, kYes},     {{10, 0, 22000, 0}, kYes},  // 11
  };
  for (const Case& c : cases) {
    const base::OsVersionNumbers& n = c.numbers;
    // The verdict takes both the classified version and the raw numbers, because within Windows 10
    // the build and revision decide. Build 17134 needs revision 319 or later, other builds below
    // 17704 need a probe, and 17704 and above are supported.
    EXPECT_EQ(VerdictForVersion(base::WindowsVersionFromNumbers(n), n), c.expected)
        << n.major << "." << n.minor << "." << n.build << "." << n.revision;
  }
}

TEST(DefaultBrowserSupport, ChildExitCodes) {
  struct Case {
    int32_t exit_code;
    ProbeOutcome expected;
  } cases[] = {
      {700, ProbeOutcome::kUsable},
      {701, ProbeOutcome::kUnusable},
      {-1, ProbeOutcome::kCrashed},
      {static_cast<int32_t>(0xC0000005u), ProbeOutcome::kCrashed},  // access violation
      {INT32_MIN, ProbeOutcome::kCrashed},
      {0, ProbeOutcome::kUnknownCode},
      {22, ProbeOutcome::kUnknownCode},
      {699, ProbeOutcome::kUnknownCode},
      {702, ProbeOutcome::kUnknownCode},
      {701 + 65536, ProbeOutcome::kUnknownCode},
  };
  // Only 700 and 701 are recognised results, and negative codes such as -1 and INT32_MIN count as
  // crashes. 0, other positive codes and 701 + 65536 are unknown, so all 32 bits are compared, not
  // just the low 16.
  for (const Case& c : cases) EXPECT_EQ(ProbeOutcomeFromExitCode(c.exit_code), c.expected) << c.exit_code;
}

TEST(DefaultBrowserSupport, HResultsAreWrittenAsEightHexDigits) {
  // The value is printed as unsigned and zero-padded to eight digits, so a negative HRESULT shows
  // its high bit instead of a minus sign.
  EXPECT_EQ(FormatHResult(static_cast<int32_t>(0x80004002u)), "0x80004002");
  EXPECT_EQ(FormatHResult(1), "0x00000001");
  EXPECT_EQ(FormatHResult(0), "0x00000000");
}

}  // namespace
}  // namespace win10_default_browser
}  // namespace installer
