// Drives the installer's windows from outside, as a person would: starts a program, waits for its
// windows, reads and clicks their controls and saves screenshots, step by step, then reports how the
// program ended.
//
//   ui_driver.exe [--timeout-ms=N] STEP... -- PROGRAM [ARGUMENT...]
//
// Steps, in order; each waits up to the timeout (20 s by default) for what it needs:
//   dialog            a visible dialog (class #32770) of the program becomes the current window
//   window:CLASS      a visible top-level window of that class becomes the current window
//   text:ID           prints "text ID: <text>" of the current window's control ID (0: the window)
//   shot:PATH         saves the current window and 8 pixels around it as a BMP file
//   click:ID          clicks the current window's button ID (a posted BM_CLICK)
//   exit              waits for the program to end and prints "exit N"
// Lines are printed in UTF-8. The driver's own exit code is the program's after "exit", 0 when the
// steps ended earlier (the program keeps running), and 254 when a step failed (the program is then
// ended with that code).
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "screen_capture_win.h"

namespace {

constexpr int kStepFailed = 254;

struct Search {
  DWORD process_id;
  std::wstring class_name;
  HWND found;
};

BOOL CALLBACK MatchWindow(HWND window, LPARAM parameter) {
  Search* search = reinterpret_cast<Search*>(parameter);
  DWORD process = 0;
  ::GetWindowThreadProcessId(window, &process);
  if (process != search->process_id || !::IsWindowVisible(window)) return TRUE;
  wchar_t class_name[256] = {};
  ::GetClassNameW(window, class_name, 256);
  if (search->class_name != class_name) return TRUE;
  search->found = window;
  return FALSE;
}

HWND WaitForWindow(DWORD process_id, HANDLE process, const std::wstring& class_name, DWORD timeout_ms) {
  const DWORD start = ::GetTickCount();
  while (::GetTickCount() - start < timeout_ms) {
    Search search = {process_id, class_name, nullptr};
    ::EnumWindows(&MatchWindow, reinterpret_cast<LPARAM>(&search));
    if (search.found) return search.found;
    if (::WaitForSingleObject(process, 50) == WAIT_OBJECT_0) return nullptr;
  }
  return nullptr;
}

std::string Utf8(const std::wstring& text) {
  if (text.empty()) return std::string();
  const int size =
      ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string out(size, '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size, nullptr, nullptr);
  return out;
}

std::wstring ControlText(HWND window, int id) {
  HWND control = id == 0 ? window : ::GetDlgItem(window, id);
  if (!control) return std::wstring();
  DWORD_PTR length = 0;
  if (!::SendMessageTimeoutW(control, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 5000, &length)) return std::wstring();
  std::wstring text(length + 1, L'\0');
  DWORD_PTR copied = 0;
  ::SendMessageTimeoutW(control, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()), SMTO_ABORTIFHUNG, 5000,
                        &copied);
  text.resize(copied);
  return text;
}

// The quoting CommandLineToArgvW undoes.
std::wstring Quote(const std::wstring& argument) {
  if (!argument.empty() && argument.find_first_of(L" \t\"") == std::wstring::npos) return argument;
  std::wstring quoted = L"\"";
  size_t backslashes = 0;
  for (const wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    quoted += c;
  }
  quoted.append(backslashes * 2, L'\\');
  return quoted + L"\"";
}

// A failed step ends the program too, so that no test leaves it behind.
int Fail(HANDLE process, const std::wstring& step, const char* why) {
  printf("driver: step %s failed: %s\n", Utf8(step).c_str(), why);
  fflush(stdout);
  ::TerminateProcess(process, kStepFailed);
  return kStepFailed;
}

bool StartsWith(const std::wstring& text, const wchar_t* prefix, std::wstring* rest) {
  const std::wstring head = prefix;
  if (text.compare(0, head.size(), head) != 0) return false;
  *rest = text.substr(head.size());
  return true;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  DWORD timeout_ms = 20000;
  std::vector<std::wstring> steps;
  int i = 1;
  for (; i < argc && std::wstring(argv[i]) != L"--"; ++i) {
    std::wstring value;
    if (StartsWith(argv[i], L"--timeout-ms=", &value)) {
      timeout_ms = static_cast<DWORD>(std::wcstoul(value.c_str(), nullptr, 10));
    } else {
      steps.push_back(argv[i]);
    }
  }
  if (i + 1 >= argc) {
    fwprintf(stderr, L"usage: ui_driver.exe [--timeout-ms=N] STEP... -- PROGRAM [ARGUMENT...]\n");
    return 2;
  }
  std::wstring command_line;
  for (int j = i + 1; j < argc; ++j) command_line += (j > i + 1 ? L" " : L"") + Quote(argv[j]);

  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process = {};
  if (!::CreateProcessW(nullptr, command_line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process)) {
    printf("driver: cannot start the program (error %lu)\n", ::GetLastError());
    return kStepFailed;
  }
  ::CloseHandle(process.hThread);

  HWND current = nullptr;
  int result = 0;
  for (const std::wstring& step : steps) {
    std::wstring value;
    if (step == L"dialog" || StartsWith(step, L"window:", &value)) {
      current = WaitForWindow(process.dwProcessId, process.hProcess, step == L"dialog" ? L"#32770" : value, timeout_ms);
      if (!current) return Fail(process.hProcess, step, "no such window");
      printf("window found\n");
    } else if (StartsWith(step, L"text:", &value)) {
      if (!current) return Fail(process.hProcess, step, "no current window");
      const int id = std::wcstol(value.c_str(), nullptr, 10);
      printf("text %d: %s\n", id, Utf8(ControlText(current, id)).c_str());
    } else if (StartsWith(step, L"shot:", &value)) {
      if (!current) return Fail(process.hProcess, step, "no current window");
      // A few frames for the window and its shadow to be painted.
      ::Sleep(500);
      RECT rect = {};
      ::GetWindowRect(current, &rect);
      ::InflateRect(&rect, 8, 8);
      if (!SaveScreenRect(rect, value)) return Fail(process.hProcess, step, "not saved");
      printf("saved %s\n", Utf8(value).c_str());
    } else if (StartsWith(step, L"click:", &value)) {
      if (!current) return Fail(process.hProcess, step, "no current window");
      HWND button = ::GetDlgItem(current, std::wcstol(value.c_str(), nullptr, 10));
      if (!button || !::PostMessageW(button, BM_CLICK, 0, 0)) return Fail(process.hProcess, step, "no such button");
      printf("clicked %s\n", Utf8(value).c_str());
    } else if (step == L"exit") {
      if (::WaitForSingleObject(process.hProcess, timeout_ms) != WAIT_OBJECT_0)
        return Fail(process.hProcess, step, "still running");
      DWORD code = 0;
      ::GetExitCodeProcess(process.hProcess, &code);
      printf("exit %lu\n", code);
      result = static_cast<int>(code);
    } else {
      return Fail(process.hProcess, step, "unknown step");
    }
    fflush(stdout);
  }
  ::CloseHandle(process.hProcess);
  return result;
}
