/*
 * Tests the distribution parameter text. That covers the '&'-separated key=value scan, typed
 * lookups and the JSON dump. It also covers the queries built on top: presets, flags, UAC mode,
 * test-id merging and the kvpin trial state. Those queries also read brand settings and
 * command-line switches. The fixture reuses one DistribInfoParams, so each Params call replaces
 * the text that earlier pointers see.
 */
#include "lite_installer/config/distrib_info_params.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "gtest_support/log_capture.h"
#include "lite_installer/command_line.h"
#include "lite_installer/config/brand_package_info.h"
#include "lite_installer/switches.h"

namespace lite_installer {
namespace {

// Values are kept verbatim, with no trimming or percent-decoding. Only the first '=' splits, a key
// without '=' gets an empty value, and the last repeated key wins. An empty piece between two '&'
// gives an empty key, while a trailing '&' adds nothing.
TEST(DistribInfoParamsParse, ScanRules) {
  struct Case {
    const char* text;
    DistribParamMap expected;
  } cases[] = {
      {"a=1&b&c=x=y", {{"a", "1"}, {"b", ""}, {"c", "x=y"}}},
      {"a=1&a=2", {{"a", "2"}}},
      {"", {}},
      {"&&", {{"", ""}}},
      {"=x", {{"", "x"}}},
      {"a=1&", {{"a", "1"}}},
      {"b&a=", {{"a", ""}, {"b", ""}}},
      {"k= v%20&&z=&=", {{"", ""}, {"k", " v%20"}, {"z", ""}}},
      {"lang=ru&testids=123/1", {{"lang", "ru"}, {"testids", "123/1"}}},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseDistribInfoParams(c.text), c.expected) << c.text;
}

TEST(DistribInfoParamsParse, ParamsAndJson) {
  DistribInfoParams params;
  params.SetRawText("z=\"q\"&a=1&b=2&c=x");
  EXPECT_EQ(params.raw_text(), "z=\"q\"&a=1&b=2&c=x");
  std::string value = "untouched";
  // A failed lookup returns false and leaves the output string as it was.
  EXPECT_FALSE(params.GetParam("missing", &value));
  EXPECT_EQ(value, "untouched");
  EXPECT_TRUE(params.GetParam("z", &value));
  EXPECT_EQ(value, "\"q\"");

  bool flag = true;
  // GetBoolParam turns "1" into true and "2" into false.
  EXPECT_TRUE(params.GetBoolParam("a", &flag));
  EXPECT_TRUE(flag);
  EXPECT_TRUE(params.GetBoolParam("b", &flag));
  EXPECT_FALSE(flag);
  flag = true;
  // Any other value, or a missing key, returns false and also sets the output to false; the flag
  // is reset to true first to show that.
  EXPECT_FALSE(params.GetBoolParam("c", &flag));
  EXPECT_FALSE(flag);
  flag = true;
  EXPECT_FALSE(params.GetBoolParam("missing", &flag));
  EXPECT_FALSE(flag);

  // The dump sorts keys, indents by three spaces, escapes embedded quotes and ends with a newline.
  EXPECT_EQ(DistribInfoParamsToJson(params.params()),
            "{\n   \"a\": \"1\",\n   \"b\": \"2\",\n   \"c\": \"x\",\n   \"z\": \"\\\"q\\\"\"\n}\n");
  // Setting raw text alone leaves no info file path and does not mark a full installer.
  EXPECT_TRUE(params.info_file_path().empty());
  EXPECT_FALSE(params.IsFullInstaller());
}

class DistribQueriesTest : public testing::Test {
 protected:
  // The brand is built from an empty string; the command line has no switches unless a test adds
  // them.
  DistribQueriesTest() : brand_(L"") {}

  // Parses into the shared params_ object, so a pointer returned earlier now reads the new text.
  const DistribInfoParams* Params(const char* text) {
    params_.SetRawText(text);
    return &params_;
  }

