/*
 * Checks how LOG statements reach an installed LogSink. Each fixture test installs a CapturingSink
 * that copies every emitted statement into the fixture's vector. Ownership of the sink passes to
 * InstallLogSink, which destroys whichever sink it replaces. TearDown installs nullptr so that no
 * sink outlives the fixture. With no sink installed, statements are dropped.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/log_statement.h"

namespace base {
namespace {

// A copy of the fields of one emitted statement, taken inside Emit so the checks can run after the
// statement itself is gone.
struct Captured {
  LogSeverity severity;
  std::string function;
  int32_t line;
  std::string message;
};

class CapturingSink : public LogSink {
 public:
  // Both pointers point into the fixture, which stays alive until TearDown has already uninstalled
  // this sink.
  CapturingSink(std::vector<Captured>* out, bool* destroyed) : out_(out), destroyed_(destroyed) {}
  void Emit(const LogStatement& s) override { out_->push_back({s.severity(), s.function(), s.line(), s.Message()}); }
  // Lets a test observe that InstallLogSink deleted the sink it replaced.
  ~CapturingSink() override { *destroyed_ = true; }

 private:
  std::vector<Captured>* out_;
  bool* destroyed_;
};

class LogStatementTest : public testing::Test {
 protected:
  void SetUp() override { InstallLogSink(std::make_unique<CapturingSink>(&captured_, &destroyed_)); }
  // Installing nullptr destroys the sink while the vector it writes to still exists. It also
  // leaves no sink for the sink-less test.
  void TearDown() override { InstallLogSink(nullptr); }

  std::vector<Captured> captured_;
  bool destroyed_ = false;
};

TEST(LogStatementWithoutSink, IsDroppedQuietly) {
  ASSERT_EQ(InstalledLogSink(), nullptr);
  LOG(ERROR) << "nobody listens";  // must neither crash nor leak (ASan watches)
  LOG_ERROR_WITH_CODE(5);
}

TEST_F(LogStatementTest, StreamsTextAndNumbers) {
  // The LOG statement starts on the next line, and that line is the one the sink must report.
  const int line = __LINE__ + 1;
  LOG(WARNING) << "a=" << -5 << " b=" << 4000000000u << " c=" << static_cast<int64_t>(-9000000000LL) << " " << true
               << ' ' << L"wide \u00e9" << " " << std::string("str");
  ASSERT_EQ(captured_.size(), 1u);
  EXPECT_EQ(captured_[0].severity, LOG_WARNING);
  EXPECT_EQ(captured_[0].line, line);
  EXPECT_NE(captured_[0].function.find("TestBody"), std::string::npos);
  // The wide literal comes out as the UTF-8 bytes C3 A9, a bool prints as "true", and the unsigned
  // 4000000000 is not wrapped to a negative value.
  EXPECT_EQ(captured_[0].message, "a=-5 b=4000000000 c=-9000000000 true wide \xc3\xa9 str");
}

TEST_F(LogStatementTest, PointersShowEveryDigitOfTheAddress) {
  LOG(INFO) << reinterpret_cast<const void*>(uintptr_t{0x1234abcd}) << " " << static_cast<const void*>(nullptr);
  ASSERT_EQ(captured_.size(), 1u);
  // Pointers print as 2 * sizeof(void*) hex digits. On a 64-bit build that is 16 digits, so 8
  // zeros lead "1234abcd"; on a 32-bit build there are none.
  const std::string zeros(2 * sizeof(void*) - 8, '0');
  EXPECT_EQ(captured_[0].message, zeros + "1234abcd " + zeros + "00000000");
}

TEST_F(LogStatementTest, ErrorDetailIsAppendedAfterADash) {
  LOG_ERROR_WITH_CODE(12029) << "Can't connect";
  LOG_ERROR_WITH_CODE(12029);
  ASSERT_EQ(captured_.size(), 2u);
  EXPECT_EQ(captured_[0].severity, LOG_ERROR);
  // The expected text comes from FormatSystemError itself, so the check does not depend on the
  // system's wording.
  EXPECT_EQ(captured_[0].message, "Can't connect - " + FormatSystemError(12029));
  // With nothing streamed the error text stands alone, without " - ".
  EXPECT_EQ(captured_[1].message, FormatSystemError(12029));
}

TEST_F(LogStatementTest, InstallingReplacesAndDestroysThePreviousSink) {
  std::vector<Captured> second;
  bool second_destroyed = false;
  InstallLogSink(std::make_unique<CapturingSink>(&second, &second_destroyed));
  // The first sink is destroyed as soon as the second one is installed, not at the end of the
  // test.
  EXPECT_TRUE(destroyed_);
  LOG(INFO) << "to the second";
  EXPECT_TRUE(captured_.empty());
  ASSERT_EQ(second.size(), 1u);
  InstallLogSink(nullptr);
  EXPECT_TRUE(second_destroyed);
}

TEST(LogStatementSeam, KeepsGivenTimeAndIds) {
  // The arguments after the line are the time, the process id and the thread id. The getters must
  // return them unchanged.
  LogStatement statement(LOG_INFO, "wWinMain", 160, 42, 4242, 5120);
  EXPECT_EQ(statement.time_us(), 42);
  EXPECT_EQ(statement.process_id(), 4242u);
  EXPECT_EQ(statement.thread_id(), 5120u);
}

}  // namespace
}  // namespace base
