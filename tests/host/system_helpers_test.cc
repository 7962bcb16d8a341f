/*
 * Tests the lite installer's small helpers. These cover the CPU feature check and the text id it
 * reports, delay-load failure texts, the user-interface library name match, bounded copying into a
 * fixed buffer, the "--silent" command-line test, and reading one entry of a string-table block.
 * Each helper is called with plain values and its result is compared directly.
 */
#include "lite_installer/system_helpers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lite_installer {
namespace {

TEST(SystemHelpers, CpuNeedsSse2AndSse3AndNamesWhatIsMissing) {
  struct Case {
    bool sse2, sse3, supported;
    int text_id;
  } cases[] = {
      {true, true, true, -1}, {true, false, false, 487}, {false, true, false, 486}, {false, false, false, 487}};
  for (const Case& c : cases) {
    int text_id = -1;
    EXPECT_EQ(EvaluateCpuFeatures(c.sse2, c.sse3, &text_id), c.supported);
    EXPECT_EQ(text_id, c.text_id);
  }
  // A null text_id pointer is accepted, and the result still says unsupported.
  EXPECT_FALSE(EvaluateCpuFeatures(true, false, nullptr));
}

TEST(SystemHelpers, DelayLoadTextsAndTheUserInterfaceLibrary) {
  EXPECT_EQ(DelayLoadFailureText("dbghelp.dll", ""), "Windows dll is not found: dbghelp.dll");
  EXPECT_EQ(DelayLoadFailureText("version.dll", "GetFileVersionInfoW"),
            "Function GetFileVersionInfoW not found in Windows dll version.dll");
  EXPECT_TRUE(IsUserInterfaceLibraryName("USER32.DLL"));
  // The name must begin with the library name, in any case; a longer suffix still matches, while a
  // cut or prefixed name does not.
  EXPECT_TRUE(IsUserInterfaceLibraryName("user32.dll.mui"));
  EXPECT_FALSE(IsUserInterfaceLibraryName("user32.dl"));
  EXPECT_FALSE(IsUserInterfaceLibraryName("xuser32.dll"));

  char buffer[128];
  const std::string long_text = DelayLoadFailureText(std::string(200, 'a') + ".dll", "");
  CopyToFixedBuffer(long_text, buffer, sizeof(buffer));
  // The text is over 200 characters, so a 128-byte buffer keeps the first 127 characters plus the
  // terminating null.
  EXPECT_EQ(std::string(buffer), long_text.substr(0, 127));
  CopyToFixedBuffer("short", buffer, sizeof(buffer));
  EXPECT_EQ(std::string(buffer), "short");
}

TEST(SystemHelpers, SilentMeansTheExactTextAnywhere) {
  EXPECT_TRUE(CommandLineTextIsSilent(L"k.exe --silent"));
  // The match is a plain substring, so the switch inside a quoted path also counts.
  EXPECT_TRUE(CommandLineTextIsSilent(L"\"C:\\--silent\\k.exe\""));
  // Other case forms and other prefixes do not match.
  EXPECT_FALSE(CommandLineTextIsSilent(L"k.exe --Silent /silent -silent"));
}

// A block of the string table: each of 16 slots is a length and that many UTF-16 units.
std::vector<uint8_t> Block(const std::vector<std::u16string>& strings) {
  std::vector<uint8_t> block;
  for (const std::u16string& s : strings) {
    // Each length is 16 bits, low byte first: a six-unit string starts with 06 00, then each unit
    // low byte first.
    block.push_back(static_cast<uint8_t>(s.size()));
    block.push_back(static_cast<uint8_t>(s.size() >> 8));
    for (char16_t c : s) {
      block.push_back(static_cast<uint8_t>(c));
      block.push_back(static_cast<uint8_t>(c >> 8));
    }
  }
  return block;
}

TEST(SystemHelpers, StringTableBlocksAreReadWithinTheirBounds) {
  const std::vector<uint8_t> block = Block({u"", u"Korvel", u"\u041a\u043e"});
  EXPECT_EQ(StringFromStringTableBlock(block.data(), block.size(), 0), u"");
  EXPECT_EQ(StringFromStringTableBlock(block.data(), block.size(), 1), u"Korvel");
  EXPECT_EQ(StringFromStringTableBlock(block.data(), block.size(), 2), u"\u041a\u043e");
  // Only three slots were written, so slot 3 lies past the data and reads as empty.
  EXPECT_EQ(StringFromStringTableBlock(block.data(), block.size(), 3), u"");
  // A length that claims more than the block holds yields nothing rather than a read past it.
  EXPECT_EQ(StringFromStringTableBlock(block.data(), block.size() - 1, 2), u"");
  // One byte cannot hold even slot 0's two-byte length.
  EXPECT_EQ(StringFromStringTableBlock(block.data(), 1, 0), u"");
}

}  // namespace
}  // namespace lite_installer
