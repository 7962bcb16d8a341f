// The stand-in setup's behaviour file.
#include "behaviour.h"

#include <string>

#include "gtest/gtest.h"

namespace standin_setup {
namespace {

// The parser must accept a comment line, a blank line, CRLF and LF endings mixed in one text,
// spaces around "=" and three leading bytes before the comment. exit_code and answers= set fields
// rather than add steps.
TEST(StandinBehaviourTest, StepsRunInFileOrderAndTheLastExitCodeHolds) {
  Behaviour behaviour;
  std::string error;
  ASSERT_TRUE(
      ParseBehaviour("\xEF\xBB\xBF# a run that reports stage 5\r\n"
                     "exit_code = 701\r\n"
                     "\r\n"
                     "record=C:\\t\\r\xC3\xA9\x63ord.txt\r\n"
                     "send_message=korvel.lite.set_install_progress 5\n"
                     "delay_ms=250\n"
                     "send_message=korvel.lite.close_window\n"
                     "send_message=x.y 18446744073709551615 7\n"
                     "answers=C:\\t\\answers.txt\n"
                     "import=40\n"
                     "exit_code=4294967295",
                     &behaviour, &error))
      << error;
  // exit_code appears twice, first 701 and then 4294967295; the later line wins. The largest
  // unsigned 32-bit value is accepted, and one more is refused in the next test.
  EXPECT_EQ(4294967295u, behaviour.exit_code);
  EXPECT_EQ("C:\\t\\answers.txt", behaviour.answers_path);
  // Eleven lines give six steps: record, three send_message, delay and import. The comment, blank,
  // answers and both exit_code lines add none.
  ASSERT_EQ(6u, behaviour.steps.size());
  EXPECT_EQ(Step::Kind::kRecord, behaviour.steps[0].kind);
  EXPECT_EQ("C:\\t\\r\xC3\xA9\x63ord.txt", behaviour.steps[0].path);
  EXPECT_EQ(Step::Kind::kSendMessage, behaviour.steps[1].kind);
  EXPECT_EQ("korvel.lite.set_install_progress", behaviour.steps[1].message);
  EXPECT_EQ(5u, behaviour.steps[1].wparam);
  // A message given only one number leaves lparam at 0.
  EXPECT_EQ(0u, behaviour.steps[1].lparam);
  EXPECT_EQ(Step::Kind::kDelay, behaviour.steps[2].kind);
  EXPECT_EQ(250u, behaviour.steps[2].delay_ms);
  EXPECT_EQ("korvel.lite.close_window", behaviour.steps[3].message);
  // wparam takes the full unsigned 64-bit range.
  EXPECT_EQ(18446744073709551615u, behaviour.steps[4].wparam);
  EXPECT_EQ(7u, behaviour.steps[4].lparam);
  EXPECT_EQ(Step::Kind::kImport, behaviour.steps[5].kind);
  // An import step keeps its number in delay_ms.
  EXPECT_EQ(40u, behaviour.steps[5].delay_ms);

  // Parsing again into the same Behaviour resets it, so results never pile up across calls.
  ASSERT_TRUE(ParseBehaviour("", &behaviour, &error));
  EXPECT_EQ(0u, behaviour.exit_code);
  EXPECT_TRUE(behaviour.steps.empty());
  EXPECT_TRUE(behaviour.answers_path.empty());
}

TEST(StandinBehaviourTest, MistakesAreRefusedWithTheirLine) {
  const char* const bad[] = {
      "exit_code=4294967296",
      "exit_code=-1",
      "exit_code=0x10",
      "exit_code=",
      "delay_ms=1.5",
      "record=",
      "record",
      "exitcode=3",
      "send_message=",
      "send_message=a 1 2 3",
      "send_message=a b",
      "import=",
      "import=fast",
      "answers=",
  };
  for (const char* line : bad) {
    Behaviour behaviour;
    std::string error;
    EXPECT_FALSE(ParseBehaviour(std::string("# first\n") + line + "\n", &behaviour, &error)) << line;
    // find returning 0 means the error text starts with the line prefix.
    EXPECT_EQ(0u, error.find("line 2:")) << line << ": " << error;
  }
}

}  // namespace
}  // namespace standin_setup
