/*
 * Turns setup's exit code into a log description and into the error kind the window explains.
 */
#include "lite_installer/install/setup_exit_code.h"

namespace lite_installer {

namespace {

struct ExitCodeName {
  uint32_t top;
  const char* name;
};

// Setup reports its failures in the top byte of the exit code.
constexpr ExitCodeName kExitCodeNames[] = {
    {0, "SUCCESS_EXIT_CODE"},
    {1, "GENERIC_ERROR"},
    {101, "GENERIC_INITIALIZATION_FAILURE"},
    {105, "COMMAND_STRING_OVERFLOW"},
    {107, "WAIT_FOR_PROCESS_FAILED"},
    {108, "PATH_STRING_OVERFLOW"},
    {109, "UNABLE_TO_GET_WORK_DIRECTORY"},
    {110, "UNABLE_TO_FIND_REGISTRY_KEY"},
    {111, "PATCH_NOT_FOR_INSTALLED_VERSION"},
    {112, "UNABLE_TO_EXTRACT_CHROME_ARCHIVE"},
    {115, "UNABLE_TO_EXTRACT_SETUP_EXE"},
    {116, "UNABLE_TO_EXTRACT_SETUP"},
    {117, "UNABLE_TO_SET_DIRECTORY_ACL"},
};

constexpr uint32_t kSetupExitCode7 = 7;
constexpr uint32_t kSetupExitCode8 = 8;

}  // namespace

std::string DescribeSetupExitCode(uint32_t exit_code) {
  // For 0x65000005 the top byte is 101 and the low bits are 5, giving
  // "GENERIC_INITIALIZATION_FAILURE(101); error: 5". An unlisted top byte, as in 0x02000000, gives
  // "Exit code: 2; error: 0".
  const uint32_t top = exit_code >> 24;
  const uint32_t low = exit_code & 0xFFFFFF;
  std::string text;
  for (const ExitCodeName& entry : kExitCodeNames) {
    if (entry.top == top) {
      text = std::string(entry.name) + "(" + std::to_string(top) + ")";
      break;
    }
  }
  if (text.empty()) text = "Exit code: " + std::to_string(top);
  return text + "; error: " + std::to_string(low);
}

// The whole code is compared, not its top byte, so 0x07000000 gives kNone.
SetupErrorKind SetupErrorKindForExitCode(uint32_t exit_code) {
  switch (exit_code) {
    case kSetupExitCode7:
      return SetupErrorKind::kSetupExitCode7;
    case kSetupExitCode8:
      return SetupErrorKind::kSetupExitCode8;
    default:
      return SetupErrorKind::kNone;
  }
}

}  // namespace lite_installer
