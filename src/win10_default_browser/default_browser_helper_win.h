// Whether the installer may offer to make the browser the default one, and the helper role of the
// installer process that answers that question on Windows 10 builds where only trying tells.
#ifndef WIN10_DEFAULT_BROWSER_DEFAULT_BROWSER_HELPER_WIN_H_
#define WIN10_DEFAULT_BROWSER_DEFAULT_BROWSER_HELPER_WIN_H_

#include <string>

#include "lite_installer/command_line.h"
#include "win10_default_browser/association_shell_win.h"

namespace installer {
namespace win10_default_browser {

// Decided by the Windows version where it can be; otherwise by a child copy of this installer in its
// helper role, so that a crash in the shell only kills the child. Blocks for up to 3 seconds then.
bool IsDefaultBrowserSupported();

// The helper role. True when the process command line holds the switch `check-the-interface`; then
// the probe has run and |exit_code| holds its answer (700: usable, 701: not), which the process
// ends with.
bool HandleNonInstallCommandLine(int* exit_code);

// For tests: IsDefaultBrowserSupported with |probe_program| started as the child.
bool IsDefaultBrowserSupportedWithProbe(const std::wstring& probe_program);
// For tests: HandleNonInstallCommandLine for |command_line|, probing through |shell|.
bool HandleNonInstallCommandLineWithShell(const lite_installer::CommandLine& command_line, AssociationShell* shell,
                                          int* exit_code);

}  // namespace win10_default_browser
}  // namespace installer

#endif  // WIN10_DEFAULT_BROWSER_DEFAULT_BROWSER_HELPER_WIN_H_
