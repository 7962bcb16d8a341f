/*
 * Exercises brand configuration handling: test ID parsing, the language tables, brand
 * autodetection from region and locale, and BrandPackageInfo. BrandPackageInfo merges JSON
 * configurations applied one after another, fills what is still empty with FillDefaults and builds
 * derived addresses from the result. Log output is captured and compared word for word, so log
 * texts are part of what these tests fix. Each fixture object starts cleared, and Clear keeps only
 * the temporary directory.
 */
#include "lite_installer/config/brand_package_info.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../common/cab_fixtures.h"
#include "gtest_support/log_capture.h"
#include "lite_installer/config/download_page.h"
#include "installer/util/endpoints.h"
#include "lite_installer/config/language.h"
#include "lite_installer/config/test_id.h"

namespace lite_installer {
namespace {

// A configuration as the packages carry it: the signature line, then JSON with CR LF line ends.
std::string Signed(const std::string& json) {
  // A CR goes before each LF, so "a\nb" becomes "a\r\nb".
  std::string crlf;
  for (char c : json) {
    if (c == '\n') crlf += '\r';
    crlf += c;
  }
  // The first line starts with "//", so the parser must accept comment lines for signed text to
  // load at all; the 171 'A's and the "=" only fill that line.
  return "//" + std::string(171, 'A') + "=\r\n" + crlf;
}

TEST(TestId, ParsesAndFormatsTheTextForms) {
  struct Case {
    const char* text;
    bool valid;
    TestId id;
  } cases[] = {
      {"123/-1", true, {"123", ""}},
      {"45/2", true, {"45", "2"}},
      {" 5 / 6 ", true, {"5", "6"}},
      {"/77//", true, {"77", ""}},
      {"9", true, {"9", ""}},
      {"7/8/9", false, {}},
      {"", false, {}},
      {" / ", false, {}},
      {"a/-1/", true, {"a", ""}},
      {"a/-12", true, {"a", "-12"}},
  };
  // Blanks and empty parts around "/" are ignored ("/77//" gives 77), and only an exact "-1"
  // second part means none, so "-12" is kept. Three non-empty parts, or none, are refused.
  for (const Case& c : cases) {
    const std::optional<TestId> parsed = TestId::Parse(c.text);
    ASSERT_EQ(parsed.has_value(), c.valid) << c.text;
    if (c.valid) {
      EXPECT_EQ(*parsed, c.id) << c.text;
    }
  }
  // Entries are joined with the separator given, and an entry with an empty second part prints its
  // first part alone.
  EXPECT_EQ(FormatTestIds({{"123", ""}, {"45", "2"}}, ", "), "123, 45/2");
  EXPECT_EQ(FormatTestIds({}, ";"), "");
}

TEST(Language, TableLookupsAreExact) {
  EXPECT_EQ(LanguageCodeToLangId("pt-BR"), 1046);
  // Lookups are case-sensitive: "pt-br" misses the table and, like the unknown "english", gets
  // 1033.
  EXPECT_EQ(LanguageCodeToLangId("pt-br"), 1033);
  EXPECT_EQ(LanguageCodeToLangId("uk"), 1058);
  EXPECT_EQ(LanguageCodeToLangId("english"), 1033);
  EXPECT_EQ(LanguageIdToCode(2052), "zh-CN");
  EXPECT_EQ(LanguageIdToCode(2057), "en");
}

TEST(BrandAutodetection, RegionAndLocaleTable) {
  struct Case {
    const char* region;
    const char* locale;
    const char* brand;
  } cases[] = {
      {"RU", "uk", "ua_uk"},  {"RU", "en", "korvel"}, {"UA", "ru", "ua_ru"}, {"UA", "en", "ua_uk"},
      {"TR", "ru", "tb"},     {"DE", "ru", "korvel"}, {"DE", "uk", "ua_uk"}, {"", "tr", "tb"},
      {"ru", "UK", "korvel"}, {"DE", "en", "korvel"},
  };
  // Matching is case-sensitive, so "ru"/"UK" falls back to the default. The locale can decide on
  // its own, as "tr" with no region shows.
  for (const Case& c : cases) {
    EXPECT_EQ(BrandPackageInfo::AutodetectBrandName(c.region, c.locale), c.brand) << c.region << "/" << c.locale;
  }
  test::ScopedLogCapture capture;
  BrandPackageInfo::AutodetectBrandName("DE", "en");
  // The exact log wording, including its grammar, is compared.
  EXPECT_EQ(capture.messages(), (std::vector<std::string>{"User region: DE", "User locale: en",
                                                          "Didn't found brand-name. Use default: korvel"}));
  capture.Clear();
  BrandPackageInfo::AutodetectBrandName("RU", "uk");
  EXPECT_EQ(capture.messages().back(), "Detected brand-name: ua_uk");
}

class BrandInfoTest : public testing::Test {
 protected:
  // Clear runs here, before any capture starts, so its own log line never reaches a test's
  // captured output.
  BrandInfoTest() : info_(L"C:\\temp\\") { info_.Clear(); }
  BrandPackageInfo info_;
};

// The first package applied keeps every scalar it sets, and the later one only fills unset values,
// such as brand_name and make_browser_default. Feature overrides from the later package replace
// earlier ones. forced_testids comes from the first list alone, with its invalid entries ("7/8/9"
// and the number 5) dropped and the later ["999"] ignored.
TEST_F(BrandInfoTest, PartnerWinsForValuesAndTheLaterPackageForFeatures) {
  info_.ApplyBrandInfo(Signed(R"({
  "partner_id": "partner", "brand_id": "from-partner",
  "install": {"send_statistics": false},
  "overridden_features": {"InstallerDarkTheme2024": {"enabled": true},
                          "ProgramFilesInstallation": {"enabled": true}},
  "forced_testids": ["123/-1", "45/2", "7/8/9", 5]
})"));
  info_.ApplyBrandInfo(Signed(R"({
  // the brand's own values
  "partner_id": "brand-partner", "brand_id": "korvel", "brand_name": "Korvel",
  "install": {"send_statistics": true, "make_browser_default": false},
  "overridden_features": {"InstallerDarkTheme2024": {"enabled": false}, "ProgramFilesInstallation": null},
  "forced_testids": ["999"]
})"));
  EXPECT_EQ(info_.partner_id(), "partner");
  EXPECT_EQ(info_.brand_id(), "from-partner");
  EXPECT_EQ(info_.brand_name(), "Korvel");
  EXPECT_FALSE(info_.send_statistics());
  EXPECT_FALSE(info_.make_browser_default());
  EXPECT_FALSE(info_.dark_theme());
  // A null override is no override: the partner's value stays.
  EXPECT_TRUE(info_.GetProgramFilesInstallation());
  EXPECT_EQ(info_.test_ids(), (std::vector<TestId>{{"123", ""}, {"45", "2"}}));
}

TEST_F(BrandInfoTest, PathsFallBackToTheTopLevelAndTypesMustMatch) {
  test::ScopedLogCapture capture;
  info_.ApplyBrandInfo(R"({
  "setup_url": "https://cdn/top.arc",
  "install": {"setup_url64": 64, "alternate_installer_title": "yes"},
  "pin": true,
  "languages": {"interface": "uk"},
  "overridden_features": {"DefaultBrowserUiInSetup": {"enabled": "true"},
                          "InstallerNewIdentity2024": {"params": {"firstScreenOff": true}}},
  "urls": {"variations": "https://api/seed"},
  "forced_testids": "123"
})");
  // setup_url falls back from install to the top level. A field of the wrong JSON type reads as
  // empty or false and is never converted: the number 64, the string "yes", the string "true" for
  // enabled, and a string for forced_testids all count as unset.
  EXPECT_EQ(info_.setup_url(), "https://cdn/top.arc");
  EXPECT_EQ(info_.setup_url64(), "");
  EXPECT_FALSE(info_.alternate_installer_title());
  // install.pin is looked up once: a top-level "pin" does not count.
  EXPECT_FALSE(info_.pin_present());
  EXPECT_EQ(info_.interface_language(), "uk");
  // The interface language feeds the language table: "uk" gives 1058.
  EXPECT_EQ(info_.language_id(), 1058);
  EXPECT_FALSE(info_.default_browser_ui_in_setup());
  EXPECT_TRUE(info_.first_screen_off());
  EXPECT_EQ(info_.variations_url(), "https://api/seed");
  EXPECT_TRUE(info_.test_ids().empty());
  EXPECT_EQ(capture.messages(), (std::vector<std::string>{"InstallerNewIdentity2024: firstScreenOff = 1",
                                                          "ShowDefaultBrowserUiFromInstaller: enabled=0"}));

