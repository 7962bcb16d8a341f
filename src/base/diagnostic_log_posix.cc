#include <cstdio>

#include "base/diagnostic_log.h"

namespace base {

void WriteDefaultDiagnostic(LogSeverity severity, std::string_view source, int line, std::string_view message) {
  const std::string text = FormatDiagnosticLine(severity, source, line, message);
  std::fwrite(text.data(), 1, text.size(), stderr);
}

}  // namespace base
