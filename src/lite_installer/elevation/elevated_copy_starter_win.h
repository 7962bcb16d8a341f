// The installer's side of restarting itself with administrator rights: the owner window of the
// elevation prompt. Installer::NeedStartThisProcessAsAdmin and StartThisProcessAsAdmin live in
// installer_elevation_win.cc.
#ifndef LITE_INSTALLER_ELEVATION_ELEVATED_COPY_STARTER_WIN_H_
#define LITE_INSTALLER_ELEVATION_ELEVATED_COPY_STARTER_WIN_H_

#include <windows.h>

#include <shellapi.h>

namespace lite_installer {

// A borderless tool window of no size at the centre of the nearest monitor, top-most and shown when
// |visible|: it gives the elevation prompt a foreground owner. Null when it cannot be created.
HWND CreatePromptOwnerWindow(bool visible);

// Starts a program as ShellExecuteExW does. Tests replace it to meet answers Wine never gives (a
// declined prompt); null restores the system's.
using ShellExecuteExFunction = BOOL(WINAPI*)(SHELLEXECUTEINFOW* info);
void SetShellExecuteExForTesting(ShellExecuteExFunction shell_execute);

}  // namespace lite_installer

#endif  // LITE_INSTALLER_ELEVATION_ELEVATED_COPY_STARTER_WIN_H_