  capture.Clear();
  // Any value under install.pin, even an empty object, counts as present and is logged once.
  info_.ApplyBrandInfo(R"({"install": {"pin": {}}})");
  EXPECT_TRUE(info_.pin_present());
  EXPECT_EQ(capture.messages(), (std::vector<std::string>{"Found install.pin"}));
}

TEST_F(BrandInfoTest, BrokenConfigurationsChangeNothing) {
  // A JSON array or string at the root is reported as the wrong format. A trailing comma, empty
  // text and an unterminated comment fail to parse, and each is reported with a position.
  const char* broken[] = {"[1, 2]", "\"text\"", "{\"brand_id\": \"x\",}", "", "{\"brand_id\": \"x\" /* open"};
  const char* expected[] = {"Incorrect format of json - ", "Incorrect format of json - ",
                            "Failed to load json : Line: 1,", "Failed to load json : Line: 1,",
                            "Failed to load json : Line: 1,"};
  for (size_t i = 0; i < std::size(broken); ++i) {
    test::ScopedLogCapture capture;
    info_.ApplyBrandInfo(broken[i]);
    ASSERT_EQ(capture.lines().size(), 1u) << broken[i];
    EXPECT_EQ(capture.lines()[0].severity, base::LOG_ERROR);
    EXPECT_EQ(capture.lines()[0].function, "BrandPackageInfo::ApplyBrandInfo");
    // rfind at position 0 is a prefix test, so only the start of the message is fixed, not the
    // position details after it.
    EXPECT_EQ(capture.messages()[0].rfind(expected[i], 0), 0u) << capture.messages()[0];
    EXPECT_EQ(info_.brand_id(), "");
  }
}

TEST_F(BrandInfoTest, DefaultsFillWhatIsEmptyAndAreLogged) {
  // With this configuration, FillDefaults("tr") uses the brand id as the name, builds the setup
  // address from the brand id and, since no interface language is configured, takes "tr" from the
  // argument, giving language id 1055.
  info_.ApplyBrandInfo(R"({"brand_id": "tb", "partner_id": "p1", "forced_testids": ["1/2", "3"]})");
  test::ScopedLogCapture capture;
  info_.FillDefaults("tr");
  const std::string cdn = installer::endpoints::kDownloadCdn;
  EXPECT_EQ(info_.brand_name(), "tb");
  EXPECT_EQ(info_.setup_url(), cdn + "/browser/tb/browser-setup.arc");
  EXPECT_EQ(info_.install_scenarios_url(), cdn + "/browser/installer/mirra/scenarios/");
  EXPECT_EQ(info_.license_url(), std::string(installer::endpoints::kLegalSite) + "/browser_agreement/");
  EXPECT_EQ(info_.privacy_policy_url(), std::string(installer::endpoints::kLegalSite) + "/confidential/");
  EXPECT_EQ(info_.interface_language(), "tr");
  EXPECT_EQ(info_.language_id(), 1055);
  EXPECT_EQ(info_.variations_url(), std::string(installer::endpoints::kBrowserApiHost) + "/content/get/experiments/browser.proto");
  EXPECT_EQ(info_.win7_browser_url(), std::string(installer::endpoints::kBrowserSiteWithoutTld) + "$1/?banerid=6400000777");
  EXPECT_FALSE(info_.IsDefaultBrand());
  // The summary lists every field in a fixed order, empty ones included, with flags as 0 or 1 and
  // test ids joined by ", ".
  const std::vector<std::string> expected = {
      "Brand id: tb",
      "Brand name: tb",
      "Setup url: " + cdn + "/browser/tb/browser-setup.arc",
      "Versioned setup url: ",
      "Setup url64: ",
      "Versioned setup url64: ",
      "Setup url32: ",
      "Setup url for Win7: ",
      "Default language: tr",
      "Mirra install scenarios url: " + cdn + "/browser/installer/mirra/scenarios/",
      "Install slide url by default: ",
      "Install slide url if tagged installer: ",
      "Show international title: 0",
      "Send browser's statistics: 1",
      "Make browser default after import: 1",
      "Preloaded wallpapers url: ",
      "Browser for windows 7 url: " + info_.win7_browser_url(),
      "Test ids: 1/2, 3",
  };
  EXPECT_EQ(capture.messages(), expected);

  // Nothing configured: the default brand.
  info_.Clear();
  // An empty configuration ends with the default brand id, which also serves as its name.
  info_.FillDefaults("en");
  EXPECT_EQ(info_.brand_id(), "korvel");
  EXPECT_EQ(info_.brand_name(), "korvel");
  EXPECT_TRUE(info_.IsDefaultBrand());
}

// A package that cannot be read, or lacks the configuration asked for, changes nothing and says
// nothing; the defaults fill in later.
TEST_F(BrandInfoTest, UnreadablePackagesAreSilent) {
  test::ScopedLogCapture capture;
  // The inputs here are a truncated cabinet, a cabinet continued in another one, a package without
  // the requested entry, text that is not a cabinet, and empty input.
  info_.ApplyPackageConfig(test::CabFixture("truncated.cab"), "partner_config");
  info_.ApplyPackageConfig(test::CabFixture("spanned_next.cab"), "partner_config");
  info_.ApplyPackageConfig(test::CabFixture("package.cab"), "brand_config");
  info_.ApplyPackageConfig("not a cabinet", "brand_config");
  info_.ApplyPackageConfig("", "brand_config");
  EXPECT_TRUE(capture.lines().empty());
  // A configuration found is applied and the result logged.
  info_.ApplyPackageConfig(test::CabFixture("package.cab"), "partner_config");
  EXPECT_EQ(capture.lines().size(), 18u);
  // The partner configuration in this fixture sets no brand_id, so the only sign of a successful
  // read here is its log lines.
  EXPECT_EQ(info_.brand_id(), "");
}

TEST_F(BrandInfoTest, QueryParametersSkipEmptyValues) {
  info_.ApplyBrandInfo(R"({"brand_id": "korvel"})");
  // Parameters are appended in the order brand, partner, uid, version, each skipped when empty,
  // and the version value is fixed.
  EXPECT_EQ(info_.AddQueryParams("https://api/seed", "UID-1"),
            "https://api/seed?brand=korvel&uid=UID-1&version=25.2.5.956");
  info_.ApplyBrandInfo(R"({"partner_id": "p"})");
  // The second apply keeps brand_id from the first, and "&" joins onto the existing query instead
  // of a second "?".
  EXPECT_EQ(info_.AddQueryParams("https://api/seed?x=1", ""),
            "https://api/seed?x=1&brand=korvel&partner=p&version=25.2.5.956");
}

TEST_F(BrandInfoTest, ClearKeepsTheDirectoryAndForgetsTheRest) {
  info_.ApplyBrandInfo(R"({"brand_id": "tb", "install": {"pin": 1, "send_statistics": false},
                           "overridden_features": {"InstallerDarkTheme2024": {"enabled": true}},
                           "forced_testids": ["1"], "languages": {"interface": "uk"}})");
  test::ScopedLogCapture capture;
  info_.Clear();
  EXPECT_EQ(capture.messages(), (std::vector<std::string>{"Reset brand info."}));
  EXPECT_EQ(info_.brand_id(), "");
  // After a reset, the language id returns to 1033 and send_statistics to on.
  EXPECT_EQ(info_.language_id(), 1033);
  EXPECT_FALSE(info_.pin_present());
  EXPECT_TRUE(info_.send_statistics());
  EXPECT_FALSE(info_.dark_theme());
  EXPECT_TRUE(info_.test_ids().empty());
  EXPECT_EQ(info_.temp_dir(), L"C:\\temp\\");
}

