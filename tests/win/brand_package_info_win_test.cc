/*
 * Checks that BrandPackageInfo writes the brand and partner packages, taken from this executable's
 * BIN resources, into its directory, and names in the 32-bit view of the HKCU browser key only the
 * files it actually wrote. Each case blocks none or one of the two files by putting a directory at
 * its name, plants a stale "BrandFile" value, then runs GetInfo and StoreBrandInfo in that order.
 * The results are then compared against the extraction flags, the three registry values, the
 * written bytes and the "Can't write package file" log lines.
 */
#include "lite_installer/config/brand_package_info.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/utf_string.h"
#include "gtest_support/log_capture.h"
#include "lite_installer/contract.h"
#include "registry_test_support_win.h"
#include "test_support_win.h"

namespace lite_installer {
namespace {

// Every read and write of this key in the file goes through the 32-bit registry view
// (KEY_WOW64_32KEY).
constexpr wchar_t kBrowserKey[] = L"Software\\Korvel\\KorvelBrowser";

// A package of this program's resources, as the installer carries it.
std::string PackageResource(WORD id) {
  // Looks up a resource of type "BIN" with the given id in this test executable and copies its
  // bytes into a string; an id that is not found gives an empty string, which the test rejects
  // with ASSERT_FALSE.
  HMODULE module = ::GetModuleHandleW(nullptr);
  HRSRC found = ::FindResourceW(module, MAKEINTRESOURCEW(id), L"BIN");
  if (!found) return std::string();
  return std::string(static_cast<const char*>(::LockResource(::LoadResource(module, found))),
                     ::SizeofResource(module, found));
}

// The registry value as a path, or empty when it is absent.
std::wstring BrowserValue(const wchar_t* name) {
  // REG_NONE stays the type only if the value is never read; an absent value returns early with an
  // empty path.
  DWORD type = REG_NONE;
  std::vector<BYTE> data;
  if (!test::GetRegistryValue(HKEY_CURRENT_USER, kBrowserKey, name, &type, &data, KEY_WOW64_32KEY)) return L"";
  EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
  // The byte count is halved to get wide characters; REG_SZ data usually includes its terminating
  // null, so trailing nulls are stripped for the string to compare equal to a plain path.
  std::wstring text(reinterpret_cast<const wchar_t*>(data.data()), data.size() / sizeof(wchar_t));
  while (!text.empty() && text.back() == L'\0') text.pop_back();
  return text;
}

// Setup reads the packages from the paths in "BrandFile" and "PartnerFile": a package whose write
// failed (and whose half file was deleted) must not be named there.
TEST(BrandPackageInfoWin, OnlyPackagesThatWereWrittenAreNamedForSetup) {
  // The resets span all cases, since every case writes these three values and the stale BrandFile
  // set inside the loop must not outlive the test.
  const test::ScopedRegistryValueReset brand(HKEY_CURRENT_USER, kBrowserKey, contract::kValueBrand, KEY_WOW64_32KEY);
  const test::ScopedRegistryValueReset brand_file(HKEY_CURRENT_USER, kBrowserKey, contract::kValueBrandFile,
                                                  KEY_WOW64_32KEY);
  const test::ScopedRegistryValueReset partner_file(HKEY_CURRENT_USER, kBrowserKey, contract::kValuePartnerFile,
                                                    KEY_WOW64_32KEY);
  // These are the exact bytes each written package file must equal.
  const std::string brand_package = PackageResource(319);
  const std::string partner_package = PackageResource(320);
  ASSERT_FALSE(brand_package.empty());
  ASSERT_FALSE(partner_package.empty());

  // Each case blocks at most one of the two files, so the other one must still be written and
  // named.
  const struct {
    const char* what;
    bool brand_blocked;
    bool partner_blocked;
  } cases[] = {
      {"both written", false, false}, {"brand write fails", true, false}, {"partner write fails", false, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const test::ScopedTempDir temp;
    const std::wstring brand_path = temp.path() + contract::kBrandPackageFileName;
    const std::wstring partner_path = temp.path() + contract::kPartnerPackageFileName;
    // A directory in the package's place: the file cannot be created.
    if (c.brand_blocked) {
      ASSERT_TRUE(::CreateDirectoryW(brand_path.c_str(), nullptr));
    }
    if (c.partner_blocked) {
      ASSERT_TRUE(::CreateDirectoryW(partner_path.c_str(), nullptr));
    }
    // A previous run's values, which GetInfo removes.
    ASSERT_TRUE(test::SetRegistryString(HKEY_CURRENT_USER, kBrowserKey, contract::kValueBrandFile,
                                        L"C:\\old\\BrandFile", KEY_WOW64_32KEY));

    test::ScopedLogCapture log;
    // A fresh temporary directory per case keeps a directory from one case out of the next.
    BrandPackageInfo info(temp.path());
    // StoreBrandInfo runs after GetInfo; the registry checks below see the state after both.
    info.GetInfo(L"");
    info.StoreBrandInfo();

    EXPECT_EQ(info.brand_package_extracted(), !c.brand_blocked);
    EXPECT_EQ(info.partner_package_extracted(), !c.partner_blocked);
    // A blocked package must leave no BrandFile or PartnerFile value at all, so the stale
    // "C:\old\BrandFile" must also be gone when the brand write fails.
    EXPECT_EQ(BrowserValue(contract::kValueBrandFile), c.brand_blocked ? L"" : brand_path);
    EXPECT_EQ(BrowserValue(contract::kValuePartnerFile), c.partner_blocked ? L"" : partner_path);
    // The Brand value is written whatever happened to the package files.
    EXPECT_FALSE(BrowserValue(contract::kValueBrand).empty());
    if (!c.brand_blocked) {
      EXPECT_EQ(test::ReadFileBytes(brand_path), brand_package);
    }
    if (!c.partner_blocked) {
      EXPECT_EQ(test::ReadFileBytes(partner_path), partner_package);
    }
    // The error is logged exactly when that file was blocked, and never for the other one.
    EXPECT_EQ(log.Logged("Can't write package file " + base::WideToUtf8(brand_path)), c.brand_blocked);
    EXPECT_EQ(log.Logged("Can't write package file " + base::WideToUtf8(partner_path)), c.partner_blocked);
  }
}

}  // namespace
}  // namespace lite_installer
