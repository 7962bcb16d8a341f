/*
 * Tests the choice of setup archive URLs by Windows version, architecture and brand URL set. XP
 * and Vista get a fixed CDN address. Windows 7 through 8.1 get the brand's win7 URL or a CDN path
 * built from the brand id. Later systems and Server 2003 get the brand list. A single URL gets 6
 * attempts and each of several gets 3. Helpers for the query suffix, versioned-URL forms, the
 * 30-day age rule and keeping partial files are also tested.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "lite_installer/install/download_urls.h"

namespace lite_installer {
namespace {

constexpr char kCdn[] = "http://cdn.test";
constexpr char kQuery[] = "?from_installer=true";

// The list the installer tries on |version|; |versioned_allowed| answers the age question, which
// only the brand's own list asks.
DownloadUrlList Select(base::WindowsVersion version, const BrandSetupUrls& brand, bool x64, bool versioned_allowed) {
  // The callback returns the fixed answer; the next test counts how often it is called.
  return SelectDownloadUrls(version, brand, x64, kCdn, [versioned_allowed] { return versioned_allowed; });
}

TEST(InstallerDownloadUrls, ChosenBySystemArchitectureAndBrand) {
  BrandSetupUrls full;
  full.brand_id = "acme";
  full.setup_url = "http://s/plain/browser-setup.arc";
  full.setup_url_version = "http://s/v25/browser-setup.arc";
  full.setup_url64 = "http://s/x64/browser-setup.arc";
  full.setup_url_win7 = "http://s/w7/browser-setup.arc";
  BrandSetupUrls no_win7 = full;
  no_win7.setup_url_win7.clear();
  BrandSetupUrls no_brand_id = no_win7;
  no_brand_id.brand_id.clear();
  // This URL already has a query, and the suffix is still appended after it.
  BrandSetupUrls plain_only;
  plain_only.brand_id = "acme";
  plain_only.setup_url = "http://s/plain/browser-setup.arc?a=b";
  const BrandSetupUrls none;

  // Expected URLs carry kQuery because the selection appends it to every entry.
  const std::string xp = std::string(kCdn) + "/browser-partners/_xp_builds/browser-setup.arc" + kQuery;
  const std::string plain = full.setup_url + kQuery;
  const std::string versioned = full.setup_url_version + kQuery;
  const std::string x64 = full.setup_url64 + kQuery;

  struct Case {
    const char* name;
    base::WindowsVersion version;
    const BrandSetupUrls& brand;
    bool x64;
    bool versioned_allowed;
    // The brand list holds the x64 URL only on x64 systems, the versioned URL only when the age
    // question allows it, and then the plain URL. An empty brand set yields an empty list.
    DownloadUrlList expected;
  } cases[] = {
      {"xp", base::VERSION_XP, full, true, true, {{xp, 6}}},
      {"vista", base::VERSION_VISTA, full, false, true, {{xp, 6}}},
      {"7 brand win7", base::VERSION_WIN7, full, true, true, {{full.setup_url_win7 + kQuery, 6}}},
      {"8.1 brand win7", base::VERSION_WIN8_1, full, false, false, {{full.setup_url_win7 + kQuery, 6}}},
      {"7 cdn",
       base::VERSION_WIN7,
       no_win7,
       true,
       true,
       {{std::string(kCdn) + "/browser/win7/acme/browser-setup.arc" + kQuery, 6}}},
      {"8 cdn",
       base::VERSION_WIN8,
       no_win7,
       false,
       true,
       {{std::string(kCdn) + "/browser/win7/acme/browser-setup.arc" + kQuery, 6}}},
      {"8.1 no brand id",
       base::VERSION_WIN8_1,
       no_brand_id,
       false,
       true,
       {{std::string(kCdn) + "/browser/win7/korvel/browser-setup.arc" + kQuery, 6}}},
      {"10 x64 all", base::VERSION_WIN10, full, true, true, {{x64, 3}, {versioned, 3}, {plain, 3}}},
      {"11 x64 old", base::VERSION_WIN11_24H2, full, true, false, {{x64, 3}, {plain, 3}}},
      {"10 x86 young", base::VERSION_WIN10_22H2, full, false, true, {{versioned, 3}, {plain, 3}}},
      {"10 x86 old", base::VERSION_WIN10, full, false, false, {{plain, 6}}},
      {"10 x64 plain only", base::VERSION_WIN10, plain_only, true, true, {{plain_only.setup_url + kQuery, 6}}},
      {"10 nothing", base::VERSION_WIN10, none, true, true, {}},
      // Server 2003 and XP x64 are not on the XP list.
      {"2003", base::VERSION_SERVER_2003, full, false, false, {{plain, 6}}},
  };
  for (const Case& c : cases) {
    const DownloadUrlList urls = Select(c.version, c.brand, c.x64, c.versioned_allowed);
    // ASSERT stops the case before the loop indexes past the shorter list.
    ASSERT_EQ(urls.size(), c.expected.size()) << c.name;
    for (size_t i = 0; i < urls.size(); ++i) {
      EXPECT_EQ(urls[i].url, c.expected[i].url) << c.name << " #" << i;
      EXPECT_EQ(urls[i].attempts, c.expected[i].attempts) << c.name << " #" << i;
    }
  }
}

// The age question reads the installer's file and logs: the fixed addresses of older systems never ask it.
TEST(InstallerDownloadUrls, AgeIsAskedOnlyForTheBrandList) {
  BrandSetupUrls brand;
  brand.setup_url = "http://s/plain/browser-setup.arc";
  brand.setup_url_version = "http://s/v25/browser-setup.arc";
  int asked = 0;
  const auto ask = [&asked] {
    ++asked;
    return true;
  };
  SelectDownloadUrls(base::VERSION_WIN7, brand, false, kCdn, ask);
  SelectDownloadUrls(base::VERSION_XP, brand, false, kCdn, ask);
  EXPECT_EQ(asked, 0);
  // Windows 10 asks once, because the brand has a versioned URL; the answer keeps it, so two URLs
  // result.
  EXPECT_EQ(SelectDownloadUrls(base::VERSION_WIN10, brand, false, kCdn, ask).size(), 2u);
  EXPECT_EQ(asked, 1);
}

TEST(InstallerDownloadUrls, QueryIsAppendedEvenAfterAQuery) {
  DownloadUrlList urls = {{"http://h/a?x=1", 3}, {"http://h/b", 3}};
  AppendFromInstallerQuery(&urls);
  // The suffix always starts with '?', even after an existing query.
  EXPECT_EQ(urls[0].url, "http://h/a?x=1?from_installer=true");
  EXPECT_EQ(urls[1].url, "http://h/b?from_installer=true");
}

TEST(InstallerDownloadUrls, VersionedUrlForms) {
  EXPECT_EQ(ClassifyVersionedSetupUrl(""), VersionedSetupUrlForm::kEmpty);
  EXPECT_EQ(ClassifyVersionedSetupUrl("http://s/{version}/browser-setup.arc"),
            VersionedSetupUrlForm::kUnfilledPlaceholder);
  // Any '{' counts as an unfilled placeholder, even alone; a stray '}' does not.
  EXPECT_EQ(ClassifyVersionedSetupUrl("{"), VersionedSetupUrlForm::kUnfilledPlaceholder);
  EXPECT_EQ(ClassifyVersionedSetupUrl("http://s/25.2/browser-setup.arc}"), VersionedSetupUrlForm::kUsable);
}

// The age is now minus creation, clamped to the int64 range. The URL counts as young while the age
// is below kVersionedSetupUrlMaxAgeUs. A negative age, from a creation in the future, counts as
// young. With now kMax and creation kMin, the true age overflows, so it saturates to the maximum
// and reads as old.
TEST(InstallerDownloadUrls, ThirtyDayRuleSaturates) {
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
  constexpr int64_t kNow = 13'400'000'000'000'000;  // 2025, microseconds since 1601
  struct Case {
    int64_t now;
    int64_t creation;
    bool young;
  } cases[] = {
      {kNow, kNow, true},
      {kNow, kNow - kVersionedSetupUrlMaxAgeUs + 1, true},
      {kNow, kNow - kVersionedSetupUrlMaxAgeUs, false},
      {kNow, kNow - 31 * 86'400'000'000LL, false},
      {kNow, kNow + 1'000'000, true},  // made in the future
      {kNow, kMax, true},
      {kMax, kMin, false},  // would wrap to a negative age without saturation
      {kMin, kMax, true},
      {kNow, 1, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsYoungEnoughForVersionedUrl(c.now, c.creation), c.young) << c.now << " " << c.creation;
  }
}

// Keep when received >= content_length / 10 in integer division; a length of 0 always keeps. For
// 101 bytes the threshold is 10, so 10 keeps and 9 does not. For 0xFFFFFFFF the threshold is
// 429,496,729.
TEST(InstallerDownloadUrls, PartialFileKeptFromATenth) {
  struct Case {
    uint32_t received;
    uint32_t content_length;
    bool keep;
  } cases[] = {
      {0, 0, true},  // unknown length: whatever arrived stays
      {7, 0, true},
      {0, 1000, false},
      {99, 1000, false},
      {100, 1000, true},
      {500, 1000, true},
      {0, 9, true},  // a tenth of 9 bytes rounds down to nothing
      {10, 101, true},
      {9, 101, false},
      // 2 % of a 500 MB archive: in 32-bit arithmetic the threshold would wrap to about 7 MB.
      {10'000'000, 500'000'000, false},
      {50'000'000, 500'000'000, true},
      {429'496'729, 0xFFFFFFFFu, true},
      {429'496'728, 0xFFFFFFFFu, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ShouldKeepPartialDownload(c.received, c.content_length), c.keep) << c.received << "/" << c.content_length;
  }
}

}  // namespace
}  // namespace lite_installer
