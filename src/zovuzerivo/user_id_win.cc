#include <windows.h>

#include <objbase.h>
#include <shlobj.h>

#include <utility>

#include "base/log_statement.h"
#include "base/md5_hex.h"
#include "base/scoped_handle_win.h"
#include "base/scoped_hkey_win.h"
#include "base/user_object_security_win.h"
#include "base/utf_string.h"
#include "zovuzerivo/user_id.h"

namespace zovuzerivo {

namespace {

// Account names are at most 256 characters (UNLEN).
constexpr DWORD kMaxAccountNameLength = 256;

// How long a retrieval waits for another process that is creating the id.
constexpr DWORD kUserIdLockTimeoutMs = 5000;
// How long a store waits for another program's half-written file: kOtherWriterPolls times this.
constexpr DWORD kOtherWriterPollMs = 20;
constexpr int kOtherWriterPolls = 10;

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
  // Sharing deletion too, so that a reader never keeps another process from renaming a new id into place.
  base::ScopedHandle file(::CreateFileW(path.c_str(), GENERIC_READ,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL, nullptr));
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
  if (total > limit) {
    ::SetLastError(ERROR_FILE_TOO_LARGE);
    return false;
  }
  buffer.resize(total);
  *content = std::move(buffer);
  return true;
}

// Writes |content| to a new file beside |path| and returns that file's name; empty (and no file left)
// on failure, with the last error telling why.
std::wstring WriteTemporaryBeside(const std::wstring& path, const std::string& content) {
  const std::wstring directory = path.substr(0, path.find_last_of(L"\\/"));
  wchar_t temporary[MAX_PATH] = {};
  if (!::GetTempFileNameW(directory.c_str(), kUserIdFileName, 0, temporary)) return std::wstring();
  base::ScopedHandle file(
      ::CreateFileW(temporary, GENERIC_WRITE, 0, nullptr, TRUNCATE_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  DWORD written = 0;
  DWORD error = ERROR_SUCCESS;
  if (!file.IsValid() ||
      !::WriteFile(file.Get(), content.data(), static_cast<DWORD>(content.size()), &written, nullptr)) {
    error = ::GetLastError();
  } else if (written != content.size()) {
    error = ERROR_WRITE_FAULT;
  }
  file.Reset(nullptr);
  if (error == ERROR_SUCCESS) return temporary;
  ::DeleteFileW(temporary);
  ::SetLastError(error);
  return std::wstring();
}

// The id in |path| without logging; false for a missing, unreadable or unusable file.
bool ReadUsableId(const std::wstring& path, std::string* id) {
  std::string content;
  if (!ReadFileUpTo(path, kUserIdReadLimit, &content) || !IsValidUserIdContent(content)) return false;
  *id = std::move(content);
  return true;
}

// The id another program is storing in |path| right now. A writer that creates the file and then
// writes it shows an empty or locked file for a moment; give it that moment, but no more.
bool ReadIdOfOtherWriter(const std::wstring& path, std::string* id) {
  for (int attempt = 0;; ++attempt) {
    std::string content;
    const bool read = ReadFileUpTo(path, kUserIdReadLimit, &content);
    if (read && IsValidUserIdContent(content)) {
      *id = std::move(content);
      return true;
    }
    const bool being_written = read ? content.empty() : ::GetLastError() == ERROR_SHARING_VIOLATION;
    if (!being_written || attempt >= kOtherWriterPolls) return false;
    ::Sleep(kOtherWriterPollMs);
  }
}

// Puts |new_id| into |path| unless the file already holds an id, which was handed out already and
// stays. |stored| receives the id the file holds afterwards. The new id reaches the file whole, by a
// rename, so that no reader ever sees it half written.
bool StoreUserId(const std::wstring& path, const std::string& new_id, std::string* stored) {
  const std::wstring temporary = WriteTemporaryBeside(path, new_id);
  if (temporary.empty()) return false;
  bool moved = ::MoveFileExW(temporary.c_str(), path.c_str(), MOVEFILE_WRITE_THROUGH) != FALSE;
  if (!moved) {
    const DWORD error = ::GetLastError();
    if (error != ERROR_ALREADY_EXISTS && error != ERROR_FILE_EXISTS) {
      ::DeleteFileW(temporary.c_str());
      ::SetLastError(error);
      return false;
    }
    if (ReadIdOfOtherWriter(path, stored)) {
      ::DeleteFileW(temporary.c_str());
      return true;
    }
    // What is there is no id (empty, too long): that one may be replaced.
    moved = ::MoveFileExW(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != FALSE;
    if (!moved) {
      const DWORD replace_error = ::GetLastError();
      ::DeleteFileW(temporary.c_str());
      ::SetLastError(replace_error);
      return false;
    }
  }
  *stored = new_id;
  return true;
}

// Serialises the installer processes of this user that look for, and may create, the same id
// file, so that only one of them makes an id. Without the mutex (not created, or another holder
// that does not let go) the caller goes on: the store itself never replaces an id.
class UserIdFileLock {
 public:
  explicit UserIdFileLock(const std::wstring& path)
      : security_(MUTEX_ALL_ACCESS),
        mutex_(::CreateMutexW(security_.attributes(), FALSE,
                              (L"zovuzerivo ui " + base::Utf8ToWide(base::Md5Hex(base::WideToUtf8(path)))).c_str())) {
    if (!mutex_.IsValid()) return;
    const DWORD wait = ::WaitForSingleObject(mutex_.Get(), kUserIdLockTimeoutMs);
    acquired_ = wait == WAIT_OBJECT_0 || wait == WAIT_ABANDONED;
  }
  UserIdFileLock(const UserIdFileLock&) = delete;
  UserIdFileLock& operator=(const UserIdFileLock&) = delete;
  ~UserIdFileLock() {
    if (acquired_) ::ReleaseMutex(mutex_.Get());
  }

 private:
  base::UserObjectSecurity security_;
  base::ScopedHandle mutex_;
  bool acquired_ = false;
};

// "UICreated_" + the account name; false when the name can't be read.
bool CurrentMarkerName(std::wstring* marker) {
  wchar_t account[kMaxAccountNameLength + 1] = {};
  DWORD size = kMaxAccountNameLength + 1;
  if (!::GetUserNameW(account, &size)) return false;
  *marker = UserIdMarkerName(account);
  return true;
}

// ReadUserIdFromFile for the file at |path|.
bool ReadUserIdFromFileAt(const std::wstring& path, std::string* id) {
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

bool ReadUserIdFromFile(std::string* id) { return ReadUserIdFromFileAt(GetUserIdFilePath(false), id); }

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
  std::string stored;
  if (!StoreUserId(path, new_id, &stored)) {
    LOG_ERROR_WITH_CODE(::GetLastError()) << "Can't write file " << path;
    return USER_ID_WRITE_FAILED;
  }
  if (stored != new_id) {
    // Another process stored its id first; that one is the id of this user now.
    *id = stored;
    return USER_ID_OK;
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
  const std::wstring path = GetUserIdFilePath(false);
  if (!ReadUserIdFromFileAt(path, &id)) {
    // Whoever held the lock before may just have stored the id or its marker: look again once it is
    // ours, so that this process takes that id instead of making a second one.
    const UserIdFileLock lock(path);
    if (path.empty() || !ReadUsableId(path, &id)) {
      if (RegistryValueExist()) {
        LOG(INFO) << "Registry entry already exists, skip User ID file generation";
        outcome = USER_ID_MARKER_WITHOUT_FILE;
      } else {
        outcome = GenerateAndStoreUserId(&id);
      }
    }
  }
  if (result) *result = outcome;
  return id;
}

std::string GetUserId(UserIdResult* result) { return StripUserIdBraces(GetUserIdInternal(result)); }

}  // namespace zovuzerivo
