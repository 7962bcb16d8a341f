#include "lite_installer/command_line.h"

#include <gtest/gtest.h>

#include "../common/command_line_cases.h"
#include "lite_installer/switches.h"

namespace lite_installer {
namespace {

using Switches = CommandLine::SwitchMap;

TEST(CommandLineSplit, FollowsTheSystemSplittingRules) {
  for (const test::SplitCase& c : test::CommandLineSplitCases()) {
    EXPECT_EQ(SplitCommandLineArguments(c.line), c.arguments) << std::wstring(c.line).size();
  }
}

TEST(CommandLineParse, NamesPrefixesValuesAndOrder) {
  struct Case {
    const wchar_t* line;
    std::wstring program;
    Switches switches;
  } cases[] = {
      {L"  k.exe  --silent  ", L"k.exe", {{"silent", L""}}},
      {L"\"C:\\Program Files\\k.exe\" --Brand-Name=Foo -SILENT /system-level",
       L"C:\\Program Files\\k.exe",
       {{"brand-name", L"Foo"}, {"silent", L""}, {"system-level", L""}}},
      // Only the first "=" splits; an empty value is still a value.
      {L"k --a=b=c --e= --f", L"k", {{"a", L"b=c"}, {"e", L""}, {"f", L""}}},
      // Arguments without a prefix are dropped; the last occurrence wins.
      {L"k positional --a=1 \"\" --A=2", L"k", {{"a", L"2"}}},
      // Elements are trimmed, so quoted blanks around a switch do not hide it.
      {L"k \"  --silent  \" \"--v=  x  \"", L"k", {{"silent", L""}, {"v", L"  x"}}},
      {L"k \"--path=C:\\a b\\\\\"", L"k", {{"path", L"C:\\a b\\"}}},
      // Names keep the low byte of each character before they are lower-cased.
      {L"k --\u0141B\u0163=V\u0141", L"k", {{"abc", L"V\u0141"}}},
      {L"k -- - /", L"k", {{"", L""}}},
      // A name with a blank, a quote, a backslash or a control character, even one that narrowing
      // makes, could not be rendered back: it is dropped, whatever it carries.
      {L"k \"--a --run-as-admin=1\" --a\\\"b=2 --c\\=3 --d\u0120e --f\u0101g --h", L"k", {{"h", L""}}},
      {L"", L"", {}},
      {L"k --semi-silent", L"k", {{"semi-silent", L""}, {"silent", L""}, {"uac-enabled", L""}}},
      {L"k --semi-silent --silent=x", L"k", {{"semi-silent", L""}, {"silent", L""}, {"uac-enabled", L""}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "case of length " << std::wstring(c.line).size());
    const CommandLine parsed = CommandLine::FromString(c.line);
    EXPECT_EQ(parsed.GetProgram(), c.program);
    EXPECT_EQ(parsed.GetSwitches(), c.switches);
    // Rendering is the inverse of parsing.
    const CommandLine again = CommandLine::FromString(parsed.GetCommandLineString());
    EXPECT_EQ(again.GetProgram(), parsed.GetProgram());
    EXPECT_EQ(again.GetSwitches(), parsed.GetSwitches());
  }
}

TEST(CommandLineParse, QueriesIgnoreCaseAndNarrowValues) {
  const CommandLine line = CommandLine::FromString(L"k --Brand-Name=Kor\u0156el --silent");
  EXPECT_TRUE(line.HasSwitch("SILENT"));
  EXPECT_TRUE(line.HasSwitch(switches::kBrandName));
  EXPECT_EQ(line.GetSwitchValue("BRAND-name"), L"Kor\u0156el");
  EXPECT_EQ(line.GetSwitchValueASCII("brand-name"),
            "Kor\x56"
            "el");
  EXPECT_FALSE(line.HasSwitch("system-level"));
  EXPECT_EQ(line.GetSwitchValue("system-level"), L"");
  EXPECT_EQ(line.GetSwitchValueASCII("system-level"), "");
}

TEST(CommandLineRender, QuotesOnlyWhatNeedsIt) {
  CommandLine line(L"C:\\Program Files\\setup.exe");
  line.AppendSwitch("verbose-logging");
  line.AppendSwitchNative("path", L"C:\\a b\\");
  line.AppendSwitchNative("say", L"he said \"hi\\\"");
  line.AppendSwitchASCII("brand-name", "korvel");
  line.AppendSwitchNative("dir", L"C:\\x");
  EXPECT_EQ(line.GetCommandLineString(),
            L"\"C:\\Program Files\\setup.exe\" --brand-name=korvel --dir=\"C:\\x\" --path=\"C:\\a b\\\\\""
            L" --say=\"he said \\\"hi\\\\\\\"\" --verbose-logging");

  CommandLine bare;
  bare.AppendSwitch("a");
  EXPECT_EQ(bare.GetCommandLineString(), L" --a");
  bare.SetProgram(L"plain.exe");
  EXPECT_EQ(bare.GetCommandLineString(), L"plain.exe --a");
}

TEST(CommandLineRender, SemiSilentReachesSetupWithAllThreeSwitches) {
  CommandLine setup = CommandLine::FromString(L"k.exe --semi-silent");
  setup.SetProgram(L"setup.exe");
  EXPECT_EQ(setup.GetCommandLineString(), L"setup.exe --semi-silent --silent --uac-enabled");
}

TEST(CommandLineEdit, AppendReplacesAndSetOrRemoveToggles) {
  CommandLine line = CommandLine::FromString(L"k --brand-name=user --make-browser-default-after-import");
  line.AppendSwitchASCII("Brand-Name", "tb");
  EXPECT_EQ(line.GetSwitchValue("brand-name"), L"tb");
  line.SetOrRemoveSwitch(switches::kMakeBrowserDefaultAfterImport, false);
  line.SetOrRemoveSwitch(switches::kSendStatistics, true);
  line.SetOrRemoveSwitch(switches::kDisableKvpin, false);  // absent: nothing to remove
  EXPECT_EQ(line.GetSwitches(), (Switches{{"brand-name", L"tb"}, {"send-statistics", L""}}));
  CommandLine copy;
  copy.CopyFrom(line);
  copy.SetProgram(L"other");
  EXPECT_EQ(copy.GetSwitches(), line.GetSwitches());
  EXPECT_EQ(line.GetProgram(), L"k");
}

}  // namespace
}  // namespace lite_installer
