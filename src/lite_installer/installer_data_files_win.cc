// The files for the browser's first run that the installer carries in its resources: master
// preferences, clids, the website icon and the two experiment seeds.
#include <string>

#include "base/log_statement.h"
#include "base/scoped_handle_win.h"
#include "lite_installer/contract.h"
#include "lite_installer/installer.h"

namespace lite_installer {

namespace {

constexpr wchar_t kDataResourceType[] = L"BIN";

constexpr int kInstallerDataResourceId = 305;
constexpr int kClidsResourceId = 306;
constexpr int kWebsiteIconResourceId = 323;  // not carried by this installer
constexpr wchar_t kAbtConfigResourceName[] = L"ABT_CONFIG";
constexpr wchar_t kVariationsResourceName[] = L"VARIATIONS";

// Writes the resource to |path|, creating the file even for a missing or empty resource. False when
// the resource had no content, and also when its content did not reach the file: a path to a
// missing or cut file must not be handed on as if it held the data.
bool WriteResourceToFile(const wchar_t* name, const std::wstring& path) {
  HMODULE module = ::GetModuleHandleW(nullptr);
  const void* data = nullptr;
  DWORD size = 0;
  if (HRSRC resource = ::FindResourceW(module, name, kDataResourceType)) {
    if (HGLOBAL loaded = ::LoadResource(module, resource)) {
      data = ::LockResource(loaded);
      size = data ? ::SizeofResource(module, resource) : 0;
    }
  }
  base::ScopedHandle file(
      ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.IsValid()) {
    if (size != 0) LOG_ERROR_WITH_CODE(::GetLastError()) << "Cannot create file:" << path;
    return false;
  }
  if (size == 0) return false;
  DWORD written = 0;
  if (!::WriteFile(file.Get(), data, size, &written, nullptr) || written != size) {
    LOG_ERROR_WITH_CODE(::GetLastError()) << "Cannot write file:" << path;
    return false;
  }
  return true;
}

}  // namespace

bool Installer::ExtractResourceToFile(int resource_id, const std::wstring& path) {
  return WriteResourceToFile(MAKEINTRESOURCEW(resource_id), path);
}

bool Installer::ExtractResourceToFile(const wchar_t* resource_name, const std::wstring& path) {
  return WriteResourceToFile(resource_name, path);
}

void Installer::ExtractInstallerDataIfAbsent(const std::wstring& temp_dir) {
  const struct {
    std::wstring* path;
    const wchar_t* file_name;
    int resource_id;
  } numbered[] = {
      {&installer_data_path_, contract::kMasterPreferencesFileName, kInstallerDataResourceId},
      {&clids_file_path_, contract::kClidsFileName, kClidsResourceId},
      {&website_icon_path_, contract::kWebsiteIconFileName, kWebsiteIconResourceId},
  };
  for (const auto& file : numbered) {
    if (!file.path->empty()) continue;
    *file.path = temp_dir + file.file_name;
    if (!ExtractResourceToFile(file.resource_id, *file.path)) {
      LOG(WARNING) << "Failed to extract resource " << file.resource_id;
    }
  }

  // A seed that is not there is better not named at all: setup then waits for a fresh one.
  const struct {
    std::wstring* path;
    const wchar_t* file_name;
    const wchar_t* resource_name;
  } named[] = {
      {&abt_config_path_, contract::kAbtConfigFileName, kAbtConfigResourceName},
      {&variations_path_, contract::kVariationsFileName, kVariationsResourceName},
  };
  for (const auto& file : named) {
    if (!file.path->empty()) continue;
    *file.path = temp_dir + file.file_name;
    if (!ExtractResourceToFile(file.resource_name, *file.path)) {
      LOG(WARNING) << "Failed to extract resource " << file.file_name;
      file.path->clear();
    }
  }
}

}  // namespace lite_installer
