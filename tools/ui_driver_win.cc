// Drives the installer's windows from outside, as a person would: starts a program, waits for its
// windows, reads and clicks their controls and saves screenshots, step by step, then reports how the
// program ended.
//
//   ui_driver.exe [--timeout-ms=N] STEP... -- PROGRAM [ARGUMENT...]
//
// Steps, in order; each waits up to the timeout (20 s by default) for what it needs:
//   dialog            a visible dialog (class #32770) of the program, other than the current window,
//                     becomes the current window; the first one found is the main window
//   window:CLASS      a visible top-level window of that class becomes the current window
//   created:CLASS     waits until the program has a top-level window of that class, shown or not,
//                     then prints "created N ms after the start"
//   main              the main window becomes the current window again
//   text:ID           prints "text ID: <text>" of the current window's control ID (0: the window)
//   wait-text:ID=TEXT waits until that control's text is TEXT
//   wait-visible:ID   waits until that control is visible
//   shot:PATH         saves the current window and 8 pixels around it as a BMP file
//   click:ID          clicks the current window's button ID (a posted BM_CLICK)
//   key:NAME          presses escape, return, tab or space where the window's thread has its focus
//   sleep:MS          waits MS milliseconds
//   probe:N           sends the window N empty messages, 20 ms apart, and prints how long each took
//                     to be answered ("probe ms: median M, p99 P, max X")
//   gone              waits until the current window is hidden or destroyed
//   painted           waits until the current window is visible and has nothing left to paint,
//                     then prints "painted N ms after the start"
//   close             posts the current window WM_CLOSE
//   exit              waits for the program to end and prints "exit N"
// Lines are printed in UTF-8. The driver's own exit code is the program's after "exit", 0 when the
// steps ended earlier (the program keeps running), and 254 when a step failed (the program is then
// ended with that code).
#include <windows.h>

#include <algorithm>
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
  HWND except;
  bool visible_only;
  HWND found;
};

BOOL CALLBACK MatchWindow(HWND window, LPARAM parameter) {
  Search* search = reinterpret_cast<Search*>(parameter);
  DWORD process = 0;
  ::GetWindowThreadProcessId(window, &process);
  if (process != search->process_id || window == search->except) return TRUE;
  if (search->visible_only && !::IsWindowVisible(window)) return TRUE;
  wchar_t class_name[256] = {};
  ::GetClassNameW(window, class_name, 256);
  if (search->class_name != class_name) return TRUE;
  search->found = window;
  return FALSE;
}

HWND WaitForWindow(DWORD process_id, HANDLE process, const std::wstring& class_name, DWORD timeout_ms, HWND except,
                   bool visible_only = true) {
  const DWORD start = ::GetTickCount();
  while (::GetTickCount() - start < timeout_ms) {
    Search search = {process_id, class_name, except, visible_only, nullptr};
    ::EnumWindows(&MatchWindow, reinterpret_cast<LPARAM>(&search));
    if (search.found) return search.found;
    if (::WaitForSingleObject(process, visible_only ? 5 : 1) == WAIT_OBJECT_0) return nullptr;
  }
  return nullptr;
}

