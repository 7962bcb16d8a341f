// Stands in for the installer started in its default-browser helper role. It insists on the command
// line the support check builds (the helper switch and nothing else, else it exits with 3) and then
// does what KORVEL_PROBE_CHILD says:
//   "exit:<code>"  exits with <code>
//   "crash"        dies of an access violation
//   "hang"         writes its process id to the file named by KORVEL_PROBE_CHILD_PID_FILE, signals the
//                  event named by KORVEL_PROBE_CHILD_STARTED and sleeps for a minute
#include <windows.h>

#include <string>

#include "base/scoped_handle_win.h"
#include "lite_installer/switches.h"
#include "test_support_win.h"

namespace {

constexpr int kUnexpectedCommandLine = 3;
constexpr int kBadInstructions = 4;

int Hang() {
  const std::string pid = std::to_string(::GetCurrentProcessId());
  {
    const base::ScopedHandle file(::CreateFileW(test::EnvironmentVariable(L"KORVEL_PROBE_CHILD_PID_FILE").c_str(),
                                                GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    DWORD written = 0;
    if (!file.IsValid() || !::WriteFile(file.Get(), pid.data(), static_cast<DWORD>(pid.size()), &written, nullptr)) {
      return kBadInstructions;
    }
  }
  const base::ScopedHandle started(
      ::OpenEventW(EVENT_MODIFY_STATE, FALSE, test::EnvironmentVariable(L"KORVEL_PROBE_CHILD_STARTED").c_str()));
  if (!started.IsValid()) return kBadInstructions;
  ::SetEvent(started.Get());
  ::Sleep(60000);
  return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const std::string expected_switch = std::string("--") + lite_installer::switches::kCheckTheInterface;
  if (argc != 2 || std::wstring(argv[1]) != std::wstring(expected_switch.begin(), expected_switch.end())) {
    return kUnexpectedCommandLine;
  }
  const std::wstring instructions = test::EnvironmentVariable(L"KORVEL_PROBE_CHILD");
  if (instructions.rfind(L"exit:", 0) == 0) return std::stoi(instructions.substr(5));
  if (instructions == L"crash") {
    // Dies as a crashing installer does, without a crash dialog or a debugger being offered.
    ::SetErrorMode(SEM_NOGPFAULTERRORBOX);
    ::RaiseException(EXCEPTION_ACCESS_VIOLATION, EXCEPTION_NONCONTINUABLE, 0, nullptr);
  }
  if (instructions == L"hang") return Hang();
  return kBadInstructions;
}
