/*
 * Tests the diagnostic logging: statements are filtered by verbosity, formatted and passed to the
 * current DiagnosticSink. Callers install a sink with SetDiagnosticSink and put the previous one
 * back afterwards. A file sink appends formatted lines to a path.
 */
#include "base/diagnostic_log.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/utf_string.h"

namespace base {
namespace {

// Keeps only the source name and message, dropping severity and line, so tests compare just what
// got past the filter.
class CapturingSink : public DiagnosticSink {
 public:
  void Write(LogSeverity, std::string_view source, int, std::string_view message) override {
    lines.push_back(std::string(source) + ": " + std::string(message));
  }
  std::vector<std::string> lines;
};

TEST(DiagnosticLog, SourceNamesDropDirectoryExtensionAndPlatformSuffix) {
  EXPECT_EQ(DiagnosticSourceName("src/a/async_install_tasks.cc"), "async_install_tasks");
  EXPECT_EQ(DiagnosticSourceName("C:\\src\\probe_win.cc"), "probe");
  // The name loses its directory, its extension and then a _win suffix, but the suffix stays when
  // removing it would leave nothing.
  EXPECT_EQ(DiagnosticSourceName("_win.cc"), "_win");
  EXPECT_EQ(DiagnosticSourceName("plain"), "plain");
}

TEST(DiagnosticLog, VerboseStatementsNeedTheirLevel) {
  CapturingSink sink;
  // SetDiagnosticSink returns the sink it replaces, and that sink is restored at the end so later
  // tests log as before.
  DiagnosticSink* previous = SetDiagnosticSink(&sink);
  SetDiagnosticVerbosity(0);
  DVLOG_DIAG(1) << "hidden";
  // Numbers and wide text are streamed into the same message, the wide text coming out as narrow
  // characters; ERROR is shown at verbosity 0.
  DLOG_DIAG(ERROR) << "shown " << 42 << L" wide";
  SetDiagnosticVerbosity(1);
  DVLOG_DIAG(1) << "verbose";
  // A verbose statement is shown only when its level is no higher than the set verbosity, so level
  // 2 is dropped at verbosity 1.
  DVLOG_DIAG(2) << "too verbose";
  SetDiagnosticVerbosity(0);
  SetDiagnosticSink(previous);
  EXPECT_EQ(sink.lines,
            (std::vector<std::string>{"diagnostic_log_test: shown 42 wide", "diagnostic_log_test: verbose"}));
  // Each line is formatted as [SEVERITY:source(line)] message followed by a newline.
  EXPECT_EQ(FormatDiagnosticLine(LOG_WARNING, "src", 7, "text"), "[WARNING:src(7)] text\n");
}

// The file sink appends after whatever the file holds, one formatted line per statement.
TEST(DiagnosticLog, FileSinkAppendsFormattedLines) {
  // The process id in the name keeps concurrent test runs from sharing the file.
  const std::filesystem::path path =
      std::filesystem::temp_directory_path() / ("diagnostic_log_test_" + std::to_string(::getpid()) + ".log");
  {
    std::ofstream existing(path, std::ios::binary | std::ios::trunc);
    existing << "earlier\n";
  }
  DiagnosticFileSink sink(Utf8ToWide(path.string()));
  DiagnosticSink* previous = SetDiagnosticSink(&sink);
  DLOG_DIAG(ERROR) << "first";
  // Recorded so the expected text can name both statements' line numbers; the first statement is
  // two lines above this one.
  const int line = __LINE__ + 1;
  DLOG_DIAG(WARNING) << "second";
  SetDiagnosticSink(previous);
  std::ifstream file(path, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "earlier\n[ERROR:diagnostic_log_test(" + std::to_string(line - 2) +
                      ")] first\n[WARNING:diagnostic_log_test(" + std::to_string(line) + ")] second\n");
  std::filesystem::remove(path);

  // Appending fails and returns false when the parent directory does not exist.
  EXPECT_FALSE(AppendToDiagnosticFile(Utf8ToWide((path / "missing" / "x.log").string()), "text"));
  const std::wstring default_path = DefaultDiagnosticLogPath();
  // Only the file name of the default path is checked, since its directory depends on the host.
  EXPECT_EQ(default_path.substr(default_path.rfind(L'/')), L"/debug.log");
}

}  // namespace
}  // namespace base
