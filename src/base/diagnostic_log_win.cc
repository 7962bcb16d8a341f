#include <windows.h>

#include "base/diagnostic_log.h"

namespace base {

void WriteDefaultDiagnostic(LogSeverity severity, std::string_view source, int line, std::string_view message) {
  ::OutputDebugStringA(FormatDiagnosticLine(severity, source, line, message).c_str());
}

}  // namespace base
