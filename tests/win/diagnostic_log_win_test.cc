// The diagnostic channel's files: the default "debug.log" beside the program and the file sink.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "base/diagnostic_log.h"
#include "test_support_win.h"

namespace base {
namespace {

TEST(DiagnosticLogWin, DefaultDestinationAppendsToDebugLogBesideTheProgram) {
  const std::wstring path = DefaultDiagnosticLogPath();
  EXPECT_EQ(path, test::SelfDirectory() + L"debug.log");
  // The tick count and process id make the marker unique to this run, so it can be found among
  // lines that earlier runs appended to the same debug.log.
  const std::string marker =
      "marker " + std::to_string(::GetTickCount()) + "-" + std::to_string(::GetCurrentProcessId());
  // The previous sink is kept and restored after the one message, so with no sink installed the
  // message is expected to reach the default file.
  DiagnosticSink* previous = SetDiagnosticSink(nullptr);
  // This names the line of the DLOG_DIAG statement, which appears in the prefix, e.g. "(22)".
  const int line = __LINE__ + 1;
  DLOG_DIAG(ERROR) << marker;
  SetDiagnosticSink(previous);
  const std::string expected = "[ERROR:diagnostic_log_win_test(" + std::to_string(line) + ")] " + marker + "\n";
  EXPECT_NE(test::ReadFileBytes(path).find(expected), std::string::npos);
}

TEST(DiagnosticLogWin, FileSinkAppendsAndCreates) {
  test::ScopedTempDir temp;
  const std::wstring path = temp.path() + L"debug.log";
  // The existing content must survive, which shows the sink appends rather than truncating.
  test::WriteFileBytes(path, "earlier\n");
  DiagnosticFileSink sink(path);
  sink.Write(LOG_WARNING, "source", 3, "one");
  sink.Write(LOG_INFO, "source", 4, "two");
  EXPECT_EQ(test::ReadFileBytes(path), "earlier\n[WARNING:source(3)] one\n[INFO:source(4)] two\n");

  const std::wstring fresh = temp.path() + L"fresh.log";
  EXPECT_TRUE(AppendToDiagnosticFile(fresh, "x\n"));
  EXPECT_EQ(test::ReadFileBytes(fresh), "x\n");
  // The parent directory does not exist, and appending must fail rather than create it.
  EXPECT_FALSE(AppendToDiagnosticFile(temp.path() + L"missing\\debug.log", "x\n"));
}

}  // namespace
}  // namespace base
