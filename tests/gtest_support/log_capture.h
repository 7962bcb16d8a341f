// Collects the log statements made while it lives, as the log file would name and word them.
#ifndef TESTS_GTEST_SUPPORT_LOG_CAPTURE_H_
#define TESTS_GTEST_SUPPORT_LOG_CAPTURE_H_

#include <memory>
#include <string>
#include <vector>

#include "base/function_name.h"
#include "base/log_statement.h"

namespace test {

struct CapturedLine {
  base::LogSeverity severity;
  std::string function;  // as the log line shows it: "installer::StoreValueInRegistry"
  std::string message;
};

class ScopedLogCapture {
 public:
  ScopedLogCapture() { base::InstallLogSink(std::make_unique<Sink>(&lines_)); }
  ~ScopedLogCapture() { base::InstallLogSink(nullptr); }
  ScopedLogCapture(const ScopedLogCapture&) = delete;
  ScopedLogCapture& operator=(const ScopedLogCapture&) = delete;

  const std::vector<CapturedLine>& lines() const { return lines_; }
  std::vector<std::string> messages() const {
    std::vector<std::string> messages;
    for (const CapturedLine& line : lines_) messages.push_back(line.message);
    return messages;
  }
  // Whether |message| was logged, alone or followed by a system error text (" - ...").
  bool Logged(const std::string& message) const {
    for (const CapturedLine& line : lines_) {
      if (line.message == message || line.message.rfind(message + " - ", 0) == 0) return true;
    }
    return false;
  }
  void Clear() { lines_.clear(); }

 private:
  class Sink : public base::LogSink {
   public:
    explicit Sink(std::vector<CapturedLine>* lines) : lines_(lines) {}
    void Emit(const base::LogStatement& statement) override {
      lines_->push_back({statement.severity(), base::LogFunctionName(statement.function()), statement.Message()});
    }

   private:
    std::vector<CapturedLine>* lines_;
  };

  std::vector<CapturedLine> lines_;
};

}  // namespace test

#endif  // TESTS_GTEST_SUPPORT_LOG_CAPTURE_H_
