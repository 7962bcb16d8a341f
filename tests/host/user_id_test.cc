/*
 * Tests the user-id helpers: whether content is a valid id by its length, stripping of one brace
 * pair, GUID text formatting, and the marker's name and registry key path for each Windows
 * version.
 */
#include <gtest/gtest.h>

#include <string>

#include "zovuzerivo/user_id.h"

namespace zovuzerivo {
namespace {

TEST(UserId, ContentOfOneToSixtyFourBytesIsAnId) {
  EXPECT_FALSE(IsValidUserIdContent(""));
  EXPECT_TRUE(IsValidUserIdContent("x"));
  EXPECT_TRUE(IsValidUserIdContent("{0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0}"));
  EXPECT_TRUE(IsValidUserIdContent(std::string(64, 'a')));
  // kUserIdReadLimit is 65, one past the 64-byte maximum, so content of that length is refused.
  EXPECT_FALSE(IsValidUserIdContent(std::string(kUserIdReadLimit, 'a')));
  EXPECT_EQ(kUserIdReadLimit, 65u);
}

// One outer pair is removed, and only when the text both starts with "{" and ends with "}".
// "{{A}}" loses one pair, "}A{" loses nothing, and a lone "{" stays.
TEST(UserId, BracesAreStrippedOnlyInPairs) {
  struct Case {
    const char* id;
    const char* stripped;
  } cases[] = {
      {"{ABC}", "ABC"}, {"ABC", "ABC"}, {"{ABC", "{ABC"}, {"ABC}", "ABC}"}, {"{}", ""},
      {"{", "{"},       {"}", "}"},     {"", ""},         {"{{A}}", "{A}"}, {"}A{", "}A{"},
  };
  for (const Case& c : cases) EXPECT_EQ(StripUserIdBraces(c.id), c.stripped) << c.id;
}

TEST(UserId, GuidTextIsBracedUpperCaseHex) {
  const uint8_t tail[8] = {0x87, 0x96, 0xA5, 0xB4, 0xC3, 0xD2, 0xE1, 0xF0};
  // The fields are zero-padded to 8, 4 and 4 hex digits, then the tail gives 4 and 12; 32 digits,
  // 4 hyphens and 2 braces make 38 characters.
  EXPECT_EQ(FormatUserIdGuid(0x0F1E2D3C, 0x4B5A, 0x6978, tail), "{0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0}");
  const uint8_t zeros[8] = {};
  EXPECT_EQ(FormatUserIdGuid(0, 0, 0, zeros), "{00000000-0000-0000-0000-000000000000}");
  const uint8_t ones[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  const std::string all = FormatUserIdGuid(0xFFFFFFFF, 0xFFFF, 0xFFFF, ones);
  EXPECT_EQ(all, "{FFFFFFFF-FFFF-FFFF-FFFF-FFFFFFFFFFFF}");
  EXPECT_EQ(all.size(), 38u);
}

TEST(UserId, MarkerNameAndKey) {
  EXPECT_EQ(UserIdMarkerName(L"Jane Doe"), L"UICreated_Jane Doe");
  // XP and Server 2003 use the key directly under Software; Vista and Windows 11 use the key under
  // Software\AppDataLow.
  EXPECT_EQ(std::wstring(UserIdMarkerKeyPath(base::VERSION_XP)), L"Software\\Korvel");
  EXPECT_EQ(std::wstring(UserIdMarkerKeyPath(base::VERSION_SERVER_2003)), L"Software\\Korvel");
  EXPECT_EQ(std::wstring(UserIdMarkerKeyPath(base::VERSION_VISTA)), L"Software\\AppDataLow\\Korvel");
  EXPECT_EQ(std::wstring(UserIdMarkerKeyPath(base::VERSION_WIN11)), L"Software\\AppDataLow\\Korvel");
}

}  // namespace
}  // namespace zovuzerivo
