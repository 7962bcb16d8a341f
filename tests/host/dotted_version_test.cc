/*
 * Tests turning dotted versions into a 64-bit number and back. Each part fills 16 bits, with the
 * first part in the top bits: "25.2" becomes 0x0019000200000000. Parsing accepts one to four parts
 * of ASCII decimal digits only and fills missing parts with zero. On any rejection it returns
 * false and leaves the output untouched.
 */
#include <gtest/gtest.h>

#include <string>

#include "installer/util/dotted_version.h"

namespace installer {
namespace {

TEST(DottedVersion, ParsesUpToFourSixteenBitParts) {
  // A sentinel that no valid case produces, so any write on failure is caught.
  constexpr uint64_t kUntouched = 0xDEADBEEF;
  struct Case {
    const wchar_t* text;
    bool valid;
    uint64_t version;
  } cases[] = {
      {L"25.2.5.956", true, 0x00190002000503BCull},
      {L"0.0.0.0", true, 0},
      {L"65535.65535.65535.65535", true, 0xFFFFFFFFFFFFFFFFull},
      {L"25.2", true, 0x0019000200000000ull},  // missing parts are 0
      {L"7", true, 0x0007000000000000ull},
      {L"007.01.0.0", true, 0x0007000100000000ull},
      {L"65536.0.0.0", false, kUntouched},
      {L"1.2.3.99999999999", false, kUntouched},  // overflow is caught, not wrapped
      {L"1.2.3.4.5", false, kUntouched},
      {L"", false, kUntouched},
      {L".", false, kUntouched},
      {L"1..2", false, kUntouched},
      {L"1.2.", false, kUntouched},
      {L".1.2", false, kUntouched},
      {L" 1.2.3.4", false, kUntouched},
      {L"1.2.3.4 ", false, kUntouched},
      {L"+1.2.3.4", false, kUntouched},
      {L"-1.2.3.4", false, kUntouched},
      {L"1.2.3.a", false, kUntouched},
      {L"1,2,3,4", false, kUntouched},
      {L"\x0661.2.3.4", false, kUntouched},  // a non-ASCII digit
  };
  for (const Case& c : cases) {
    uint64_t version = kUntouched;
    EXPECT_EQ(ParseDottedVersion(c.text, &version), c.valid) << c.text;
    EXPECT_EQ(version, c.version) << c.text;
  }
}

TEST(DottedVersion, FormatsAllFourParts) {
  EXPECT_EQ(FormatDottedVersion(0x00190002000503BCull), L"25.2.5.956");
  EXPECT_EQ(FormatDottedVersion(0), L"0.0.0.0");
  EXPECT_EQ(FormatDottedVersion(0xFFFFFFFFFFFFFFFFull), L"65535.65535.65535.65535");
  uint64_t version = 0;
  ASSERT_TRUE(ParseDottedVersion(L"25.2", &version));
  EXPECT_EQ(FormatDottedVersion(version), L"25.2.0.0");
}

}  // namespace
}  // namespace installer
