// The stand-in for the browser's setup program: a windowless program that accepts setup's command
// line, leaves a marker of every run and does what its behaviour file says (README.md).
#include <windows.h>

#include <string>

#include "base/scoped_handle_win.h"
#include "base/utf_string.h"
#include "behaviour.h"
#include "lite_installer/command_line.h"
#include "lite_installer/switches.h"

namespace {

constexpr wchar_t kBehaviourVariable[] = L"KORVEL_STANDIN_BEHAVIOUR";
constexpr wchar_t kMarkerName[] = L"korvel_standin_ran.txt";
constexpr DWORD kSendTimeoutMs = 10000;

std::wstring BehaviourPath() {
  wchar_t buffer[MAX_PATH * 2];
  const DWORD length = ::GetEnvironmentVariableW(kBehaviourVariable, buffer, ARRAYSIZE(buffer));
  return length > 0 && length < ARRAYSIZE(buffer) ? std::wstring(buffer, length) : std::wstring();
}

// The marker lies beside the behaviour file, or in the temporary directory without one.
std::wstring MarkerPath(const std::wstring& behaviour_path) {
  if (behaviour_path.empty()) {
    wchar_t temp[MAX_PATH + 1];
    const DWORD length = ::GetTempPathW(ARRAYSIZE(temp), temp);
    return (length > 0 && length < ARRAYSIZE(temp) ? std::wstring(temp, length) : std::wstring()) + kMarkerName;
  }
  const size_t separator = behaviour_path.find_last_of(L"\\/");
  return (separator == std::wstring::npos ? std::wstring() : behaviour_path.substr(0, separator + 1)) + kMarkerName;
}

// One line per run, written with a single append so concurrent runs do not interleave.
void AppendMarker(const std::wstring& path) {
  base::ScopedHandle file(::CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                        OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.IsValid()) return;
  const std::string line = "pid=" + std::to_string(::GetCurrentProcessId()) + "\n";
  DWORD written = 0;
  ::WriteFile(file.Get(), line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
}

bool ReadWholeFile(const std::wstring& path, std::string* contents) {
  base::ScopedHandle file(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL, nullptr));
  LARGE_INTEGER size;
  if (!file.IsValid() || !::GetFileSizeEx(file.Get(), &size) || size.QuadPart > (1 << 20)) return false;
  contents->resize(static_cast<size_t>(size.QuadPart));
  DWORD read = 0;
  return contents->empty() ||
         (::ReadFile(file.Get(), &(*contents)[0], static_cast<DWORD>(contents->size()), &read, nullptr) &&
          read == contents->size());
}

// Written beside the destination and moved over it, so a reader never sees half a record.
bool WriteRecord(const std::wstring& path, const std::string& contents) {
  const std::wstring temporary = path + L".partial" + std::to_wstring(::GetCurrentProcessId());
  {
    base::ScopedHandle file(
        ::CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    DWORD written = 0;
    if (!file.IsValid() ||
        !::WriteFile(file.Get(), contents.data(), static_cast<DWORD>(contents.size()), &written, nullptr) ||
        written != contents.size()) {
      file.Reset(nullptr);
      ::DeleteFileW(temporary.c_str());
      return false;
    }
  }
  if (!::MoveFileExW(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    ::DeleteFileW(temporary.c_str());
    return false;
  }
  return true;
}

// The installer's window from the command line; null when there is none.
HWND ProgressWindow() {
  const std::string value = lite_installer::CommandLine::FromString(::GetCommandLineW())
                                .GetSwitchValueASCII(lite_installer::switches::kProgressWindow);
  uint64_t handle = 0;
  if (!standin_setup::ParseDecimal(value, UINT64_MAX, &handle)) return nullptr;
  return reinterpret_cast<HWND>(static_cast<uintptr_t>(handle));
}

// Appends "NAME RESULT" to the answers file, when the behaviour names one.
bool RecordAnswer(const std::string& answers_path, const std::string& message, DWORD_PTR result) {
  if (answers_path.empty()) return true;
  const std::string line = message + " " + std::to_string(static_cast<uint64_t>(result)) + "\n";
  base::ScopedHandle file(::CreateFileW(base::Utf8ToWide(answers_path).c_str(), FILE_APPEND_DATA, FILE_SHARE_READ,
                                        nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  DWORD written = 0;
  return file.IsValid() && ::WriteFile(file.Get(), line.data(), static_cast<DWORD>(line.size()), &written, nullptr) &&
         written == line.size();
}

// Messages go to the installer's window; a run without one (a silent install) sends nothing.
bool SendToProgressWindow(const std::string& name, uint64_t wparam, uint64_t lparam, const std::string& answers_path) {
  HWND window = ProgressWindow();
  if (!window) return true;
  const UINT message = ::RegisterWindowMessageW(base::Utf8ToWide(name).c_str());
  DWORD_PTR result = 0;
  return message != 0 &&
         ::SendMessageTimeoutW(window, message, static_cast<WPARAM>(wparam), static_cast<LPARAM>(lparam),
                               SMTO_ABORTIFHUNG, kSendTimeoutMs, &result) != 0 &&
         RecordAnswer(answers_path, name, result);
}

// The browser's import of another browser's data, as the window sees it: 0 % to 100 % in tens.
bool SimulateImport(const standin_setup::Step& step, const std::string& answers_path) {
  for (uint64_t percent = 0; percent <= 100; percent += 10) {
    if (percent != 0) ::Sleep(step.delay_ms);
    if (!SendToProgressWindow(standin_setup::kImportProgressMessage, percent, 0, answers_path)) return false;
  }
  return true;
}

bool RunStep(const standin_setup::Step& step, const std::string& answers_path) {
  switch (step.kind) {
    case standin_setup::Step::Kind::kRecord:
      return WriteRecord(base::Utf8ToWide(step.path), base::WideToUtf8(::GetCommandLineW()));
    case standin_setup::Step::Kind::kDelay:
      ::Sleep(step.delay_ms);
      return true;
    case standin_setup::Step::Kind::kSendMessage:
      return SendToProgressWindow(step.message, step.wparam, step.lparam, answers_path);
    case standin_setup::Step::Kind::kImport:
      return SimulateImport(step, answers_path);
  }
  return false;
}

UINT Run() {
  const std::wstring behaviour_path = BehaviourPath();
  AppendMarker(MarkerPath(behaviour_path));
  if (behaviour_path.empty()) return 0;
  std::string text;
  standin_setup::Behaviour behaviour;
  std::string error;
  if (!ReadWholeFile(behaviour_path, &text)) {
    ::OutputDebugStringW((L"standin_setup: cannot read " + behaviour_path).c_str());
    return standin_setup::kBehaviourErrorExitCode;
  }
  if (!standin_setup::ParseBehaviour(text, &behaviour, &error)) {
    ::OutputDebugStringW(base::Utf8ToWide("standin_setup: " + error).c_str());
    return standin_setup::kBehaviourErrorExitCode;
  }
  for (const standin_setup::Step& step : behaviour.steps) {
    if (!RunStep(step, behaviour.answers_path)) return standin_setup::kBehaviourErrorExitCode;
  }
  return behaviour.exit_code;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, wchar_t*, int) { return static_cast<int>(Run()); }
