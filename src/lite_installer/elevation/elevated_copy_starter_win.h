// Restarting the installer with administrator rights: whether to, the start of the elevated copy
// through the system's elevation prompt, and the copy while it waits to be released (its holder).
//
// The window thread starts the copy (at its start or at the Install click); the install thread
// uses the holder and reads whether the prompt was declined only after the Install click has let
// it go on, so the continue event orders the two.
#ifndef LITE_INSTALLER_ELEVATION_ELEVATED_COPY_STARTER_WIN_H_
#define LITE_INSTALLER_ELEVATION_ELEVATED_COPY_STARTER_WIN_H_

#include <windows.h>

#include <shellapi.h>

#include <memory>
#include <string>

#include "lite_installer/install/installer.h"

namespace lite_installer {

class CommandLine;
class WindowStatistics;

class ElevatedCopyStarter {
 public:
  // Whether the system shows elevation prompts to administrators.
  using UacNotificationsQuery = bool (*)();

  // |own_command_line| is this process's; |statistics| gets the declined prompt. Both must outlive
  // the starter.
  ElevatedCopyStarter(const CommandLine& own_command_line, WindowStatistics* statistics);
  ElevatedCopyStarter(const ElevatedCopyStarter&) = delete;
  ElevatedCopyStarter& operator=(const ElevatedCopyStarter&) = delete;
  // Lets a waiting copy go (it is told to cancel) before it goes.
  ~ElevatedCopyStarter();

  // Whether to start an elevated copy: the user is an administrator, the system is Vista or later,
  // the command line installs, and this process is not the elevated copy already. Logs why not.
  bool NeedStart() const;
  // Starts the elevated copy through the system's elevation prompt, handing it |setup_command_line|
  // (with the archive's place held open); it waits for the go event. False when the prompt was
  // declined (remembered for setup and reported as a click) or the start failed.
  bool Start(const std::wstring& setup_command_line);

  // Replaces (destroys) the holder of a previous copy; null just destroys it.
  void SetHolder(std::unique_ptr<Installer::ElevatedProcessHolder> holder);
  Installer::ElevatedProcessHolder* holder() const { return holder_.get(); }

  bool uac_declined() const { return uac_declined_; }
  void set_uac_declined(bool declined) { uac_declined_ = declined; }

  // Whether the system shows elevation prompts to administrators (the statistics' elevation kind).
  bool AreUacNotificationsEnabled() const;
  void set_uac_notifications_query_for_testing(UacNotificationsQuery query) { uac_notifications_query_ = query; }

 private:
  const CommandLine& own_command_line_;
  WindowStatistics* const statistics_;
  std::unique_ptr<Installer::ElevatedProcessHolder> holder_;
  bool uac_declined_ = false;
  UacNotificationsQuery uac_notifications_query_ = nullptr;  // null: read the system policy
};

// A borderless tool window of no size at the centre of the nearest monitor, top-most and shown when
// |visible|: it gives the elevation prompt a foreground owner. Null when it cannot be created.
HWND CreatePromptOwnerWindow(bool visible);

// Starts a program as ShellExecuteExW does. Tests replace it to meet answers Wine never gives (a
// declined prompt); null restores the system's.
using ShellExecuteExFunction = BOOL(WINAPI*)(SHELLEXECUTEINFOW* info);
void SetShellExecuteExForTesting(ShellExecuteExFunction shell_execute);

}  // namespace lite_installer

#endif  // LITE_INSTALLER_ELEVATION_ELEVATED_COPY_STARTER_WIN_H_
