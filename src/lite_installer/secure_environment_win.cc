#include "lite_installer/secure_environment_win.h"

#include <string>
#include <vector>

#include "base/scoped_handle_win.h"
#include "base/temp_path.h"
#include "lite_installer/command_line.h"
#include "lite_installer/elevation/elevation_decisions.h"
#include "lite_installer/secure_environment_result.h"
#include "lite_installer/switches.h"

namespace lite_installer {

namespace {

// Flags of SetSearchPathMode and SetDefaultDllDirectories, spelt out for headers that predate them.
constexpr DWORD kSafeSearchModePermanent = 0x0001 | 0x8000;
constexpr DWORD kLoadLibrarySearchSystem32 = 0x0800;

// The program's own path; empty when it cannot be read whole.
std::wstring GetOwnPath() {
  wchar_t buffer[MAX_PATH];
  const DWORD length = ::GetModuleFileNameW(nullptr, buffer, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return std::wstring();
  return std::wstring(buffer, length);
}

// Splits |path| after its last separator: the directory (with the separator) and the file name.
void SplitPath(const std::wstring& path, std::wstring* directory, std::wstring* file_name) {
  const size_t separator = path.find_last_of(L"\\/");
  *directory = separator == std::wstring::npos ? std::wstring() : path.substr(0, separator + 1);
  *file_name = separator == std::wstring::npos ? path : path.substr(separator + 1);
}

// A new directory with a name of its own in the temporary directory, with its trailing separator;
// empty when none can be made.
std::wstring CreateUniqueTempDirectory() {
  const std::wstring temp_dir = base::GetTempDirectory();
  if (temp_dir.empty()) return std::wstring();
  for (int attempt = 0; attempt < 10; ++attempt) {
    // The system picks a free name by creating a file; the directory takes its place.
    wchar_t name[MAX_PATH];
    if (!::GetTempFileNameW(temp_dir.c_str(), L"", 0, name)) return std::wstring();
    ::DeleteFileW(name);
    if (::CreateDirectoryW(name, nullptr)) return std::wstring(name) + L"\\";
  }
  return std::wstring();
}

// Removes |directory| (with its trailing separator) and everything in it, as far as it can.
void DeleteDirectoryTree(const std::wstring& directory) {
  WIN32_FIND_DATAW entry;
  HANDLE find = ::FindFirstFileW((directory + L"*").c_str(), &entry);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      const std::wstring name = entry.cFileName;
      if (name == L"." || name == L"..") continue;
      const std::wstring path = directory + name;
      if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        DeleteDirectoryTree(path + L"\\");
      } else {
        ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        ::DeleteFileW(path.c_str());
      }
    } while (::FindNextFileW(find, &entry));
    ::FindClose(find);
  }
  ::RemoveDirectoryW(directory.substr(0, directory.size() - 1).c_str());
}

