#include <windows.h>

#include <objbase.h>
#include <shlobj.h>

#include <utility>

#include "base/log_statement.h"
#include "base/scoped_handle_win.h"
#include "base/scoped_hkey_win.h"
#include "zovuzerivo/user_id.h"

namespace zovuzerivo {

namespace {

// Account names are at most 256 characters (UNLEN).
constexpr DWORD kMaxAccountNameLength = 256;

// Set only by tests, before the functions run.
const std::wstring* g_app_data_override = nullptr;

bool DirectoryExists(const std::wstring& path) {
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Creates |directory| and its missing parents; the last error tells why when it fails.
bool CreateDirectoryTree(const std::wstring& directory) {
  if (DirectoryExists(directory)) return true;
  if (::CreateDirectoryW(directory.c_str(), nullptr)) return true;
  DWORD error = ::GetLastError();
  if (error == ERROR_PATH_NOT_FOUND) {
    const size_t separator = directory.find_last_of(L"\\/");
    if (separator != std::wstring::npos && separator > 0 && CreateDirectoryTree(directory.substr(0, separator))) {
      if (::CreateDirectoryW(directory.c_str(), nullptr)) return true;
      error = ::GetLastError();
    } else {
      error = ::GetLastError();
    }
  }
  // Somebody else may have created it in the meantime.
  if (error == ERROR_ALREADY_EXISTS && DirectoryExists(directory)) return true;
  ::SetLastError(error);
  return false;
}

// The whole file when it has at most |limit| bytes; false for a longer file or a failed read.
bool ReadFileUpTo(const std::wstring& path, size_t limit, std::string* content) {
  base::ScopedHandle file(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.IsValid()) return false;
  // One byte more than allowed tells a file at the limit from a longer one.
  std::string buffer(limit + 1, '\0');
  size_t total = 0;
  while (total < buffer.size()) {
    DWORD read = 0;
    if (!::ReadFile(file.Get(), &buffer[total], static_cast<DWORD>(buffer.size() - total), &read, nullptr)) {
      return false;
    }
    if (read == 0) break;
    total += read;
  }
  if (total > limit) return false;
  buffer.resize(total);
  *content = std::move(buffer);
  return true;
}

// A file that was cut short would be read back as an id by the next run, so a failed write leaves
// no file behind.
bool WriteWholeFile(const std::wstring& path, const std::string& content) {
  base::ScopedHandle file(
      ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.IsValid()) return false;
  DWORD written = 0;
  DWORD error = ERROR_SUCCESS;
  if (!::WriteFile(file.Get(), content.data(), static_cast<DWORD>(content.size()), &written, nullptr)) {
    error = ::GetLastError();
  } else if (written != content.size()) {
    error = ERROR_WRITE_FAULT;
  }
  if (error == ERROR_SUCCESS) return true;
  file.Reset(nullptr);
  ::DeleteFileW(path.c_str());
  ::SetLastError(error);
  return false;
}

// "UICreated_" + the account name; false when the name can't be read.
bool CurrentMarkerName(std::wstring* marker) {
  wchar_t account[kMaxAccountNameLength + 1] = {};
  DWORD size = kMaxAccountNameLength + 1;
  if (!::GetUserNameW(account, &size)) return false;
  *marker = UserIdMarkerName(account);
  return true;
}

}  // namespace

ScopedAppDataOverrideForTesting::ScopedAppDataOverrideForTesting(std::wstring app_data)
    : app_data_(std::move(app_data)), previous_(g_app_data_override) {
  g_app_data_override = &app_data_;
}

ScopedAppDataOverrideForTesting::~ScopedAppDataOverrideForTesting() { g_app_data_override = previous_; }

std::wstring GetUserIdFilePath(bool create_dir) {
  std::wstring app_data;
  if (g_app_data_override) {
    app_data = *g_app_data_override;
  } else {
    wchar_t path[MAX_PATH] = {};
    const HRESULT result = ::SHGetFolderPathW(nullptr, CSIDL_APPDATA | (create_dir ? CSIDL_FLAG_CREATE : 0), nullptr,
                                              SHGFP_TYPE_CURRENT, path);
    if (FAILED(result)) {
      LOG_ERROR_WITH_CODE(static_cast<uint32_t>(result)) << "Can't get path to AppData folder";
      return std::wstring();
    }
    app_data = path;
  }
  const std::wstring directory = app_data + L"\\" + kUserIdDirectoryName;
  if (create_dir && !CreateDirectoryTree(directory)) {
    LOG_ERROR_WITH_CODE(::GetLastError()) << "Can't create directory: " << directory;
    return std::wstring();
  }
  return directory + L"\\" + kUserIdFileName;
}

bool ReadUserIdFromFile(std::string* id) {
  const std::wstring path = GetUserIdFilePath(false);
  if (path.empty() || ::GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) return false;
  std::string content;
  if (!ReadFileUpTo(path, kUserIdReadLimit, &content)) {
    LOG(ERROR) << "Failed to read file " << path;
    return false;
  }
  if (!IsValidUserIdContent(content)) {
    LOG(ERROR) << "Incorrect User ID file content";
    return false;
  }
  *id = std::move(content);
  return true;
}

bool RegistryValueExist() {
  std::wstring marker;
  if (!CurrentMarkerName(&marker)) return false;
  const auto exists_in = [&marker](const wchar_t* key_path) {
    base::ScopedHKey key;
    const LONG result = ::RegOpenKeyExW(HKEY_CURRENT_USER, key_path, 0, KEY_QUERY_VALUE, key.Receive());
    if (result != ERROR_SUCCESS) {
      if (result != ERROR_FILE_NOT_FOUND) {
        LOG_ERROR_WITH_CODE(static_cast<uint32_t>(result)) << "Can't open registry key: " << key_path;
      }
      return false;
    }
    return ::RegQueryValueExW(key.Get(), marker.c_str(), nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
  };
  if (exists_in(kLegacyMarkerKeyPath)) return true;
  return base::GetWindowsVersion() >= base::VERSION_VISTA && exists_in(kLowIntegrityMarkerKeyPath);
}

bool RememberUidIsCreated() {
  std::wstring marker;
  if (!CurrentMarkerName(&marker)) return false;
  const wchar_t* key_path = UserIdMarkerKeyPath(base::GetWindowsVersion());
  base::ScopedHKey key;
  LONG result = ::RegCreateKeyExW(HKEY_CURRENT_USER, key_path, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_SET_VALUE,
                                  nullptr, key.Receive(), nullptr);
  if (result != ERROR_SUCCESS) {
    LOG_ERROR_WITH_CODE(static_cast<uint32_t>(result)) << "Can't open registry key: " << key_path;
    return false;
  }
  const DWORD created = 1;
  result = ::RegSetValueExW(key.Get(), marker.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&created),
                            sizeof(created));
  if (result != ERROR_SUCCESS) {
    LOG_ERROR_WITH_CODE(static_cast<uint32_t>(result))
        << "Can't create registry value '" << marker << "' at '" << key_path << "'";
    return false;
  }
  return true;
}

UserIdResult GenerateAndStoreUserId(std::string* id) {
  GUID guid;
  const HRESULT created = ::CoCreateGuid(&guid);
  if (FAILED(created)) {
    // Without a fresh GUID there is nothing worth writing.
    LOG_ERROR_WITH_CODE(static_cast<uint32_t>(created)) << "Can't create GUID";
    return USER_ID_WRITE_FAILED;
  }
  const std::string new_id = FormatUserIdGuid(guid.Data1, guid.Data2, guid.Data3, guid.Data4);

  const std::wstring path = GetUserIdFilePath(true);
  if (path.empty()) return USER_ID_NO_FILE_PATH;
  if (!WriteWholeFile(path, new_id)) {
    LOG_ERROR_WITH_CODE(::GetLastError()) << "Can't write file " << path;
    return USER_ID_WRITE_FAILED;
  }
  if (!RememberUidIsCreated()) {
    LOG(ERROR) << "Can't create 'UI created' entry";
    return USER_ID_MARKER_FAILED;
  }
  *id = new_id;
  return USER_ID_OK;
}

std::string GetUserIdInternal(UserIdResult* result) {
  std::string id;
  UserIdResult outcome = USER_ID_OK;
  if (!ReadUserIdFromFile(&id)) {
    if (RegistryValueExist()) {
      LOG(INFO) << "Registry entry already exists, skip User ID file generation";
      outcome = USER_ID_MARKER_WITHOUT_FILE;
    } else {
      outcome = GenerateAndStoreUserId(&id);
    }
  }
  if (result) *result = outcome;
  return id;
}

std::string GetUserId(UserIdResult* result) { return StripUserIdBraces(GetUserIdInternal(result)); }

}  // namespace zovuzerivo
