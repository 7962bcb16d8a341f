// One timed download for scripts/benchmark.sh, which interleaves the kinds over several rounds:
//   download_benchmark.exe downloader URL TARGET     installer::Downloader::DownloadToFile
//   download_benchmark.exe loop URL TARGET BUFFER    a plain WinINet read loop with the downloader's
//                                                    request flags and per-block status query,
//                                                    reading and writing BUFFER-byte blocks
// It prints "<seconds> <bytes> <peak working set in bytes>" for the download alone.
#include <windows.h>

#include <psapi.h>
#include <wininet.h>

#include <cstdio>
#include <memory>
#include <string>

#include "base/scoped_handle_win.h"
#include "base/scoped_internet_handle_win.h"
#include "base/utf_string.h"
#include "installer/util/downloader_win.h"

namespace {

double Now() {
  LARGE_INTEGER counter, frequency;
  ::QueryPerformanceCounter(&counter);
  ::QueryPerformanceFrequency(&frequency);
  return static_cast<double>(counter.QuadPart) / static_cast<double>(frequency.QuadPart);
}

uint64_t FileSize(const std::wstring& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!::GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return 0;
  return (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

bool PlainLoop(const std::wstring& url, const std::wstring& target, DWORD buffer_size) {
  base::ScopedInternetHandle session;
  session.Reset(::InternetOpenW(L"Korvel.Browser lite installer", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0));
  base::ScopedInternetHandle request;
  request.Reset(::InternetOpenUrlW(session.Get(), url.c_str(), nullptr, 0, INTERNET_FLAG_RELOAD, 0));
  if (!request.Get()) return false;
  base::ScopedHandle file(
      ::CreateFileW(target.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.IsValid()) return false;
  std::unique_ptr<char[]> buffer(new char[buffer_size]);
  for (;;) {
    DWORD read = 0;
    if (!::InternetReadFile(request.Get(), buffer.get(), buffer_size, &read)) return false;
    DWORD status = 0;
    DWORD size = sizeof(status);
    if (!::HttpQueryInfoW(request.Get(), HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size, nullptr) ||
        status != HTTP_STATUS_OK) {
      return false;
    }
    if (read == 0) return true;
    DWORD written = 0;
    if (!::WriteFile(file.Get(), buffer.get(), read, &written, nullptr) || written != read) return false;
  }
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const std::wstring kind = argc > 1 ? argv[1] : L"";
  if (argc < 4 || (kind != L"downloader" && kind != L"loop") || (kind == L"loop" && argc < 5)) {
    std::fprintf(stderr, "usage: download_benchmark downloader URL TARGET | loop URL TARGET BUFFER\n");
    return 2;
  }
  const std::wstring url = argv[2];
  const std::wstring target = argv[3];
  const double start = Now();
  bool ok = false;
  if (kind == L"downloader") {
    installer::Downloader downloader;
    ok = downloader.DownloadToFile(base::WideToUtf8(url), target, nullptr);
    if (!ok) std::fprintf(stderr, "download failed: %s\n", downloader.error().c_str());
  } else {
    ok = PlainLoop(url, target, static_cast<DWORD>(std::wcstoul(argv[4], nullptr, 10)));
  }
  const double seconds = Now() - start;
  PROCESS_MEMORY_COUNTERS memory = {};
  memory.cb = sizeof(memory);
  ::GetProcessMemoryInfo(::GetCurrentProcess(), &memory, sizeof(memory));
  std::printf("%.4f %llu %llu\n", seconds, static_cast<unsigned long long>(FileSize(target)),
              static_cast<unsigned long long>(memory.PeakWorkingSetSize));
  ::DeleteFileW(target.c_str());
  return ok ? 0 : 1;
}
