/*
 * Checks how setup exit codes are described and classified. The top byte is a category, printed by
 * name when known and as "Exit code: N" otherwise. The low 24 bits are printed in decimal as the
 * error. Only the whole codes 7 and 8 name an error kind.
 */
#include "lite_installer/install/setup_exit_code.h"

#include <gtest/gtest.h>

namespace lite_installer {
namespace {

TEST(SetupExitCode, DescribedByTopByteNameAndLowBits) {
  const struct {
    uint32_t code;
    const char* text;
  } cases[] = {
      {0, "SUCCESS_EXIT_CODE(0); error: 0"},
      {1, "SUCCESS_EXIT_CODE(0); error: 1"},
      {0x00FFFFFF, "SUCCESS_EXIT_CODE(0); error: 16777215"},
      {0x01000005, "GENERIC_ERROR(1); error: 5"},
      {(101u << 24) | 3, "GENERIC_INITIALIZATION_FAILURE(101); error: 3"},
      {105u << 24, "COMMAND_STRING_OVERFLOW(105); error: 0"},
      {107u << 24, "WAIT_FOR_PROCESS_FAILED(107); error: 0"},
      {108u << 24, "PATH_STRING_OVERFLOW(108); error: 0"},
      {109u << 24, "UNABLE_TO_GET_WORK_DIRECTORY(109); error: 0"},
      {110u << 24, "UNABLE_TO_FIND_REGISTRY_KEY(110); error: 0"},
      {111u << 24, "PATCH_NOT_FOR_INSTALLED_VERSION(111); error: 0"},
      {112u << 24, "UNABLE_TO_EXTRACT_CHROME_ARCHIVE(112); error: 0"},
      {115u << 24, "UNABLE_TO_EXTRACT_SETUP_EXE(115); error: 0"},
      {116u << 24, "UNABLE_TO_EXTRACT_SETUP(116); error: 0"},
      {(117u << 24) | 0xFFFFFF, "UNABLE_TO_SET_DIRECTORY_ACL(117); error: 16777215"},
      // Top bytes without a name.
      {0x02000000, "Exit code: 2; error: 0"},
      {(106u << 24) | 42, "Exit code: 106; error: 42"},
      {0xFFFFFFFF, "Exit code: 255; error: 16777215"},
  };
  // Top byte 0 counts as success even with all 24 low bits set, e.g. 0x00FFFFFF gives error
  // 16777215. 0xFFFFFFFF splits into 255 and 16777215.
  for (const auto& c : cases) EXPECT_EQ(DescribeSetupExitCode(c.code), c.text) << c.code;
}

TEST(SetupExitCode, OnlySevenAndEightNameAnErrorKind) {
  EXPECT_EQ(SetupErrorKindForExitCode(7), SetupErrorKind::kSetupExitCode7);
  EXPECT_EQ(SetupErrorKindForExitCode(8), SetupErrorKind::kSetupExitCode8);
  // The whole code must equal 7 or 8. A top byte of 7, as in 0x07000000, does not count.
  for (uint32_t code : {0u, 1u, 6u, 9u, 400u, 0x07000000u, 0x08000008u, 0xFFFFFFFFu}) {
    EXPECT_EQ(SetupErrorKindForExitCode(code), SetupErrorKind::kNone) << code;
  }
  // These are the numbers FailureCodeForUi returns for the kinds in run_decisions_test.
  EXPECT_EQ(static_cast<int32_t>(SetupErrorKind::kMachineTypeMismatch), 4);
  EXPECT_EQ(static_cast<int32_t>(SetupErrorKind::kSetupExitCode7), 5);
  EXPECT_EQ(static_cast<int32_t>(SetupErrorKind::kSetupExitCode8), 6);
}

}  // namespace
}  // namespace lite_installer
