// Starts a program, waits for it and prints its full 32-bit exit code, which a Unix shell would
// only see modulo 256 (400 arrives as 144), then when it was started (milliseconds since 1970, UTC)
// and how long it ran, measured inside Windows so that the Unix side's start-up of Wine itself is
// left out. Used by the demo and the benchmarks:
//   exit_code_runner.exe program.exe [arguments...]
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

// Quotes one argument the way CommandLineToArgvW reads it back.
std::wstring Quote(const std::wstring& arg) {
  if (!arg.empty() && arg.find_first_of(L" \t\"") == std::wstring::npos) return arg;
  std::wstring quoted = L"\"";
  size_t backslashes = 0;
  for (wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    quoted.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
    backslashes = 0;
    quoted += c;
  }
  quoted.append(2 * backslashes, L'\\');
  return quoted + L"\"";
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: exit_code_runner program.exe [arguments...]\n");
    return 2;
  }
  std::wstring command_line;
  for (int i = 1; i < argc; ++i) command_line += (i > 1 ? L" " : L"") + Quote(argv[i]);
  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION info = {};
  FILETIME started = {};
  ::GetSystemTimeAsFileTime(&started);
  LARGE_INTEGER frequency = {}, begin = {}, end = {};
  ::QueryPerformanceFrequency(&frequency);
  ::QueryPerformanceCounter(&begin);
  if (!::CreateProcessW(nullptr, &command_line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info)) {
    std::fprintf(stderr, "can't start the program: error %lu\n", ::GetLastError());
    return 2;
  }
  ::WaitForSingleObject(info.hProcess, INFINITE);
  ::QueryPerformanceCounter(&end);
  DWORD code = 0;
  ::GetExitCodeProcess(info.hProcess, &code);
  ::CloseHandle(info.hThread);
  ::CloseHandle(info.hProcess);
  std::printf("exit code: %ld\n", static_cast<long>(code));
  // 100-ns units since 1601 to milliseconds since 1970.
  const unsigned long long since_1601 =
      (static_cast<unsigned long long>(started.dwHighDateTime) << 32) | started.dwLowDateTime;
  std::printf("started at: %llu\n", (since_1601 - 116444736000000000ULL) / 10000ULL);
  std::printf("run time: %.3f\n", static_cast<double>(end.QuadPart - begin.QuadPart) / frequency.QuadPart);
  return 0;
}