  BrandPackageInfo brand_;
  DistribInfoParams params_;
  CommandLine command_line_;
  test::ScopedLogCapture log_;
};

// def gives true for "1" and false for "2"; "0", "true" and values with blanks give no preset.
// With stat neither 1 nor 2, a statpromo of "true" gives true and any other statpromo, empty
// included, gives false. stat=2 gives false even beside statpromo=true. defbruiinsp and uts2 turn
// on only for "1".
TEST_F(DistribQueriesTest, PresetsAndFlags) {
  struct Case {
    const char* text;
    std::optional<bool> make_default;
    std::optional<bool> send_statistics;
    bool default_browser_ui;
    bool task_scheduler2;
  } cases[] = {
      {"", std::nullopt, std::nullopt, false, false},
      {"def=1&stat=1&defbruiinsp=1&uts2=1", true, true, true, true},
      {"def=2&stat=2&defbruiinsp=2&uts2=true", false, false, false, false},
      {"def=0&stat=0&statpromo=true", std::nullopt, true, false, false},
      {"def=true&stat=3&statpromo=1", std::nullopt, false, false, false},
      {"stat=2&statpromo=true", std::nullopt, false, false, false},
      {"statpromo=", std::nullopt, false, false, false},
      {"def= 1&stat=1 &uts2=01", std::nullopt, std::nullopt, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const DistribInfoParams* params = Params(c.text);
    EXPECT_EQ(GetMakeDefaultPreset(params), c.make_default);
    EXPECT_EQ(GetSendStatisticsPreset(params), c.send_statistics);
    EXPECT_EQ(IsDefaultBrowserUiInSetup(brand_, params), c.default_browser_ui);
    EXPECT_EQ(UseTaskScheduler2(params), c.task_scheduler2);
  }
  // Without params there is no preset at all.
  EXPECT_EQ(GetMakeDefaultPreset(nullptr), std::nullopt);
  EXPECT_EQ(GetSendStatisticsPreset(nullptr), std::nullopt);
  EXPECT_FALSE(IsProgramFilesInstallation(brand_));

  // The brand's overridden features win over the parameters: DefaultBrowserUiInSetup becomes true
  // even with null params or defbruiinsp=2. ProgramFilesInstallation is read from the brand alone.
  brand_.ApplyBrandInfo(R"({"overridden_features": {"DefaultBrowserUiInSetup": {"enabled": true},
                                                    "ProgramFilesInstallation": {"enabled": true}}})");
  EXPECT_TRUE(IsDefaultBrowserUiInSetup(brand_, nullptr));
  EXPECT_TRUE(IsDefaultBrowserUiInSetup(brand_, Params("defbruiinsp=2")));
  EXPECT_TRUE(IsProgramFilesInstallation(brand_));
}

// Preset choices need first=1 plus a def of 1 or 2 plus stat or statpromo. With them, an explicit
// uac=0 becomes mode 1, but a missing uac stays 0. uac is read like a C integer: leading blanks
// and '+' are allowed, trailing junk is ignored ("1.9" gives 1). Values outside 0..2 or beyond the
// int range give 0.
TEST_F(DistribQueriesTest, PresetChoicesAndUacMode) {
  struct Case {
    const char* text;
    bool preset_choices;
    int uac_mode;
  } cases[] = {
      {"uac=0&first=1&def=1&stat=2", true, 1},
      {"uac=0&first=1&def=2&statpromo=no", true, 1},
      {"uac=0&first=1&stat=2", false, 0},
      {"uac=0&first=1&def=1", false, 0},
      {"uac=0&first=2&def=1&stat=1", false, 0},
      {"uac=0", false, 0},
      {"uac=1", false, 1},
      {"uac=2", false, 2},
      {"uac=7", false, 0},
      {"uac=-1", false, 0},
      {"uac= \t+2xyz", false, 2},
      {"uac=-0&first=1&def=1&stat=1", true, 1},
      {"uac=1.9", false, 1},
      {"uac=0002", false, 2},
      {"uac=", false, 0},
      {"uac=x1", false, 0},
      {"uac=+", false, 0},
      {"uac=4294967297", false, 0},
      {"uac=2147483647", false, 0},
      {"uac=-2147483649", false, 0},
      {"first=1&def=1&stat=1", true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const DistribInfoParams* params = Params(c.text);
    EXPECT_EQ(HasPresetChoices(brand_, params), c.preset_choices);
    EXPECT_EQ(GetUacMode(brand_, params, command_line_), c.uac_mode);
  }
  // No params means mode 0.
  EXPECT_EQ(GetUacMode(brand_, nullptr, command_line_), 0);

  // The brand's first-screen-off feature stands in for "first".
  brand_.ApplyBrandInfo(
      R"({"overridden_features": {"InstallerNewIdentity2024": {"params": {"firstScreenOff": true}}}})");
  // The brand feature replaces first=1, but def and stat are still both needed, as the next line
  // shows.
  EXPECT_TRUE(HasPresetChoices(brand_, Params("uac=0&def=2&stat=1")));
  EXPECT_EQ(GetUacMode(brand_, Params("uac=0&def=2&stat=1"), command_line_), 1);
  EXPECT_FALSE(HasPresetChoices(brand_, Params("uac=0&def=2")));

  // Either level switch forces mode 0, even over uac=2 or over a promotion from preset choices.
  for (const char* level_switch : {switches::kSystemLevel, switches::kProgramFilesInstallation}) {
    CommandLine command_line;
    command_line.AppendSwitch(level_switch);
    EXPECT_EQ(GetUacMode(brand_, Params("uac=2"), command_line), 0) << level_switch;
    EXPECT_EQ(GetUacMode(brand_, Params("uac=0&def=2&stat=1"), command_line), 0) << level_switch;
  }
}

TEST_F(DistribQueriesTest, TestIdsAreMergedIntoTheBrandList) {
  brand_.ApplyBrandInfo(R"({"forced_testids": ["100/1", "7"]})");
  // Brand ids come first. A distrib id with the same first part takes the brand entry's place, so
  // 100/2 replaces 100/1, and the duplicate is logged. New ids are appended.
  EXPECT_EQ(CombineBrandAndDistribTestIds(&brand_, Params("testids=100/2,200")),
            (std::vector<TestId>{{"100", "2"}, {"7", ""}, {"200", ""}}));
  EXPECT_EQ(log_.messages(), std::vector<std::string>{"Duplicate testid found: 100"});
  EXPECT_EQ(log_.lines()[0].function, "CombineBrandAndDistribTestIds");

  log_.Clear();
  // The first call left the brand's list unchanged, so it again starts with 100/1. Blanks around
  // parts are tolerated, and empty or three-part entries are dropped. 5/9 takes the place of the
  // earlier 5/6 and is logged.
  EXPECT_EQ(CombineBrandAndDistribTestIds(&brand_, Params("testids= 5 / 6 ,,a/b/c, ,7/-1,8,5/9")),
            (std::vector<TestId>{{"100", "1"}, {"7", ""}, {"5", "9"}, {"8", ""}}));
  EXPECT_EQ(log_.messages(), (std::vector<std::string>{"Duplicate testid found: 7", "Duplicate testid found: 5"}));

  EXPECT_EQ(CombineBrandAndDistribTestIds(nullptr, Params("testids=1,2/3")),
            (std::vector<TestId>{{"1", ""}, {"2", "3"}}));
  // A missing params object or a missing testids key yields the brand list. Null for both gives an
  // empty list.
  EXPECT_EQ(CombineBrandAndDistribTestIds(&brand_, nullptr), brand_.test_ids());
  EXPECT_EQ(CombineBrandAndDistribTestIds(&brand_, Params("lang=ru")), brand_.test_ids());
  EXPECT_TRUE(CombineBrandAndDistribTestIds(nullptr, nullptr).empty());
}

// With install.pin set, the brand state takes precedence over the switch, which takes precedence
// over the kvpin parameter. An empty switch defers to the parameter. A present but malformed value
// gives 0 instead of deferring, as "1x" does over kvpin=2. The parse takes digits only: no blank
// or sign, though leading zeros are fine ("03" gives 3). Overflow gives 0. None of these cases
// logs anything.
TEST_F(DistribQueriesTest, KvpinTrialState) {
  struct Case {
    const char* brand_state;   // null: no install.kvpin_trial_state
    const char* switch_state;  // null: no switch
    const char* params;
    int expected;
  } cases[] = {
      {"2", "3", "kvpin=1", 2},
      {nullptr, "3", "kvpin=1", 3},
      {nullptr, nullptr, "kvpin=1", 1},
      {"", "", "kvpin=0", 0},
      {nullptr, "", "kvpin=2", 2},
      {"4", nullptr, "", 0},
      {"x", nullptr, "", 0},
      {nullptr, nullptr, "", 0},
      {nullptr, nullptr, "kvpin=", 0},
      {" 1", nullptr, "", 0},
      {"+1", nullptr, "", 0},
      {"03", nullptr, "", 3},
      {nullptr, "1x", "kvpin=2", 0},
      {nullptr, nullptr, "kvpin=99999999999999999999", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.brand_state ? c.brand_state : "-") << " "
                                    << (c.switch_state ? c.switch_state : "-") << " " << c.params);
    BrandPackageInfo brand(L"");
    brand.ApplyBrandInfo(c.brand_state ? std::string(R"({"install": {"pin": true, "kvpin_trial_state": ")") +
                                             c.brand_state + "\"}}"
                                       : std::string(R"({"install": {"pin": true}})"));
    CommandLine command_line;
    if (c.switch_state) command_line.AppendSwitchASCII(switches::kKvpinState, c.switch_state);
    log_.Clear();
    EXPECT_EQ(GetKvpinTrialState(Params(c.params), brand, command_line), c.expected);
    EXPECT_TRUE(log_.lines().empty());
  }
  // brand_ has no install section, so the answer is 1.
  EXPECT_EQ(GetKvpinTrialState(nullptr, brand_, command_line_), 1);

  // Without install.pin the answer is 1 whatever the state says; a state is worth a warning.
  CommandLine command_line;
  command_line.AppendSwitchASCII(switches::kKvpinState, "3");
  EXPECT_EQ(GetKvpinTrialState(Params("kvpin=2"), brand_, command_line), 1);
  // A switch state without install.pin logs nothing; only a state given by the brand earns the
  // warning.
  EXPECT_TRUE(log_.lines().empty());
  brand_.ApplyBrandInfo(R"({"install": {"kvpin_trial_state": "3"}})");
  EXPECT_EQ(GetKvpinTrialState(Params("kvpin=2"), brand_, command_line), 1);
  ASSERT_EQ(log_.messages(), std::vector<std::string>{"No install.pin for kvpin_state=3"});
  EXPECT_EQ(log_.lines()[0].severity, base::LOG_WARNING);
  EXPECT_EQ(log_.lines()[0].function, "GetKvpinTrialState");
}

}  // namespace
}  // namespace lite_installer