TEST_F(BrandInfoTest, DownloadPageLicenceAndSlideAddresses) {
  const std::string site = installer::endpoints::kBrowserSiteWithoutTld;
  info_.ApplyBrandInfo(
      R"({"brand_id": "tb", "license_url": "https://legal/eula?x=1", "languages": {"interface": "tr"}})");
  // Unknown keys such as clid and zzz are dropped. The kept ones appear sorted by name (grida,
  // kvpartner_id, lang), followed by full=1 and the fixed failure code.
  EXPECT_EQ(GetDownloadPageUrl(info_, {{"banerid", "123"}, {"clid", "5"}}),
            site + "com.tr/download?banerid=123&full=1&code=lite_install_failed");
  EXPECT_EQ(GetDownloadPageUrl(info_, {{"lang", "tr"}, {"grida", "g"}, {"kvpartner_id", "k"}, {"zzz", "z"}}),
            site + "com.tr/download?grida=g&kvpartner_id=k&lang=tr&full=1&code=lite_install_failed");
  EXPECT_EQ(GetLicenseUrlWithLanguage(info_), L"https://legal/eula?x=1?lang=tr");
  // With no slide_url configured, the address is the installer path on the download host, plus the
  // given subfolder and the interface language. A configured install.slide_url is returned as is,
  // without either.
  EXPECT_EQ(GetSlideUrl(info_, "new/"), std::string(installer::endpoints::kDownloadCdn) + "/browser/installer/new/tr/");
  info_.ApplyBrandInfo(R"({"install": {"slide_url": "https://cdn/slides/"}})");
  EXPECT_EQ(GetSlideUrl(info_, "new/"), "https://cdn/slides/");

  struct Case {
    const char* brand_id;
    const char* suffix;
  } cases[] = {{"ua_uk", "ru"}, {"ua-uk", "ua"},  {"ua-ru", "ua"}, {"ua", "ua"}, {"by", "by"},
               {"int", "com"},  {"korvel", "ru"}, {"TB", "ru"},    {"", "ru"}};
  // A bare "ua" or a "ua-" prefix gives "ua", but "ua_uk" gives "ru". Matching is case-sensitive
  // ("TB" gives "ru"), and unknown or empty ids give "ru".
  for (const Case& c : cases) EXPECT_EQ(DownloadPageDomainSuffix(c.brand_id), c.suffix) << c.brand_id;
  // A fresh object with no configuration gets the "ru" site and only the two fixed parameters.
  EXPECT_EQ(GetDownloadPageUrl(BrandPackageInfo(L""), {}), site + "ru/download?full=1&code=lite_install_failed");
}

}  // namespace
}  // namespace lite_installer
