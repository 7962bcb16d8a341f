// The delay-load notification and failure hook of this program.
#ifndef LITE_INSTALLER_DELAY_LOAD_HANDLER_WIN_H_
#define LITE_INSTALLER_DELAY_LOAD_HANDLER_WIN_H_

#include <windows.h>

#include <delayimp.h>

namespace lite_installer {

// The text of the last delay-load failure. It stays in memory so that a crash dump shows it.
extern char g_delay_load_failure_text[128];

// Notes when the user-interface library comes in. When a library or a function cannot be found it
// tells the user (unless the run is silent or there is no user interface to do it with), hands the
// delay-load exception to the process's unhandled-exception filter, so that a crash report is
// written, and ends the process with the exception's code, whatever frames lie between.
FARPROC WINAPI DelayLoadFailureHandler(unsigned notification, PDelayLoadInfo info);

}  // namespace lite_installer

#endif  // LITE_INSTALLER_DELAY_LOAD_HANDLER_WIN_H_
