// The system DLLs the crash report needs, loaded and resolved once while the reporter is set up. The
// exception filter then calls plain function pointers: it never runs the loader (a crashed thread may
// hold its lock) and never meets a missing DLL (whose delay-load failure would show a message box).
#ifndef CRASH_UPLOAD_LIBRARIES_WIN_H_
#define CRASH_UPLOAD_LIBRARIES_WIN_H_

#include <windows.h>
#include <winhttp.h>

namespace upload_file_minicrashpad {

// |name| from the system directory, and its own imports from there too, never from beside the
// program or the current directory. Null when it cannot be loaded.
HMODULE LoadSystemLibrary(const wchar_t* name);

struct WinHttpFunctions {
  decltype(&::WinHttpAddRequestHeaders) AddRequestHeaders;
  decltype(&::WinHttpCloseHandle) CloseHandle;
  decltype(&::WinHttpConnect) Connect;
  decltype(&::WinHttpCrackUrl) CrackUrl;
  decltype(&::WinHttpOpen) Open;
  decltype(&::WinHttpOpenRequest) OpenRequest;
  decltype(&::WinHttpQueryHeaders) QueryHeaders;
  decltype(&::WinHttpReadData) ReadData;
  decltype(&::WinHttpReceiveResponse) ReceiveResponse;
  decltype(&::WinHttpSendRequest) SendRequest;
  decltype(&::WinHttpSetOption) SetOption;
  decltype(&::WinHttpSetTimeouts) SetTimeouts;
  decltype(&::WinHttpWriteData) WriteData;
};

struct VersionFunctions {
  decltype(&::GetFileVersionInfoSizeW) GetFileVersionInfoSizeW;
  decltype(&::GetFileVersionInfoW) GetFileVersionInfoW;
  decltype(&::VerQueryValueW) VerQueryValueW;
};

// winhttp.dll's and version.dll's functions. The first call loads the DLL (winhttp.dll with the
// crypt32.dll it loads for a request) and resolves them, with an error logged once when that fails;
// every later call only returns the answer of the first. Null when the DLL or one of the functions is
// missing.
const WinHttpFunctions* GetWinHttpFunctions();
const VersionFunctions* GetVersionFunctions();

}  // namespace upload_file_minicrashpad

#endif  // CRASH_UPLOAD_LIBRARIES_WIN_H_
