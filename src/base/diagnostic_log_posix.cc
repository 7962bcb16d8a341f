/*
 * On POSIX, statements go to standard error, and the log path is "debug.log" beside the executable
 * named by /proc/self/exe.
 */
#include <unistd.h>

#include <climits>
#include <cstdio>

#include "base/diagnostic_log.h"
#include "base/utf_string.h"

namespace base {

void WriteDefaultDiagnostic(LogSeverity severity, std::string_view source, int line, std::string_view message) {
  const std::string text = FormatDiagnosticLine(severity, source, line, message);
  std::fwrite(text.data(), 1, text.size(), stderr);
}

std::wstring DefaultDiagnosticLogPath() {
  char buffer[PATH_MAX];
  const ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof(buffer));
  // readlink writes no terminator and fills the whole buffer when the target is too long, so a
  // length equal to the buffer size is treated as possibly truncated.
  if (length <= 0 || static_cast<size_t>(length) >= sizeof(buffer)) return std::wstring();
  std::string path(buffer, static_cast<size_t>(length));
  const size_t separator = path.rfind('/');
  if (separator == std::string::npos) return std::wstring();
  path.resize(separator + 1);
  return Utf8ToWide(path + "debug.log");
}

bool AppendToDiagnosticFile(const std::wstring& path, std::string_view text) {
  std::FILE* file = std::fopen(WideToUtf8(path).c_str(), "ab");
  if (!file) return false;
  const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  // The file is closed even when the write fell short; success needs both the full write and a
  // clean close.
  return std::fclose(file) == 0 && written;
}

}  // namespace base
