/*
 * On Windows, each statement goes to the debugger output and is then appended to "debug.log"
 * beside the running program, through a handle opened for appending only.
 */
#include <windows.h>

#include <limits>

#include "base/diagnostic_log.h"
#include "base/scoped_handle_win.h"

namespace base {

void WriteDefaultDiagnostic(LogSeverity severity, std::string_view source, int line, std::string_view message) {
  const std::string text = FormatDiagnosticLine(severity, source, line, message);
  ::OutputDebugStringA(text.c_str());
  // The path is worked out again for every statement; when it cannot be found, only the debugger
  // receives the line.
  const std::wstring path = DefaultDiagnosticLogPath();
  if (!path.empty()) AppendToDiagnosticFile(path, text);
}

std::wstring DefaultDiagnosticLogPath() {
  wchar_t buffer[MAX_PATH];
  const DWORD length = ::GetModuleFileNameW(nullptr, buffer, MAX_PATH);
  // GetModuleFileNameW returns MAX_PATH when it had to truncate the name, so that length counts as
  // a failure too.
  if (length == 0 || length >= MAX_PATH) return std::wstring();
  std::wstring path(buffer, length);
  const size_t separator = path.find_last_of(L"\\/");
  if (separator == std::wstring::npos) return std::wstring();
  path.resize(separator + 1);
  return path + L"debug.log";
}

bool AppendToDiagnosticFile(const std::wstring& path, std::string_view text) {
  // WriteFile takes a DWORD length, so larger text is refused rather than cut short.
  if (text.size() > std::numeric_limits<DWORD>::max()) return false;
  // Append-only access makes every write land at the current end, so lines from several threads or
  // processes never overwrite each other.
  ScopedHandle file(::CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.IsValid()) return false;
  DWORD written = 0;
  return ::WriteFile(file.Get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
         written == text.size();
}

}  // namespace base
