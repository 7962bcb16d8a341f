// Log-file throughput: lines per second of the bare system calls a statement needs, of one process
// through the logger, and of two processes writing the same file at once. The three are measured
// side by side, interleaved over several rounds (A B C A B C ...), and reported as medians, with the
// logger's ratio to the bare calls; single timings on a shared machine prove nothing. Run under Wine:
// scripts/benchmark.sh.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "base/log_statement.h"
#include "base/scoped_handle_win.h"
#include "base/temp_path.h"
#include "zovuzerivo/file_logger.h"

namespace {

constexpr unsigned kLines = 1000;
constexpr int kRounds = 7;

double Seconds(LARGE_INTEGER start, LARGE_INTEGER end) {
  LARGE_INTEGER frequency;
  ::QueryPerformanceFrequency(&frequency);
  return static_cast<double>(end.QuadPart - start.QuadPart) / static_cast<double>(frequency.QuadPart);
}

void LogLines(const std::wstring& path, unsigned count) {
  base::InstallLogSink(std::make_unique<zovuzerivo::FileLogger>(path, 64u << 20));
  for (unsigned i = 0; i < count; ++i) LOG(INFO) << "benchmark line " << i << " of a typical length for the installer";
  base::InstallLogSink(nullptr);
}

// The system calls of one statement and nothing else: what the logger's own work is measured against.
void BareCallPattern(const std::wstring& path, unsigned count) {
  static const char kLine[] = "2026-12-11 12:00:00.000 100:104 INFO: benchmark line of a typical length (f:1)\n";
  for (unsigned i = 0; i < count; ++i) {
    base::ScopedHandle mutex(::CreateMutexW(nullptr, FALSE, L"korvel log benchmark"));
    ::WaitForSingleObject(mutex.Get(), 1000);
    base::ScopedHandle file(::CreateFileW(path.c_str(), FILE_APPEND_DATA | FILE_READ_ATTRIBUTES,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                                          FILE_ATTRIBUTE_NORMAL, nullptr));
    LARGE_INTEGER size;
    ::GetFileSizeEx(file.Get(), &size);
    DWORD written = 0;
    ::WriteFile(file.Get(), kLine, sizeof(kLine) - 1, &written, nullptr);
    file.Reset(nullptr);
    ::ReleaseMutex(mutex.Get());
  }
}

base::ScopedHandle StartWriter(const std::wstring& path) {
  wchar_t self[MAX_PATH];
  ::GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring command = L"\"" + std::wstring(self) + L"\" --writer \"" + path + L"\"";
  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION info = {};
  if (!::CreateProcessW(self, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info)) {
    return base::ScopedHandle();
  }
  ::CloseHandle(info.hThread);
  return base::ScopedHandle(info.hProcess);
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t middle = values.size() / 2;
  return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc == 3 && std::wstring(argv[1]) == L"--writer") {
    LogLines(argv[2], kLines);
    return 0;
  }
  const std::wstring path = base::GetTempDirectory() + L"korvel_log_benchmark.log";
  std::vector<double> bare_rates, single_rates, pair_rates, ratios;
  for (int round = 0; round < kRounds; ++round) {
    LARGE_INTEGER start, end;
    ::DeleteFileW(path.c_str());
    ::QueryPerformanceCounter(&start);
    BareCallPattern(path, kLines);
    ::QueryPerformanceCounter(&end);
    const double bare = kLines / Seconds(start, end);

    ::DeleteFileW(path.c_str());
    ::QueryPerformanceCounter(&start);
    LogLines(path, kLines);
    ::QueryPerformanceCounter(&end);
    const double single = kLines / Seconds(start, end);

    ::DeleteFileW(path.c_str());
    ::QueryPerformanceCounter(&start);
    base::ScopedHandle first = StartWriter(path);
    base::ScopedHandle second = StartWriter(path);
    if (!first.IsValid() || !second.IsValid()) {
      std::printf("can't start the writer processes\n");
      return 1;
    }
    HANDLE both[] = {first.Get(), second.Get()};
    ::WaitForMultipleObjects(2, both, TRUE, INFINITE);
    ::QueryPerformanceCounter(&end);
    const double pair = 2 * kLines / Seconds(start, end);

    bare_rates.push_back(bare);
    single_rates.push_back(single);
    pair_rates.push_back(pair);
    ratios.push_back(single / bare);
    std::printf("round %d: bare %.0f, logger %.0f, two processes %.0f lines/s\n", round + 1, bare, single, pair);
  }
  ::DeleteFileW(path.c_str());
  std::printf("\nmedians of %d rounds, %u lines each:\n", kRounds, kLines);
  std::printf("  bare calls (mutex, open, size, write, close; no logger): %.0f lines/s\n", Median(bare_rates));
  std::printf("  one process through the logger:                         %.0f lines/s\n", Median(single_rates));
  std::printf("  two processes together (process start included):        %.0f lines/s\n", Median(pair_rates));
  std::printf("  logger / bare calls, median of the rounds' ratios:       %.2f\n", Median(ratios));
  return 0;
}
