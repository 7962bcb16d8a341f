/*
 * Tests the Win7 update feature. Its configuration is process-wide and is read and replaced
 * through GetWin7UpdateFeature and SetWin7UpdateFeature. ExtendedCheckApplies decides from the
 * Windows release, the enabled flag and two version limits, and gets the running versions lazily
 * through callbacks. HashOnlyRecheckAllowed chooses which signature-check error codes allow a
 * hash-only recheck.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "install_util/win7_update_feature.h"
#include "installer/util/dotted_version.h"

namespace install_util {
namespace {

// Null text or a failed parse gives nullopt, which the callbacks use to report an unknown version.
std::optional<uint64_t> Version(const wchar_t* text) {
  uint64_t version = 0;
  if (!text || !installer::ParseDottedVersion(text, &version)) return std::nullopt;
  return version;
}

// verify_signer is left at its default.
Win7UpdateFeature Feature(const char* win7_version, const char* crypt_version, bool enabled = true) {
  Win7UpdateFeature feature;
  feature.enabled = enabled;
  feature.win7_version = win7_version;
  feature.crypt_version = crypt_version;
  return feature;
}

TEST(Win7UpdateFeature, DefaultsAreEnabledWithoutLimits) {
  const Win7UpdateFeature& feature = GetWin7UpdateFeature();
  EXPECT_TRUE(feature.enabled);
  EXPECT_EQ(feature.win7_version, "");
  EXPECT_EQ(feature.crypt_version, "");
  EXPECT_FALSE(feature.verify_signer);
}

// Windows 10 and 11 never apply. A set win7_version limit passes only when the running Windows
// version is strictly greater, and it is ignored when the limit does not parse or Windows is
// unknown. A set crypt_version limit passes only when crypt32 is strictly newer, with missing
// parts counted as 0, and it fails when crypt32 is unknown. An unparsable crypt_version is
// ignored.
TEST(ExtendedCheckApplies, DependsOnWindowsTheFeatureAndBothVersions) {
  const struct Case {
    const char* name;
    base::WindowsVersion windows;
    Win7UpdateFeature feature;
    const wchar_t* windows_version;  // null: unknown
    const wchar_t* crypt32_version;  // null: unknown
    bool applies;
  } cases[] = {
      {"windows 10 never", base::VERSION_WIN10, Feature("", ""), L"10.0.10240.0", L"10.0.1", false},
      {"windows 11 never", base::VERSION_WIN11, Feature("", "1.0"), L"10.0.22000.0", L"10.0.1", false},
      {"windows 7 with defaults", base::VERSION_WIN7, Feature("", ""), L"6.1.7601.0", L"6.1.7601.24000", true},
      {"windows 8.1 with defaults", base::VERSION_WIN8_1, Feature("", ""), L"6.3.9600.0", L"6.3.9600.1", true},
      {"xp with defaults", base::VERSION_XP, Feature("", ""), L"5.1.2600.0", L"5.131.2600.5512", true},
      {"feature off", base::VERSION_WIN7, Feature("", "", false), L"6.1.7601.0", L"6.1.7601.1", false},
      {"win7-version equal", base::VERSION_WIN7, Feature("6.1.7601", ""), L"6.1.7601.0", L"6.1.1", false},
      {"win7-version above", base::VERSION_WIN7, Feature("6.2", ""), L"6.1.7601.0", L"6.1.1", false},
      {"win7-version below", base::VERSION_WIN7, Feature("6.1", ""), L"6.1.7601.0", L"6.1.1", true},
      {"win7-version not a version", base::VERSION_WIN7, Feature("6.x", ""), L"6.1.7601.0", L"6.1.1", true},
      {"windows version unknown", base::VERSION_WIN7, Feature("6.2", ""), nullptr, L"6.1.1", true},
      {"crypt-version not a version", base::VERSION_WIN7, Feature("", "latest"), L"6.1.7601.0", nullptr, true},
      {"crypt32 newer", base::VERSION_WIN7, Feature("", "6.1.7601.23000"), L"6.1.7601.0", L"6.1.7601.24000", true},
      {"crypt32 equal", base::VERSION_WIN7, Feature("", "6.1.7601.24000"), L"6.1.7601.0", L"6.1.7601.24000", false},
      {"crypt32 older", base::VERSION_WIN7, Feature("", "6.1.7601.24001"), L"6.1.7601.0", L"6.1.7601.24000", false},
      {"missing parts count as 0", base::VERSION_WIN7, Feature("", "6.1"), L"6.1.7601.0", L"6.1.0.1", true},
      {"missing parts equal", base::VERSION_WIN7, Feature("", "6.1"), L"6.1.7601.0", L"6.1.0.0", false},
      {"crypt32 unknown", base::VERSION_WIN7, Feature("", "6.1"), L"6.1.7601.0", nullptr, false},
      {"both limits pass", base::VERSION_WIN7, Feature("6.0", "6.1"), L"6.1.7601.0", L"6.1.7601.1", true},
  };
  for (const Case& c : cases) {
    int windows_asked = 0;
    int crypt32_asked = 0;
    const bool applies = ExtendedCheckApplies(
        c.windows, c.feature,
        [&] {
          ++windows_asked;
          return Version(c.windows_version);
        },
        [&] {
          ++crypt32_asked;
          return Version(c.crypt32_version);
        });
    EXPECT_EQ(applies, c.applies) << c.name;
    // The versions are read only when they can change the answer.
    EXPECT_LE(windows_asked, c.feature.win7_version.empty() ? 0 : 1) << c.name;
    EXPECT_LE(crypt32_asked, c.feature.crypt_version.empty() ? 0 : 1) << c.name;
  }
}

// Of the codes listed, only the four algorithm and signature-digest failures allow a recheck.
// Revocation, expiry, chain, trust and missing-signature codes, success and 0xFFFFFFFF do not.
TEST(HashOnlyRecheckAllowed, OnlyForWhatASystemWithoutSha2Reports) {
  const struct Case {
    const char* name;
    uint32_t code;
    bool allowed;
  } cases[] = {
      {"NTE_BAD_ALGID", 0x80090008u, true},
      {"CRYPT_E_UNKNOWN_ALGO", 0x8009200Eu, true},
      {"TRUST_E_CERT_SIGNATURE", 0x80096004u, true},
      {"TRUST_E_BAD_DIGEST", 0x80096010u, true},
      {"CERT_E_REVOKED", 0x800B010Cu, false},
      {"CRYPT_E_REVOKED", 0x80092010u, false},
      {"CERT_E_EXPIRED", 0x800B0101u, false},
      {"CERT_E_UNTRUSTEDROOT", 0x800B0109u, false},
      {"CERT_E_CHAINING", 0x800B010Au, false},
      {"CERT_E_REVOCATION_FAILURE", 0x800B010Eu, false},
      {"CRYPT_E_NO_REVOCATION_CHECK", 0x80092012u, false},
      {"CRYPT_E_REVOCATION_OFFLINE", 0x80092013u, false},
      {"TRUST_E_NOSIGNATURE", 0x800B0100u, false},
      {"TRUST_E_EXPLICIT_DISTRUST", 0x800B0111u, false},
      {"CERT_E_WRONG_USAGE", 0x800B0110u, false},
      {"TRUST_E_SUBJECT_NOT_TRUSTED", 0x800B0004u, false},
      {"exception", 0xFFFFFFFFu, false},
      {"success", 0u, false},
  };
  for (const Case& c : cases) {
    // The cast makes each code with its high bit set a negative int32.
    EXPECT_EQ(HashOnlyRecheckAllowed(static_cast<int32_t>(c.code)), c.allowed) << c.name;
  }
}

// EXPECT does not abort the test, so the restore at the end always runs and later tests see the
// defaults again.
TEST(Win7UpdateFeature, TheProcessConfigurationCanBeReplaced) {
  const Win7UpdateFeature saved = GetWin7UpdateFeature();
  SetWin7UpdateFeature(Feature("6.1", "6.1.7601", false));
  EXPECT_FALSE(GetWin7UpdateFeature().enabled);
  EXPECT_EQ(GetWin7UpdateFeature().win7_version, "6.1");
  // Both versions would pass here (6.1.7601 is above 6.1, and 6.1.7601.1 is above 6.1.7601), so
  // the disabled flag alone gives false.
  EXPECT_FALSE(ExtendedCheckApplies(
      base::VERSION_WIN7, GetWin7UpdateFeature(), [] { return Version(L"6.1.7601"); },
      [] { return Version(L"6.1.7601.1"); }));
  SetWin7UpdateFeature(saved);
}

}  // namespace
}  // namespace install_util
