/*
 * Implements the Windows test helpers: temporary directories and environment variables that undo
 * themselves in their destructors, whole-file reads and writes, a polling wait, lookup of visible
 * dialogs, and starting this same executable again as a child in a chosen role. StartProcess
 * builds the child's environment by merging the requested NAME=value entries into a copy of the
 * current block. ScopedProcessEnd then terminates a child that is still running when a test leaves
 * its scope. The dialog lookup walks all top-level windows with a callback that fills one shared
 * DialogSearch record.
 */
#include "test_support_win.h"

#include <cwctype>

namespace test {

namespace {

// Folds each character to lower case so that variable names compare without regard to case, as
// Windows treats them.
std::wstring Lower(std::wstring s) {
  for (wchar_t& c : s) c = static_cast<wchar_t>(std::towlower(c));
  return s;
}

// Takes the text before the first '=' found from index 1, so an entry that starts with '=' keeps
// that sign in its name: "Path=C:\x" gives "path", and "=C:=C:\" gives "=c:". An entry with no '='
// yields its whole text, because find returns npos.
std::wstring VariableName(const std::wstring& entry) { return Lower(entry.substr(0, entry.find(L'=', 1))); }

// Expects |directory| to end with a backslash, since names are appended to it directly. Files are
// deleted and subdirectories are emptied first, because RemoveDirectoryW only removes an empty
// directory. Results of the deletions are not checked.
void RemoveTree(const std::wstring& directory) {
  WIN32_FIND_DATAW data;
  HANDLE find = ::FindFirstFileW((directory + L"*").c_str(), &data);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      const std::wstring name = data.cFileName;
      // Skips the self and parent entries, which would otherwise recurse forever or climb out of
      // the tree.
      if (name == L"." || name == L"..") continue;
      const std::wstring full = directory + name;
      if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        RemoveTree(full + L"\\");
      } else {
        ::DeleteFileW(full.c_str());
      }
    } while (::FindNextFileW(find, &data));
    ::FindClose(find);
  }
  ::RemoveDirectoryW(directory.c_str());
}

// Passed through EnumWindows' LPARAM: the two criteria go in and |found| comes out, staying null
// when no window matches.
struct DialogSearch {
  HWND except;
  DWORD process_id;
  HWND found;
};

// Returning FALSE stops the enumeration at the first match. "#32770" is the system dialog class.
// The 16-character buffer holds it, and a longer class name is truncated, so it simply compares
// unequal.
BOOL CALLBACK CheckDialog(HWND window, LPARAM parameter) {
  auto* search = reinterpret_cast<DialogSearch*>(parameter);
  DWORD process = 0;
  ::GetWindowThreadProcessId(window, &process);
  wchar_t class_name[16] = {};
  ::GetClassNameW(window, class_name, 16);
  if (window != search->except && process == search->process_id && std::wstring(class_name) == L"#32770" &&
      ::IsWindowVisible(window)) {
    search->found = window;
    return FALSE;
  }
  return TRUE;
}

}  // namespace

HWND FindVisibleDialog(HWND except) { return FindVisibleDialogOf(::GetCurrentProcessId(), except); }

HWND FindVisibleDialogOf(DWORD process_id, HWND except) {
  DialogSearch search = {except, process_id, nullptr};
  ::EnumWindows(&CheckDialog, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

DWORD ProcessIdOf(HANDLE process) {
  // Declared by the headers only for newer targets than the program's.
  using GetProcessIdFunction = DWORD(WINAPI*)(HANDLE);
  const auto get_process_id = reinterpret_cast<GetProcessIdFunction>(
      reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "GetProcessId")));
  // Returns 0 when kernel32 has no such export.
  return get_process_id ? get_process_id(process) : 0;
}

std::wstring SelfPath() {
  wchar_t buffer[MAX_PATH];
  // GetModuleFileNameW returns the number of characters it wrote, so |length| bounds the string
  // without relying on a terminator.
  const DWORD length = ::GetModuleFileNameW(nullptr, buffer, MAX_PATH);
  return std::wstring(buffer, length);
}

std::wstring SelfDirectory() {
  const std::wstring self = SelfPath();
  // Keeps the path up to and including the last separator. With no separator, npos + 1 wraps to 0
  // and the result is empty.
  return self.substr(0, self.find_last_of(L"\\/") + 1);
}

ScopedTempDir::ScopedTempDir() {
  wchar_t temp[MAX_PATH];
  ::GetTempPathW(MAX_PATH, temp);
  // The trailing backslash is what RemoveTree expects when the destructor calls it.
  path_ = std::wstring(temp) + UniqueName(L"korvel_test_") + L"\\";
  ::CreateDirectoryW(path_.c_str(), nullptr);
}

ScopedTempDir::~ScopedTempDir() { RemoveTree(path_); }

std::wstring UniqueName(const wchar_t* prefix) {
  // The interlocked counter keeps names distinct across threads of one process. The process id
  // separates concurrent runs, and the performance counter separates later runs that reuse an id.
  static LONG counter = 0;
  LARGE_INTEGER now;
  ::QueryPerformanceCounter(&now);
  return std::wstring(prefix) + std::to_wstring(::GetCurrentProcessId()) + L"_" +
         std::to_wstring(::InterlockedIncrement(&counter)) + L"_" + std::to_wstring(now.QuadPart);
}

