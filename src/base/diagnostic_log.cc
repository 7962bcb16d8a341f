/*
 * Collects each diagnostic statement in a DiagnosticStatement and writes it when that object is
 * destroyed. The line goes to the sink installed through SetDiagnosticSink or, while none is set,
 * to the platform's WriteDefaultDiagnostic. The sink pointer and the verbosity are plain globals
 * without a lock, read on every statement. FormatDiagnosticLine gives the line layout shared by
 * the file sink and the defaults.
 */
#include "base/diagnostic_log.h"

#include <charconv>

#include "base/utf_string.h"

namespace base {

namespace {

DiagnosticSink* g_sink = nullptr;
int g_verbosity = 0;

}  // namespace

// The channel's default destination, provided per platform.
void WriteDefaultDiagnostic(LogSeverity severity, std::string_view source, int line, std::string_view message);

DiagnosticSink::~DiagnosticSink() = default;

void DiagnosticFileSink::Write(LogSeverity severity, std::string_view source, int line, std::string_view message) {
  AppendToDiagnosticFile(path_, FormatDiagnosticLine(severity, source, line, message));
}

DiagnosticSink* SetDiagnosticSink(DiagnosticSink* sink) {
  DiagnosticSink* previous = g_sink;
  g_sink = sink;
  return previous;
}

void SetDiagnosticVerbosity(int level) { g_verbosity = level; }

int DiagnosticVerbosity() { return g_verbosity; }

// "base/foo/bar_win.cc" loses its directory to become "bar_win.cc", then its extension to become
// "bar_win", then its suffix to become "bar".
std::string_view DiagnosticSourceName(std::string_view file) {
  const size_t slash = file.find_last_of("/\\");
  if (slash != std::string_view::npos) file.remove_prefix(slash + 1);
  const size_t dot = file.rfind('.');
  if (dot != std::string_view::npos) file = file.substr(0, dot);
  constexpr std::string_view kPlatformSuffix = "_win";
  // The strict comparison keeps a name that is exactly "_win" instead of emptying it.
  if (file.size() > kPlatformSuffix.size() && file.substr(file.size() - kPlatformSuffix.size()) == kPlatformSuffix) {
    file.remove_suffix(kPlatformSuffix.size());
  }
  return file;
}

DiagnosticStatement::DiagnosticStatement(LogSeverity severity, const char* file, int line)
    : severity_(severity), file_(file), line_(line) {}

// Writing happens at destruction, so a DLOG_DIAG expression emits its line at the end of the full
// statement, after every operator<< has run.
DiagnosticStatement::~DiagnosticStatement() {
  const std::string_view source = DiagnosticSourceName(file_);
  if (g_sink) {
    g_sink->Write(severity_, source, line_, message_);
  } else {
    WriteDefaultDiagnostic(severity_, source, line_, message_);
  }
}

DiagnosticStatement& DiagnosticStatement::operator<<(std::string_view text) {
  message_.append(text.data(), text.size());
  return *this;
}

DiagnosticStatement& DiagnosticStatement::operator<<(std::wstring_view text) {
  message_ += WideToUtf8(text);
  return *this;
}

DiagnosticStatement& DiagnosticStatement::operator<<(long long value) {
  char buffer[24];
  // 24 bytes hold the longest long long, 19 digits and a minus sign; the end pointer from to_chars
  // marks how many characters were written.
  message_.append(buffer, std::to_chars(buffer, buffer + sizeof(buffer), value).ptr);
  return *this;
}

DiagnosticStatement& DiagnosticStatement::operator<<(unsigned long long value) {
  char buffer[24];
  message_.append(buffer, std::to_chars(buffer, buffer + sizeof(buffer), value).ptr);
  return *this;
}

std::string FormatDiagnosticLine(LogSeverity severity, std::string_view source, int line, std::string_view message) {
  // Any severity other than ERROR or WARNING prints as INFO.
  const char* severity_name = severity == LOG_ERROR ? "ERROR" : severity == LOG_WARNING ? "WARNING" : "INFO";
  std::string text = "[";
  text += severity_name;
  text += ':';
  text += source;
  text += '(';
  char buffer[16];
  text.append(buffer, std::to_chars(buffer, buffer + sizeof(buffer), line).ptr);
  text += ")] ";
  text += message;
  text += '\n';
  return text;
}

}  // namespace base
