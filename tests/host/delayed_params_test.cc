/*
 * Tests the fixed-size block that carries installer values into setup. StoreDelayedParams writes
 * DelayedParamsValues into char16_t slots and refuses the whole write when any text is too long.
 * ApplyDelayedParams reads the block back and edits a CommandLine, making the archive the program
 * and adding or removing switches. A callback decides whether the icon file has content, so tests
 * control that check without real files.
 */
#include "lite_installer/elevation/delayed_params.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "lite_installer/command_line.h"
#include "lite_installer/switches.h"

namespace lite_installer {
namespace {

DelayedParamsValues FullValues() {
  DelayedParamsValues values;
  // 260 units for paths and 32 for times are the longest texts that fit; each slot has one more
  // unit, which holds the terminator.
  values.archive_path = L"C:\\Temp\\" + std::wstring(252, L'a');  // 260 characters
  values.clids_path = L"C:\\d\\clids.xml";
  values.icon_path = L"C:\\d\\icon.ico";
  values.installer_data_path = L"C:\\d\\master_preferences";
  values.brand_package_path = L"C:\\d\\brand.cab";
  values.partner_package_path = L"C:\\d\\partner.cab";
  values.partner_package_override_path = L"C:\\d\\override.cab";
  values.download_time = L"17";
  values.start_time = std::wstring(31, L'9') + L"8";  // 32 characters
  // Flags are small numbers, and 2 turns its switch on just as 1 does.
  values.send_statistics = 2;
  values.make_default = 1;
  values.install_kvpin = 1;
  return values;
}

// Icon-content checks for ApplyDelayedParams: with the first the icon switch is added, with the
// second it is left out.
bool AlwaysHasContent(const std::wstring&) { return true; }
bool NeverHasContent(const std::wstring&) { return false; }

TEST(DelayedParams, StoredValuesComeBackWholeAsSetupSwitches) {
  DelayedParams block = {};
  // The store must preserve setup_error_kind; 5 only marks it.
  block.setup_error_kind = 5;
  const DelayedParamsValues values = FullValues();
  ASSERT_TRUE(StoreDelayedParams(values, &block));
  EXPECT_EQ(block.setup_error_kind, 5) << "the write leaves the error kind alone";

  CommandLine line(L"fake_browser_arc");
  line.AppendSwitch(switches::kDisableKvpin);
  line.AppendSwitchASCII(switches::kBrandName, "acme");
  // The prefilled switches show what apply does to an existing line: kDisableKvpin is removed
  // because install_kvpin is set, and kBrandName is left alone.
  ApplyDelayedParams(block, &AlwaysHasContent, &line);

  EXPECT_EQ(line.GetProgram(), values.archive_path);
  const CommandLine::SwitchMap expected = {
      {switches::kBrandName, L"acme"},
      {switches::kBrandPackage, values.brand_package_path},
      {switches::kClidsFile, values.clids_path},
      {switches::kHistogramDownloadTime, L"17"},
      {switches::kInstallStartTimeNoUac, values.start_time},
      {switches::kInstallerData, values.installer_data_path},
      {switches::kKorvelWebsiteIconFile, values.icon_path},
      {switches::kMakeBrowserDefaultAfterImport, L""},
      {switches::kOverridePartnerPackage, values.partner_package_override_path},
      {switches::kPartnerPackage, values.partner_package_path},
      {switches::kSendStatistics, L""},
  };
  EXPECT_EQ(line.GetSwitches(), expected);
}

TEST(DelayedParams, EmptySlotsAddNothingButTheDownloadTimeAndFlagsRemoveSwitches) {
  DelayedParams block = {};
  DelayedParamsValues values;
  values.icon_path = L"C:\\d\\missing.ico";
  ASSERT_TRUE(StoreDelayedParams(values, &block));

  CommandLine line(L"fake_browser_arc");
  line.AppendSwitch(switches::kSendStatistics);
  line.AppendSwitch(switches::kMakeBrowserDefaultAfterImport);
  line.AppendSwitchASCII(switches::kInstallerData, "from-parent");
  // With every slot empty and every flag zero, apply removes the send-statistics and make-default
  // switches, adds kDisableKvpin and always sets the download-time switch, even with an empty
  // value. It keeps the inherited installer-data value and drops the icon because the callback
  // reports no content.
  ApplyDelayedParams(block, &NeverHasContent, &line);

  // An empty archive slot leaves the program as it was.
  EXPECT_EQ(line.GetProgram(), L"fake_browser_arc");
  const CommandLine::SwitchMap expected = {
      {switches::kDisableKvpin, L""},
      {switches::kHistogramDownloadTime, L""},
      {switches::kInstallerData, L"from-parent"},
  };
  EXPECT_EQ(line.GetSwitches(), expected);
}

// Anyone who maps the installer's image can write the block: setup, which runs elevated, gets no
// path that is not a plain local file and no time that is not a number.
TEST(DelayedParams, PathsThatAreNotLocalFilesAndTimesThatAreNotNumbersAreLeftOut) {
  DelayedParamsValues values = FullValues();
  values.archive_path = L"\\\\attacker\\share\\setup.exe";
  values.clids_path = L"\\\\attacker\\share\\clids.xml";
  values.icon_path = L"\\\\.\\pipe\\icon";
  values.installer_data_path = L"C:\\d\\NUL";
  values.brand_package_path = L"\\\\?\\C:\\d\\brand.cab";
  values.partner_package_path = L"C:\\d\\..\\partner.cab";
  values.partner_package_override_path = L"C:\\d\\override.cab:stream";
  values.download_time = L"1\" --elevated";
  values.start_time = L"12 34";
  DelayedParams block = {};
  ASSERT_TRUE(StoreDelayedParams(values, &block));
  std::vector<std::wstring> icons_checked;
  CommandLine line(L"fake_browser_arc");
  // The rejected forms are a UNC share, the device and pipe namespace, the long-path prefix, a
  // reserved device name as the last component, a .. component and an alternate data stream. Times
  // containing quotes or spaces are also dropped, leaving only the empty download-time switch.
  ApplyDelayedParams(
      block,
      [&icons_checked](const std::wstring& path) {
        // Records every path the callback is asked about; the device-path icon must be rejected
        // before the callback runs.
        icons_checked.push_back(path);
        return true;
      },
      &line);

  // The archive is the program whatever it is: the copy refuses to run it unless it is a verified local file.
  EXPECT_EQ(line.GetProgram(), values.archive_path);
  EXPECT_TRUE(icons_checked.empty()) << "a device path is never opened";
  const CommandLine::SwitchMap expected = {
      {switches::kHistogramDownloadTime, L""},
      {switches::kMakeBrowserDefaultAfterImport, L""},
      {switches::kSendStatistics, L""},
  };
  EXPECT_EQ(line.GetSwitches(), expected);
}

TEST(DelayedParams, ATextTooLongForItsSlotRefusesTheWholeWrite) {
  struct Case {
    const char* field;
    // A pointer to member lets one loop overfill each text field of the values in turn.
    std::wstring DelayedParamsValues::*member;
    size_t length;
  } cases[] = {
      {"archive", &DelayedParamsValues::archive_path, 261},
      {"clids", &DelayedParamsValues::clids_path, 261},
      {"icon", &DelayedParamsValues::icon_path, 261},
      {"installer data", &DelayedParamsValues::installer_data_path, 261},
      {"brand", &DelayedParamsValues::brand_package_path, 261},
      {"partner", &DelayedParamsValues::partner_package_path, 261},
      {"override", &DelayedParamsValues::partner_package_override_path, 261},
      {"download time", &DelayedParamsValues::download_time, 33},
      {"start time", &DelayedParamsValues::start_time, 33},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    DelayedParamsValues values = FullValues();
    values.*c.member = std::wstring(c.length, L'x');
    EXPECT_FALSE(DelayedParamsFit(values));
    DelayedParams block;
    // Filling the block with 0x5A makes any partial write show up in the byte comparison below.
    std::memset(&block, 0x5A, sizeof(block));
    DelayedParams before = block;
    EXPECT_FALSE(StoreDelayedParams(values, &block));
    EXPECT_EQ(std::memcmp(&block, &before, sizeof(block)), 0) << "nothing is written";
    // One unit shorter fits, so the limit is exact for every field.
    values.*c.member = std::wstring(c.length - 1, L'x');
    EXPECT_TRUE(DelayedParamsFit(values));
  }
}

TEST(DelayedParams, LengthsCountUtf16Units) {
  DelayedParamsValues values;
  // 259 characters and one beyond the basic plane take 261 UTF-16 units.
  values.archive_path = std::wstring(259, L'a') + std::wstring(1, static_cast<wchar_t>(0x1F600));
  // Where wchar_t is 4 bytes, one code point above U+FFFF still counts as two units; where it is 2
  // bytes the same character is written as a surrogate pair, so both spellings total 261 units.
  if (sizeof(wchar_t) == 2) values.archive_path = std::wstring(259, L'a') + L"\xD83D\xDE00";
  EXPECT_FALSE(DelayedParamsFit(values));
  // Dropping one 'a' leaves 260 units, which fits and comes back unchanged, surrogate pair
  // included.
  values.archive_path.erase(0, 1);
  DelayedParams block = {};
  ASSERT_TRUE(StoreDelayedParams(values, &block));
  CommandLine line;
  ApplyDelayedParams(block, &AlwaysHasContent, &line);
  EXPECT_EQ(line.GetProgram(), values.archive_path);
}

TEST(DelayedParams, ASlotWithoutTerminatorIsReadUpToItsEnd) {
  DelayedParams block = {};
  for (char16_t& c : block.archive_path) c = u'p';
  for (char16_t& c : block.download_time) c = u'7';
  CommandLine line;
  // With every unit filled and no terminator, apply reads exactly the 261-unit path slot and the
  // 33-unit time slot; a time made only of digits is accepted.
  ApplyDelayedParams(block, &AlwaysHasContent, &line);
  EXPECT_EQ(line.GetProgram(), std::wstring(261, L'p'));
  EXPECT_EQ(line.GetSwitchValue(switches::kHistogramDownloadTime), std::wstring(33, L'7'));
}

TEST(DelayedParams, DescriptionNamesEveryValueInBlockOrder) {
  DelayedParamsValues values;
  values.archive_path = L"C:\\a\u00e9.arc";
  values.clids_path = L"c";
  values.icon_path = L"i";
  values.installer_data_path = L"d";
  values.brand_package_path = L"b";
  values.partner_package_path = L"p";
  values.partner_package_override_path = L"o";
  values.download_time = L"12";
  values.start_time = L"-34";
  values.send_statistics = 255;
  values.make_default = 0;
  values.install_kvpin = 1;
  // Values appear in block order, each preceded by a space. Wide text is written as UTF-8, so é
  // becomes two bytes, times appear as given even when negative, and flags are written in decimal.
  EXPECT_EQ(DescribeDelayedParams(values),
            " browser_arc_path=C:\\a\xc3\xa9.arc clids_file_path=c korvel_website_icon_file_path=i"
            " installer_data_path=d brand_package_path=b partner_package_path=p partner_package_override_path=o"
            " histogram_download_time=12 histogram_full_time=-34 send_statistics=255 make_default=0 install_kvpin=1");
}

}  // namespace
}  // namespace lite_installer