bool FileExists(const std::wstring& path) { return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

std::string ReadFileBytes(const std::wstring& path) {
  // Full sharing lets the file be read while another handle still holds it open for writing or
  // deletion.
  base::ScopedHandle file(::CreateFileW(path.c_str(), GENERIC_READ,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                        0, nullptr));
  std::string bytes;
  // A missing file and an empty one both give an empty result.
  if (!file.IsValid()) return bytes;
  char buffer[65536];
  DWORD read = 0;
  while (::ReadFile(file.Get(), buffer, sizeof(buffer), &read, nullptr) && read > 0) bytes.append(buffer, read);
  return bytes;
}

void WriteFileBytes(const std::wstring& path, const std::string& bytes) {
  // CREATE_ALWAYS truncates an existing file, so the file ends up holding only |bytes|. No sharing
  // is granted while the handle is open.
  base::ScopedHandle file(::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
  DWORD written = 0;
  if (file.IsValid()) ::WriteFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

std::wstring EnvironmentVariable(const wchar_t* name) {
  // The value may change between the two calls; ask until the buffer was large enough.
  std::wstring value;
  DWORD size = 1;
  for (;;) {
    value.assign(size, L'\0');
    // When the buffer is large enough, the call returns the copied length without the terminator;
    // otherwise it returns the size needed including it. For example, a 5-character value with
    // size 1 returns 6, and the next pass with size 6 returns 5.
    const DWORD length = ::GetEnvironmentVariableW(name, &value[0], size);
    // Zero means the variable is either absent or empty, so both give an empty result.
    if (length == 0) return std::wstring();
    if (length < size) return value.substr(0, length);
    size = length;
  }
}

ScopedEnvironmentVariable::ScopedEnvironmentVariable(const wchar_t* name, const wchar_t* value) : name_(name) {
  ::SetLastError(ERROR_SUCCESS);
  saved_ = EnvironmentVariable(name);
  // An empty value is a set variable too; only the error tells it from an absent one.
  was_set_ = !saved_.empty() || ::GetLastError() != ERROR_ENVVAR_NOT_FOUND;
  ::SetEnvironmentVariableW(name, value);
}

ScopedEnvironmentVariable::~ScopedEnvironmentVariable() {
  ::SetEnvironmentVariableW(name_.c_str(), was_set_ ? saved_.c_str() : nullptr);
}

bool WaitUntil(const std::function<bool()>& predicate, DWORD timeout_ms) {
  constexpr DWORD kPollIntervalMs = 50;
  const DWORD start = ::GetTickCount();
  for (;;) {
    if (predicate()) return true;
    // The unsigned subtraction of tick counts stays correct when GetTickCount wraps. A time-out of
    // 0 asks the predicate exactly once.
    if (::GetTickCount() - start >= timeout_ms) return false;
    ::Sleep(kPollIntervalMs);
  }
}

// Splits on '\n' only and leaves any '\r' on its line. A trailing newline adds no empty last line:
// "a\nb\n" gives {"a","b"}, while "a\n\nb" gives {"a","","b"}.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = text.find('\n', start);
    if (end == std::string::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

base::ScopedHandle StartProcess(const std::wstring& exe, const std::wstring& arguments,
                                const std::vector<std::wstring>& environment) {
  // Quoting keeps an executable path with spaces as one argument. CreateProcessW may write into
  // the command line, hence the mutable string.
  std::wstring command_line = L"\"" + exe + L"\" " + arguments;
  std::wstring block;
  // With no requested entries the block stays empty, and the child inherits the environment
  // unchanged.
  if (!environment.empty()) {
    std::vector<std::wstring> names;
    for (const std::wstring& entry : environment) names.push_back(VariableName(entry));
    wchar_t* current = ::GetEnvironmentStringsW();
    for (const wchar_t* p = current; *p; p += wcslen(p) + 1) {
      const std::wstring entry = p;
      bool replaced = false;
      // Drops every current entry whose name matches a requested one, so each requested entry
      // replaces a variable rather than adding a duplicate.
      for (const std::wstring& name : names) replaced = replaced || VariableName(entry) == name;
      if (!replaced) block += entry + L'\0';
    }
    ::FreeEnvironmentStringsW(current);
    for (const std::wstring& entry : environment) block += entry + L'\0';
    // The extra null after the last entry's terminator ends the block, as a Unicode environment
    // block requires.
    block += L'\0';
  }
  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION info = {};
  if (!::CreateProcessW(exe.c_str(), &command_line[0], nullptr, nullptr, FALSE, CREATE_UNICODE_ENVIRONMENT,
                        block.empty() ? nullptr : &block[0], nullptr, &startup, &info)) {
    return base::ScopedHandle();
  }
  ::CloseHandle(info.hThread);
  return base::ScopedHandle(info.hProcess);
}

base::ScopedHandle StartChild(const std::wstring& role_and_arguments) {
  return StartProcess(SelfPath(), L"--child=" + role_and_arguments);
}

DWORD WaitForExitCode(HANDLE process, DWORD timeout_ms) {
  // Returns STILL_ACTIVE on a time-out or a failed wait. A running process reports the same value.
  if (::WaitForSingleObject(process, timeout_ms) != WAIT_OBJECT_0) return STILL_ACTIVE;
  DWORD code = STILL_ACTIVE;
  ::GetExitCodeProcess(process, &code);
  return code;
}

ScopedProcessEnd::~ScopedProcessEnd() {
  // Does nothing for a null handle or a process that has already ended. Otherwise it terminates
  // the process with code 1 and waits up to 10 seconds, so the child is gone before the next test
  // starts.
  if (!process_ || ::WaitForSingleObject(process_, 0) != WAIT_TIMEOUT) return;
  ::TerminateProcess(process_, 1);
  ::WaitForSingleObject(process_, 10000);
}

bool WaitForNamedEvent(HANDLE event, DWORD timeout_ms) {
  return ::WaitForSingleObject(event, timeout_ms) == WAIT_OBJECT_0;
}

}  // namespace test