// Whether |directory| (with its trailing separator) directly holds a file matching "*.dll".
bool HasDllFiles(const std::wstring& directory) {
  WIN32_FIND_DATAW entry;
  // Every entry is listed and matched here: a pattern would also match through 8.3 short names.
  HANDLE find = ::FindFirstFileW((directory + L"*").c_str(), &entry);
  if (find == INVALID_HANDLE_VALUE) return false;
  bool found = false;
  do {
    found = !(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && IsDllFileName(entry.cFileName);
  } while (!found && ::FindNextFileW(find, &entry));
  ::FindClose(find);
  return found;
}

// Copies the program into a new directory, runs the copy there and waits for it.
int RelaunchCopy(const CommandLine& own_command_line, const std::wstring& own_path, int* exit_code) {
  const std::wstring directory = CreateUniqueTempDirectory();
  if (directory.empty()) return kSecureEnvironmentUnavailable;
  std::wstring own_directory;
  std::wstring file_name;
  SplitPath(own_path, &own_directory, &file_name);
  const std::wstring copy_path = directory + file_name;
  if (own_path.empty() || !::CopyFileW(own_path.c_str(), copy_path.c_str(), TRUE)) {
    DeleteDirectoryTree(directory);
    return kSecureEnvironmentUnavailable;
  }
  // Should anything stay behind (the copy still running, a crash), the next restart removes it.
  ::MoveFileExW(copy_path.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
  ::MoveFileExW(directory.substr(0, directory.size() - 1).c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);

  std::wstring command = BuildRelaunchCommandLine(own_command_line, copy_path).GetCommandLineString();
  std::vector<wchar_t> writable(command.begin(), command.end());
  writable.push_back(L'\0');
  STARTUPINFOW startup_info = {};
  startup_info.cb = sizeof(startup_info);
  PROCESS_INFORMATION process_info = {};
  const bool started = ::CreateProcessW(nullptr, writable.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                        directory.c_str(), &startup_info, &process_info) != FALSE;
  bool waited = false;
  if (started) {
    base::ScopedHandle process(process_info.hProcess);
    base::ScopedHandle thread(process_info.hThread);
    DWORD copy_exit_code = 0;
    if (::WaitForSingleObject(process.Get(), INFINITE) == WAIT_OBJECT_0 &&
        ::GetExitCodeProcess(process.Get(), &copy_exit_code)) {
      waited = true;
      *exit_code = static_cast<int>(copy_exit_code);
    }
  }
  DeleteDirectoryTree(directory);
  return RelaunchResult(started, waited, *exit_code);
}

}  // namespace

DllSearchFunctions LookUpDllSearchFunctions() {
  DllSearchFunctions functions;
  HMODULE kernel32 = ::GetModuleHandleW(L"kernel32.dll");
  if (!kernel32) return functions;
  functions.set_search_path_mode = reinterpret_cast<DllSearchFunctions::SetSearchPathModeFunction>(
      reinterpret_cast<void*>(::GetProcAddress(kernel32, "SetSearchPathMode")));
  functions.set_default_dll_directories = reinterpret_cast<DllSearchFunctions::SetDefaultDllDirectoriesFunction>(
      reinterpret_cast<void*>(::GetProcAddress(kernel32, "SetDefaultDllDirectories")));
  return functions;
}

int EnsureSecureEnvironment(int* exit_code) {
#if defined(KORVEL_LOCAL_FLAVOUR)
  if (CommandLine::ForCurrentProcess()->HasSwitch(switches::kTestOldSystem)) {
    return EnsureSecureEnvironment(DllSearchFunctions(), exit_code);
  }
#endif
  return EnsureSecureEnvironment(LookUpDllSearchFunctions(), exit_code);
}

int EnsureSecureEnvironment(const DllSearchFunctions& functions, int* exit_code) {
  *exit_code = 0;
  // The current directory leaves the DLL search path.
  ::SetDllDirectoryW(L"");
  if (!functions.set_search_path_mode || !functions.set_default_dll_directories) {
    return RelaunchFromProtectedDirectory(exit_code);
  }
  if (!functions.set_search_path_mode(kSafeSearchModePermanent)) {
    return DllSearchRestrictionResult(false, false);
  }
  return DllSearchRestrictionResult(true, functions.set_default_dll_directories(kLoadLibrarySearchSystem32) != FALSE);
}

int RelaunchFromProtectedDirectory(int* exit_code) {
  *exit_code = 0;
  ::SetDllDirectoryW(L"");
  const std::wstring own_path = GetOwnPath();
  const CommandLine& command_line = *CommandLine::ForCurrentProcess();
  if (ShouldRelaunchFromProtectedDirectory(command_line)) return RelaunchCopy(command_line, own_path, exit_code);

  // A relaunched copy, or the elevated copy: nothing may lie beside the program.
  std::wstring directory;
  std::wstring file_name;
  SplitPath(own_path, &directory, &file_name);
  // Without its own path the program cannot tell where it lies, so it claims no protection.
  if (directory.empty()) return kSecureEnvironmentUnavailable;
  return HasDllFiles(directory) ? kSecureEnvironmentDllFilesFound : kSecureEnvironmentInForce;
}

}  // namespace lite_installer
