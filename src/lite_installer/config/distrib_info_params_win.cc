#include <windows.h>

#include <string>
#include <utility>
#include <vector>

#include "base/log_statement.h"
#include "base/scoped_handle_win.h"
#include "base/utf_string.h"
#include "install_util/tag_extractor.h"
#include "installer/util/registry_util_win.h"
#include "lite_installer/command_line.h"
#include "lite_installer/config/distrib_info_params.h"
#include "lite_installer/contract.h"
#include "lite_installer/switches.h"

namespace lite_installer {

namespace {

// Writes |bytes| to a fresh file beside |path| and moves it over |path|, so that |path| holds either
// the whole text or nothing of it.
bool ReplaceFileContents(const std::wstring& directory, const std::wstring& path, const std::string& bytes) {
  wchar_t temp_path[MAX_PATH] = {};
  if (!::GetTempFileNameW(directory.c_str(), L"dst", 0, temp_path)) return false;
  bool written = false;
  {
    base::ScopedHandle file(
        ::CreateFileW(temp_path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    DWORD size = 0;
    written = file.IsValid() &&
              ::WriteFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &size, nullptr) &&
              size == bytes.size();
  }
  if (written && ::MoveFileExW(temp_path, path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return true;
  }
  const DWORD error = ::GetLastError();
  ::DeleteFileW(temp_path);
  ::SetLastError(error);
  return false;
}

// The "distrib_info" file for setup: the pairs as a JSON object of strings.
void CreateJsonFromDistribParams(const DistribParamMap& params, const std::wstring& temp_dir,
                                 const std::wstring& path) {
  // The writer takes any bytes (invalid UTF-8 becomes U+FFFD), so building the text cannot fail.
  const std::string json = DistribInfoParamsToJson(params);
  if (ReplaceFileContents(temp_dir, path, json)) return;
  LOG_ERROR_WITH_CODE(::GetLastError()) << "Write json to file error";
  // A file left by an earlier run must not pass for this run's parameters.
  ::DeleteFileW(path.c_str());
}

}  // namespace

bool DistribInfoParams::StoreToRegistry() const {
  return installer::StoreBrowserValue(contract::kValueDistribInfoParams, base::Utf8ToWide(raw_text_));
}

std::wstring DistribInfoParams::GetInstallerFilePath() const {
  std::vector<wchar_t> buffer(MAX_PATH);
  while (true) {
    const DWORD length = ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) return std::wstring();
    if (length < buffer.size()) return std::wstring(buffer.data(), length);
    if (buffer.size() >= 32768) return std::wstring();
    buffer.resize(buffer.size() * 2);
  }
}

bool DistribInfoParams::Init(const CommandLine& command_line, const std::wstring& temp_dir) {
  std::string text;
  if (command_line.HasSwitch(switches::kDistrInfoParams)) {
    text = base::WideToUtf8(command_line.GetSwitchValue(switches::kDistrInfoParams));
  } else {
    const std::wstring path = GetInstallerFilePath();
    text = install_util::ExtractTagFromFakeCertificate(path);
    if (text.empty()) text = install_util::ExtractTagFromAppendedBlock(path);
  }
  SetRawText(std::move(text));
  if (!raw_text().empty()) StoreToRegistry();

  info_file_path_.clear();
  if (!params().empty()) {
    info_file_path_ = temp_dir + contract::kDistribInfoFileName;
    CreateJsonFromDistribParams(params(), temp_dir, info_file_path_);
  }
  return !info_file_path_.empty();
}

}  // namespace lite_installer
