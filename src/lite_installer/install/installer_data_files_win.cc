#include "lite_installer/install/installer_data_files_win.h"

#include <iterator>
#include <string>

#include "base/log_statement.h"
#include "base/scoped_handle_win.h"
#include "lite_installer/command_line.h"
#include "lite_installer/contract.h"
#include "lite_installer/switches.h"

namespace lite_installer {

namespace {

constexpr wchar_t kDataResourceType[] = L"BIN";

constexpr int kInstallerDataResourceId = 305;
constexpr int kClidsResourceId = 306;
constexpr int kWebsiteIconResourceId = 323;  // not carried by this installer
constexpr wchar_t kAbtConfigResourceName[] = L"ABT_CONFIG";
constexpr wchar_t kVariationsResourceName[] = L"VARIATIONS";

struct DataFile {
  std::wstring InstallerDataFilePaths::*path;
  const char* switch_name;
  const wchar_t* file_name;
  const wchar_t* resource;
  // A seed that is not there is better not named at all: setup then waits for a fresh one.
  bool seed;
};

const DataFile kDataFiles[] = {
    {&InstallerDataFilePaths::installer_data, switches::kInstallerData, contract::kMasterPreferencesFileName,
     MAKEINTRESOURCEW(kInstallerDataResourceId), false},
    {&InstallerDataFilePaths::clids, switches::kClidsFile, contract::kClidsFileName, MAKEINTRESOURCEW(kClidsResourceId),
     false},
    {&InstallerDataFilePaths::website_icon, switches::kKorvelWebsiteIconFile, contract::kWebsiteIconFileName,
     MAKEINTRESOURCEW(kWebsiteIconResourceId), false},
    {&InstallerDataFilePaths::abt_config, switches::kAbtConfigResourceFile, contract::kAbtConfigFileName,
     kAbtConfigResourceName, true},
    {&InstallerDataFilePaths::variations, switches::kVariationsResourceFile, contract::kVariationsFileName,
     kVariationsResourceName, true},
};

// The resource's bytes; null with size 0 when it is missing.
const void* FindResourceData(const wchar_t* name, DWORD* size) {
  *size = 0;
  HMODULE module = ::GetModuleHandleW(nullptr);
  HRSRC resource = ::FindResourceW(module, name, kDataResourceType);
  if (!resource) return nullptr;
  HGLOBAL loaded = ::LoadResource(module, resource);
  const void* data = loaded ? ::LockResource(loaded) : nullptr;
  if (data) *size = ::SizeofResource(module, resource);
  return data;
}

// Numbered resources are logged by number, named ones by the file they go to.
std::string Describe(const DataFile& file) {
  if (IS_INTRESOURCE(file.resource)) return std::to_string(reinterpret_cast<uintptr_t>(file.resource));
  return std::string(file.file_name, file.file_name + std::wstring(file.file_name).size());
}

}  // namespace

InstallerDataFiles::InstallerDataFiles(const CommandLine& command_line, const std::wstring& temp_dir,
                                       ResourceProbe has_resource) {
  for (size_t i = 0; i < std::size(kDataFiles); ++i) {
    const DataFile& file = kDataFiles[i];
    std::wstring& path = paths_.*file.path;
    path = command_line.GetSwitchValue(file.switch_name);
    if (!path.empty()) continue;
    // No temporary directory: a bare file name would land in whatever the current directory is.
    if (temp_dir.empty()) continue;
    if (file.seed && !has_resource(file.resource)) continue;
    path = temp_dir + file.file_name;
    chosen_[i] = true;
  }
}

void InstallerDataFiles::WriteFiles(ResourceWriter* writer) const {
  for (size_t i = 0; i < std::size(kDataFiles); ++i) {
    if (!chosen_[i]) continue;
    const DataFile& file = kDataFiles[i];
    const std::wstring& path = paths_.*file.path;
    if (writer->WriteResource(file.resource, path)) continue;
    LOG(WARNING) << "Failed to extract resource " << Describe(file);
    // A cut seed is worse than none; the three others stay, empty, as setup has always had them.
    if (file.seed) ::DeleteFileW(path.c_str());
  }
}

// static
bool InstallerDataFiles::HasResource(const wchar_t* name) {
  DWORD size = 0;
  return FindResourceData(name, &size) && size != 0;
}

// static
bool InstallerDataFiles::WriteResourceToFile(const wchar_t* name, const std::wstring& path) {
  DWORD size = 0;
  const void* data = FindResourceData(name, &size);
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

}  // namespace lite_installer
