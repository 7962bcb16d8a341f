// How the installer reads the exit code of the browser's setup program.
#ifndef LITE_INSTALLER_INSTALL_SETUP_EXIT_CODE_H_
#define LITE_INSTALLER_INSTALL_SETUP_EXIT_CODE_H_

#include <cstdint>
#include <string>

#include "lite_installer/elevation/delayed_params.h"

namespace lite_installer {

// Setup's exit code for the log: "<NAME>(<top byte>); error: <low 24 bits>" when the top byte is
// known (any code below 0x1000000 is a success code), else "Exit code: <top byte>; error: <low>".
std::string DescribeSetupExitCode(uint32_t exit_code);

// The two exit codes that name a failure the window explains; kNone for every other code.
SetupErrorKind SetupErrorKindForExitCode(uint32_t exit_code);

}  // namespace lite_installer

#endif  // LITE_INSTALLER_INSTALL_SETUP_EXIT_CODE_H_
