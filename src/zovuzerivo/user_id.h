// The user id shared with the browser and its updater: a GUID kept in %APPDATA%\Korvel\ui. The
// program that creates it leaves a "UI created" marker in the registry, so that an id somebody
// deleted later is not silently replaced by a new one.
#ifndef ZOVUZERIVO_USER_ID_H_
#define ZOVUZERIVO_USER_ID_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/windows_version.h"

namespace zovuzerivo {

// How one retrieval ended.
enum UserIdResult : int {
  USER_ID_OK = 0,                   // read from the file, or generated and stored
  USER_ID_MARKER_WITHOUT_FILE = 1,  // no usable file, but the marker says one was made: no id
  USER_ID_NO_FILE_PATH = 2,         // the file's location could not be determined
  USER_ID_WRITE_FAILED = 3,         // the new id could not be written
  USER_ID_MARKER_FAILED = 4,        // the id was written, the marker was not
};

// The file is read up to this many bytes; a longer file is a failed read.
constexpr size_t kUserIdReadLimit = 65;
// Content of 1 to this many bytes is an id; the limit itself is a content error.
constexpr size_t kMaxUserIdLength = 64;

constexpr wchar_t kUserIdDirectoryName[] = L"Korvel";
constexpr wchar_t kUserIdFileName[] = L"ui";
constexpr wchar_t kUserIdMarkerPrefix[] = L"UICreated_";
constexpr wchar_t kLegacyMarkerKeyPath[] = L"Software\\Korvel";
// From Vista on, where low-integrity processes of the browser can write it too.
constexpr wchar_t kLowIntegrityMarkerKeyPath[] = L"Software\\AppDataLow\\Korvel";

// The decisions, free of I/O.

bool IsValidUserIdContent(std::string_view content);
// "{ABC}" -> "ABC"; anything not both starting with "{" and ending with "}" stays as it is.
std::string StripUserIdBraces(std::string_view id);
// "{0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0}": braces, upper-case hexadecimal, 38 characters.
std::string FormatUserIdGuid(uint32_t data1, uint16_t data2, uint16_t data3, const uint8_t (&data4)[8]);
// "UICreated_" + account name.
std::wstring UserIdMarkerName(std::wstring_view account_name);
// The key the marker is written to on |version|.
const wchar_t* UserIdMarkerKeyPath(base::WindowsVersion version);

// Windows: the file and the marker.

// %APPDATA%\Korvel\ui; with |create_dir| the directories are created. Empty on failure.
std::wstring GetUserIdFilePath(bool create_dir);
// The file's content when it is a usable id.
bool ReadUserIdFromFile(std::string* id);
// Whether the marker exists in either key (the low-integrity one only from Vista on).
bool RegistryValueExist();
// Writes the marker (DWORD 1) into the key of this Windows version.
bool RememberUidIsCreated();
// A new braced GUID, written to the file and remembered by the marker. An id that reached the file
// in the meantime is never replaced: it is returned instead, and the new one is dropped.
UserIdResult GenerateAndStoreUserId(std::string* id);
// The id from the file, or a new one when there is neither a file nor a marker; empty otherwise.
// Reads the file on every call. Threads and processes that find no id at the same time make one id
// between them (a named mutex of the file serialises the generation) and all return it.
std::string GetUserIdInternal(UserIdResult* result = nullptr);
// The same without the surrounding braces.
std::string GetUserId(UserIdResult* result = nullptr);

// Makes the functions above use |app_data| (an existing directory, without a trailing separator)
// as the roaming application data folder while it lives. For tests; not thread-safe.
class ScopedAppDataOverrideForTesting {
 public:
  explicit ScopedAppDataOverrideForTesting(std::wstring app_data);
  ~ScopedAppDataOverrideForTesting();
  ScopedAppDataOverrideForTesting(const ScopedAppDataOverrideForTesting&) = delete;
  ScopedAppDataOverrideForTesting& operator=(const ScopedAppDataOverrideForTesting&) = delete;

 private:
  const std::wstring app_data_;
  const std::wstring* const previous_;
};

}  // namespace zovuzerivo

#endif  // ZOVUZERIVO_USER_ID_H_
