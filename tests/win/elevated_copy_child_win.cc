// The "elevated-copy" child role: plays the installer's elevated copy against a holder in the test
// process. It waits for go, cancel or its parent; released, it applies the delayed parameters to a
// setup command line, records that line, and runs setup as the copy does (or hangs, when asked to).
#include <windows.h>

#include <string>
#include <vector>

#include "base/scoped_handle_win.h"
#include "base/utf_string.h"
#include "lite_installer/command_line.h"
#include "lite_installer/elevation/delayed_params_win.h"
#include "lite_installer/elevation/elevated_process_holder_win.h"
#include "lite_installer/install/setup_launcher_win.h"
#include "lite_installer/switches.h"
#include "test_support_win.h"

using lite_installer::Installer;
using lite_installer::SetupLauncher;

// Arguments: parent process id, file for the applied command line, "run" or "hang".
// Exit codes: 0 setup ran, 1 setup failed, 2 bad arguments, 3 a handle could not be opened,
// 100 + the wait result when anything but go ended the wait (101 cancel, 102 the parent's end).
int ElevatedCopyChild(const std::vector<std::wstring>& args) {
  if (args.size() != 3) return 2;
  base::ScopedHandle parent(::OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(std::stoul(args[0]))));
  base::ScopedHandle go(::OpenEventA(SYNCHRONIZE, FALSE, Installer::ElevatedProcessHolder::kGoEventName));
  base::ScopedHandle cancel(::OpenEventA(SYNCHRONIZE, FALSE, Installer::ElevatedProcessHolder::kCancelEventName));
  if (!parent.IsValid() || !go.IsValid() || !cancel.IsValid()) return 3;

  const HANDLE handles[] = {go.Get(), cancel.Get(), parent.Get()};
  const DWORD wait = ::WaitForMultipleObjects(3, handles, FALSE, 60000);
  if (wait != WAIT_OBJECT_0) return 100 + static_cast<int>(wait);

  lite_installer::CommandLine setup = lite_installer::CommandLine::FromString(L"fake_browser_arc --verbose-logging");
  lite_installer::ReadDelayedParams(&setup);
  test::WriteFileBytes(args[1], base::WideToUtf8(setup.GetCommandLineString()));
  if (args[2] == L"hang") {
    ::Sleep(120000);
    return 4;
  }
  SetupLauncher launcher(/*stop_event=*/nullptr);
  int32_t exit_code = 0;
  return launcher.RunSetup(nullptr, setup.GetProgram(), setup, &exit_code) ? 0 : 1;
}