double MillisecondsSince(const LARGE_INTEGER& started) {
  LARGE_INTEGER now = {}, frequency = {};
  ::QueryPerformanceCounter(&now);
  ::QueryPerformanceFrequency(&frequency);
  return 1000.0 * static_cast<double>(now.QuadPart - started.QuadPart) / static_cast<double>(frequency.QuadPart);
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

// Waits until |ready| holds, polling; false when the timeout or the program's end came first.
template <typename Ready>
bool WaitFor(HANDLE process, DWORD timeout_ms, Ready ready, DWORD poll_ms = 50) {
  const DWORD start = ::GetTickCount();
  while (!ready()) {
    if (::GetTickCount() - start >= timeout_ms) return false;
    if (::WaitForSingleObject(process, poll_ms) == WAIT_OBJECT_0) return ready();
  }
  return true;
}

UINT VirtualKey(const std::wstring& name) {
  if (name == L"escape") return VK_ESCAPE;
  if (name == L"return") return VK_RETURN;
  if (name == L"tab") return VK_TAB;
  if (name == L"space") return VK_SPACE;
  return 0;
}

// Posts a key press to the window that has the keyboard focus on |window|'s thread (the window
// itself when none has), as the system's input would reach the dialog's message loop.
bool PressKey(HWND window, UINT key) {
  GUITHREADINFO info = {};
  info.cbSize = sizeof(info);
  HWND target = window;
  if (::GetGUIThreadInfo(::GetWindowThreadProcessId(window, nullptr), &info) && info.hwndFocus) target = info.hwndFocus;
  const LPARAM scan = static_cast<LPARAM>(::MapVirtualKeyW(key, 0)) << 16;
  return ::PostMessageW(target, WM_KEYDOWN, key, 1 | scan) &&
         ::PostMessageW(target, WM_KEYUP, key, 1 | scan | (1u << 30) | (1u << 31));
}

// Milliseconds the window took to answer each of |count| empty messages, sent 20 ms apart.
std::vector<double> Probe(HWND window, int count) {
  LARGE_INTEGER frequency = {};
  ::QueryPerformanceFrequency(&frequency);
  std::vector<double> times;
  for (int n = 0; n < count && ::IsWindow(window); ++n) {
    LARGE_INTEGER before = {}, after = {};
    ::QueryPerformanceCounter(&before);
    DWORD_PTR answer = 0;
    if (!::SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, 10000, &answer)) break;
    ::QueryPerformanceCounter(&after);
    times.push_back(1000.0 * static_cast<double>(after.QuadPart - before.QuadPart) /
                    static_cast<double>(frequency.QuadPart));
    ::Sleep(20);
  }
  return times;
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

  LARGE_INTEGER started = {};
  ::QueryPerformanceCounter(&started);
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
  HWND main_window = nullptr;
  int result = 0;
  for (const std::wstring& step : steps) {
    std::wstring value;
    if (step == L"dialog" || StartsWith(step, L"window:", &value)) {
      const HWND found = WaitForWindow(process.dwProcessId, process.hProcess, step == L"dialog" ? L"#32770" : value,
                                       timeout_ms, current);
      if (!found) return Fail(process.hProcess, step, "no such window");
      current = found;
      if (!main_window) main_window = found;
      printf("window found\n");
    } else if (StartsWith(step, L"created:", &value)) {
      if (!WaitForWindow(process.dwProcessId, process.hProcess, value, timeout_ms, nullptr, /*visible_only=*/false))
        return Fail(process.hProcess, step, "no such window");
      printf("created %.1f ms after the start\n", MillisecondsSince(started));
    } else if (step == L"main") {
      if (!main_window) return Fail(process.hProcess, step, "no main window");
      current = main_window;
    } else if (StartsWith(step, L"wait-text:", &value)) {
      if (!current) return Fail(process.hProcess, step, "no current window");
      const size_t equals = value.find(L'=');
      if (equals == std::wstring::npos) return Fail(process.hProcess, step, "no =");
      const int id = std::wcstol(value.c_str(), nullptr, 10);
      const std::wstring text = value.substr(equals + 1);
      if (!WaitFor(process.hProcess, timeout_ms, [&] { return ControlText(current, id) == text; }))
        return Fail(process.hProcess, step, "not that text");
      printf("text %d is %s\n", id, Utf8(text).c_str());
    } else if (StartsWith(step, L"wait-visible:", &value)) {
      if (!current) return Fail(process.hProcess, step, "no current window");
      const int id = std::wcstol(value.c_str(), nullptr, 10);
      if (!WaitFor(process.hProcess, timeout_ms, [&] { return ::IsWindowVisible(::GetDlgItem(current, id)) != FALSE; }))
        return Fail(process.hProcess, step, "not visible");
      printf("visible %d\n", id);
    } else if (StartsWith(step, L"key:", &value)) {
      if (!current) return Fail(process.hProcess, step, "no current window");
      const UINT key = VirtualKey(value);
      if (!key || !PressKey(current, key)) return Fail(process.hProcess, step, "not pressed");
      printf("pressed %s\n", Utf8(value).c_str());
    } else if (StartsWith(step, L"sleep:", &value)) {
      ::Sleep(std::wcstoul(value.c_str(), nullptr, 10));
    } else if (StartsWith(step, L"probe:", &value)) {
      if (!current) return Fail(process.hProcess, step, "no current window");
      std::vector<double> times = Probe(current, std::wcstol(value.c_str(), nullptr, 10));
      if (times.empty()) return Fail(process.hProcess, step, "no answer");
      std::sort(times.begin(), times.end());
      const size_t p99 = std::min(times.size() - 1, (times.size() * 99 + 99) / 100 - 1);
      printf("probe ms: median %.1f, p99 %.1f, max %.1f (%zu probes)\n", times[times.size() / 2], times[p99],
             times.back(), times.size());
    } else if (step == L"painted") {
      if (!current) return Fail(process.hProcess, step, "no current window");
      const HWND window = current;
      // The update region empties when the window's first WM_PAINT has validated it.
      if (!WaitFor(
              process.hProcess, timeout_ms,
              [&] { return ::IsWindowVisible(window) && !::GetUpdateRect(window, nullptr, FALSE); }, 5))
        return Fail(process.hProcess, step, "not painted");
      printf("painted %.1f ms after the start\n", MillisecondsSince(started));
    } else if (step == L"close") {
      if (!current || !::PostMessageW(current, WM_CLOSE, 0, 0)) return Fail(process.hProcess, step, "not posted");
    } else if (step == L"gone") {
      if (!current) return Fail(process.hProcess, step, "no current window");
      const HWND window = current;
      if (!WaitFor(process.hProcess, timeout_ms, [&] { return !::IsWindow(window) || !::IsWindowVisible(window); }))
        return Fail(process.hProcess, step, "still shown");
      printf("gone\n");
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
