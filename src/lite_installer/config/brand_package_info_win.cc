/*
 * Windows side of BrandPackageInfo: it finds the partner and brand packages among this program's
 * resources, writes each to the temporary directory, applies its configuration file, and records
 * in the registry what setup should read. GetInfo must come first: it resets the object, deletes
 * the previous run's registry values and fixes both package paths. GetInfoFromResources then
 * handles the partner package before the brand package. StoreBrandInfo names a package file only
 * if its write succeeded.
 */
#include <windows.h>

#include <cwctype>
#include <string>

#include "base/log_statement.h"
#include "base/scoped_handle_win.h"
#include "base/utf_string.h"
#include "installer/util/registry_util_win.h"
#include "lite_installer/config/brand_package_info.h"
#include "lite_installer/config/language.h"
#include "lite_installer/contract.h"
#include "zovuzerivo/user_id.h"

namespace lite_installer {

namespace {

// Default brand and partner packages are looked up by numeric id. A named brand package is looked
// up by a string name: the prefix below followed by the upper-cased brand name.
constexpr WORD kBrandPackageResourceId = 319;
constexpr WORD kPartnerPackageResourceId = 320;
constexpr wchar_t kPackageResourceType[] = L"BIN";
constexpr wchar_t kBrandResourcePrefix[] = L"BRAND_";
constexpr wchar_t kAutodetectBrandName[] = L"auto";
constexpr char kBrandConfigFileName[] = "brand_config";
constexpr char kPartnerConfigFileName[] = "partner_config";

// A resource of type "BIN" as bytes; empty when it is missing.
std::string ReadPackageResource(const wchar_t* name) {
  HMODULE module = ::GetModuleHandleW(nullptr);
  HRSRC resource = ::FindResourceW(module, name, kPackageResourceType);
  if (!resource) return std::string();
  HGLOBAL loaded = ::LoadResource(module, resource);
  const char* bytes = static_cast<const char*>(loaded ? ::LockResource(loaded) : nullptr);
  if (!bytes) return std::string();
  return std::string(bytes, ::SizeofResource(module, resource));
}

// Only ASCII a–z change, whatever the locale; "kz" becomes "KZ" and any other character stays as
// it is.
std::wstring ToUpperAscii(std::wstring text) {
  for (wchar_t& c : text) {
    if (c >= L'a' && c <= L'z') c = static_cast<wchar_t>(c - L'a' + L'A');
  }
  return text;
}

// The user's nation as a two-letter ISO code, or empty.
std::string UserRegion() {
  const GEOID nation = ::GetUserGeoID(GEOCLASS_NATION);
  if (nation == GEOID_NOT_AVAILABLE) return std::string();
  wchar_t code[3] = {};
  // The returned count includes the terminator, so 3 means exactly two letters. A longer code
  // fails the call, so the region is empty.
  if (::GetGeoInfoW(nation, GEO_ISO2, code, 3, 0) != 3) return std::string();
  return base::WideToUtf8(code);
}

}  // namespace

void BrandPackageInfo::GetInfo(const std::wstring& brand_name) {
  // Clearing the registry first means an earlier run's brand or package paths cannot survive a run
  // that extracts nothing.
  Clear();
  RemoveBrandInfo();
  brand_package_path_ = temp_dir_ + contract::kBrandPackageFileName;
  LOG(INFO) << "Brand package path: " << brand_package_path_;
  partner_package_path_ = temp_dir_ + contract::kPartnerPackageFileName;
  LOG(INFO) << "Partner package path: " << partner_package_path_;
  GetInfoFromResources(brand_name);
}

void BrandPackageInfo::GetInfoFromResources(const std::wstring& brand_name) {
  // The partner config is applied first. For strings and tri-states the first value wins, so the
  // partner beats the brand there; for feature overrides the last wins, so the brand beats the
  // partner.
  const std::string partner_package = ReadPackageResource(MAKEINTRESOURCEW(kPartnerPackageResourceId));
  if (!partner_package.empty()) {
    LOG(INFO) << "Extract Partner package: " << partner_package_path_ << " [" << partner_package.size() << "B]";
    partner_package_extracted_ = WritePackageFile(partner_package_path_, partner_package);
    ApplyPackageConfig(partner_package, kPartnerConfigFileName);
  } else {
    LOG(WARNING) << "Partner package is empty.";
  }

  std::string brand_package;
  // For example, brand_name L"kz" looks up resource L"BRAND_KZ"; "auto" looks up the name
  // AutodetectBrandName returns, upper-cased the same way.
  if (brand_name == kAutodetectBrandName) {
    const std::wstring name = ToUpperAscii(base::Utf8ToWide(AutodetectBrandName()));
    LOG(INFO) << "Fetching autodetected " << name << " package";
    brand_package = ReadPackageResource((kBrandResourcePrefix + name).c_str());
  } else if (!brand_name.empty()) {
    LOG(INFO) << "Fetching defined " << brand_name << " package";
    brand_package = ReadPackageResource((kBrandResourcePrefix + ToUpperAscii(brand_name)).c_str());
  }
  // An empty name, a missing named resource or an empty one all fall back to the default package.
  if (brand_package.empty()) {
    LOG(INFO) << "Fetching default package";
    brand_package = ReadPackageResource(MAKEINTRESOURCEW(kBrandPackageResourceId));
  }

  // Without any brand package, brand_package_extracted_ stays false, no brand config is applied,
  // and FillDefaults must supply every value.
  if (brand_package.empty()) {
    LOG(WARNING) << "Brand package is empty.";
    return;
  }
  LOG(INFO) << "Extract Brand package: " << brand_package_path_ << " [" << brand_package.size() << "B]";
  // The config is read from the in-memory bytes, so it applies even if writing the file failed.
  brand_package_extracted_ = WritePackageFile(brand_package_path_, brand_package);
  ApplyPackageConfig(brand_package, kBrandConfigFileName);
}

bool BrandPackageInfo::WritePackageFile(const std::wstring& path, const std::string& bytes) const {
  // CREATE_ALWAYS truncates a file left by an earlier run, and share mode 0 keeps others out while
  // it is written.
  base::ScopedHandle file(
      ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  DWORD written = 0;
  if (file.IsValid() && ::WriteFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
      written == bytes.size()) {
    return true;
  }
  // Setup must never receive a package that was cut short: no file, and no path handed over.
  LOG_ERROR_WITH_CODE(::GetLastError()) << "Can't write package file " << path;
  // The handle is closed before the delete so that the delete does not run while this write handle
  // is still open.
  file.Reset(nullptr);
  ::DeleteFileW(path.c_str());
  return false;
}

void BrandPackageInfo::FillDefaults() { FillDefaults(GetUserInterfaceLanguageCode()); }

std::string BrandPackageInfo::AutodetectBrandName() {
  return AutodetectBrandName(UserRegion(), GetUserInterfaceLanguageCode());
}

std::string BrandPackageInfo::GetVariationsUrl() const {
  return AddQueryParams(variations_url_, zovuzerivo::GetUserId());
}

std::string BrandPackageInfo::GetAbtUrl() const { return AddQueryParams(abt_url_, zovuzerivo::GetUserId()); }

void BrandPackageInfo::StoreLanguage() const {
  installer::StoreBrowserValue(contract::kValueLanguage, base::Utf8ToWide(interface_language_));
}

void BrandPackageInfo::StoreBrandInfo() const {
  installer::StoreBrowserValue(contract::kValueBrand, base::Utf8ToWide(brand_name_));
  // A package that was not written (its write failed and the half file was deleted) is not named:
  // setup would find nothing, or a stale file of an earlier run, at that path.
  if (brand_package_extracted_) installer::StoreBrowserValue(contract::kValueBrandFile, brand_package_path_);
  if (partner_package_extracted_) installer::StoreBrowserValue(contract::kValuePartnerFile, partner_package_path_);
}

void BrandPackageInfo::RemoveBrandInfo() const {
  installer::RemoveBrowserValue(contract::kValueBrand);
  installer::RemoveBrowserValue(contract::kValueBrandFile);
  installer::RemoveBrowserValue(contract::kValuePartnerFile);
}

}  // namespace lite_installer
