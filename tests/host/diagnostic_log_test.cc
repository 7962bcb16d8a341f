#include "base/diagnostic_log.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace base {
namespace {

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
  EXPECT_EQ(DiagnosticSourceName("_win.cc"), "_win");
  EXPECT_EQ(DiagnosticSourceName("plain"), "plain");
}

TEST(DiagnosticLog, VerboseStatementsNeedTheirLevel) {
  CapturingSink sink;
  DiagnosticSink* previous = SetDiagnosticSink(&sink);
  SetDiagnosticVerbosity(0);
  DVLOG_DIAG(1) << "hidden";
  DLOG_DIAG(ERROR) << "shown " << 42 << L" wide";
  SetDiagnosticVerbosity(1);
  DVLOG_DIAG(1) << "verbose";
  DVLOG_DIAG(2) << "too verbose";
  SetDiagnosticVerbosity(0);
  SetDiagnosticSink(previous);
  EXPECT_EQ(sink.lines,
            (std::vector<std::string>{"diagnostic_log_test: shown 42 wide", "diagnostic_log_test: verbose"}));
  EXPECT_EQ(FormatDiagnosticLine(LOG_WARNING, "src", 7, "text"), "[WARNING:src(7)] text\n");
}

}  // namespace
}  // namespace base
