// The general diagnostic channel: statements for developers that do not belong in the installer's
// log file. A statement names its source file and carries a verbose level; statements above the
// channel's verbosity (0 unless raised) are dropped.
#ifndef BASE_DIAGNOSTIC_LOG_H_
#define BASE_DIAGNOSTIC_LOG_H_

#include <string>
#include <string_view>
#include <utility>

#include "base/log_statement.h"

namespace base {

class DiagnosticSink {
 public:
  virtual ~DiagnosticSink();
  // |source| is the file name without directory, extension and "_win" suffix.
  virtual void Write(LogSeverity severity, std::string_view source, int line, std::string_view message) = 0;
};

// Appends every statement, formatted by FormatDiagnosticLine, to a file (created when missing). A
// statement that cannot be written is dropped. Safe to use from several threads.
class DiagnosticFileSink : public DiagnosticSink {
 public:
  explicit DiagnosticFileSink(std::wstring path) : path_(std::move(path)) {}
  void Write(LogSeverity severity, std::string_view source, int line, std::string_view message) override;
  const std::wstring& path() const { return path_; }

 private:
  std::wstring path_;
};

// Replaces the channel's sink (not owned; null restores the default: the debugger output and the
// file DefaultDiagnosticLogPath() on Windows, standard error elsewhere) and returns the previous
// one. Set before other threads exist.
DiagnosticSink* SetDiagnosticSink(DiagnosticSink* sink);
void SetDiagnosticVerbosity(int level);
int DiagnosticVerbosity();

// "[SEVERITY:source(line)] message" and a line break: how the default destinations print a statement.
std::string FormatDiagnosticLine(LogSeverity severity, std::string_view source, int line, std::string_view message);

// "debug.log" in the directory of the running program; empty when that directory is unknown.
std::wstring DefaultDiagnosticLogPath();

// Appends |text| to the file at |path|, creating the file when missing; false when that fails.
bool AppendToDiagnosticFile(const std::wstring& path, std::string_view text);

// "base/foo/bar_win.cc" -> "bar".
std::string_view DiagnosticSourceName(std::string_view file);

class DiagnosticStatement {
 public:
  DiagnosticStatement(LogSeverity severity, const char* file, int line);
  ~DiagnosticStatement();
  DiagnosticStatement(const DiagnosticStatement&) = delete;
  DiagnosticStatement& operator=(const DiagnosticStatement&) = delete;

  DiagnosticStatement& operator<<(std::string_view text);
  DiagnosticStatement& operator<<(const char* text) { return *this << std::string_view(text ? text : ""); }
  DiagnosticStatement& operator<<(const std::string& text) { return *this << std::string_view(text); }
  DiagnosticStatement& operator<<(std::wstring_view text);  // written as UTF-8
  DiagnosticStatement& operator<<(const wchar_t* text) { return *this << std::wstring_view(text ? text : L""); }
  DiagnosticStatement& operator<<(const std::wstring& text) { return *this << std::wstring_view(text); }
  DiagnosticStatement& operator<<(long long value);
  DiagnosticStatement& operator<<(unsigned long long value);
  DiagnosticStatement& operator<<(int value) { return *this << static_cast<long long>(value); }
  DiagnosticStatement& operator<<(long value) { return *this << static_cast<long long>(value); }
  DiagnosticStatement& operator<<(unsigned value) { return *this << static_cast<unsigned long long>(value); }
  DiagnosticStatement& operator<<(unsigned long value) { return *this << static_cast<unsigned long long>(value); }

 private:
  LogSeverity severity_;
  const char* file_;
  int line_;
  std::string message_;
};

}  // namespace base

// DLOG_DIAG(ERROR) << ...;   DVLOG_DIAG(1) << ...;
#define DLOG_DIAG(severity) ::base::DiagnosticStatement(::base::LOG_##severity, __FILE__, __LINE__)
#define DVLOG_DIAG(level)                        \
  if (::base::DiagnosticVerbosity() < (level)) { \
  } else                                         \
    ::base::DiagnosticStatement(::base::LOG_INFO, __FILE__, __LINE__)

#endif  // BASE_DIAGNOSTIC_LOG_H_
