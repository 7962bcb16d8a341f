#include "crash/upload_libraries_win.h"

#include <string>

#include "base/log_statement.h"
#include "base/system_path_win.h"

namespace upload_file_minicrashpad {

namespace {

// LOAD_LIBRARY_SEARCH_SYSTEM32, spelt out for headers that predate it.
constexpr DWORD kLoadLibrarySearchSystem32 = 0x00000800;

// The flag is known where AddDllDirectory exists (Windows 8, and Vista and 7 with their update).
bool SystemSearchFlagKnown() {
  const HMODULE kernel32 = ::GetModuleHandleW(L"kernel32.dll");
  return kernel32 && ::GetProcAddress(kernel32, "AddDllDirectory");
}

// Looks |name| up in |module|; false (with |*function| null) when it is missing.
template <typename Function>
bool Resolve(HMODULE module, const char* name, Function* function) {
  *function = reinterpret_cast<Function>(reinterpret_cast<void*>(::GetProcAddress(module, name)));
  if (!*function) LOG_ERROR_WITH_CODE(::GetLastError()) << "GetProcAddress " << name;
  return *function != nullptr;
}

HMODULE LoadOrLog(const wchar_t* name) {
  const HMODULE module = LoadSystemLibrary(name);
  if (!module) LOG_ERROR_WITH_CODE(::GetLastError()) << "LoadLibrary " << name;
  return module;
}

}  // namespace

HMODULE LoadSystemLibrary(const wchar_t* name) {
  if (SystemSearchFlagKnown()) return ::LoadLibraryExW(name, nullptr, kLoadLibrarySearchSystem32);
  // Older systems: by full path, whose directory the altered search order also searches first for the
  // DLL's own imports.
  const std::wstring path = base::SystemFilePath(name);
  return path.empty() ? nullptr : ::LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

const WinHttpFunctions* GetWinHttpFunctions() {
  // The modules stay loaded until the process ends: the filter may need them at any time.
  static const WinHttpFunctions* const functions = []() -> const WinHttpFunctions* {
    static WinHttpFunctions table;
    const HMODULE module = LoadOrLog(L"winhttp.dll");
    if (!module) return nullptr;
    // WinHTTP loads crypt32.dll itself when it first sends a request (Wine's does so for plain HTTP
    // too, and looks for it beside the program as well): loaded now, a send finds it present.
    LoadOrLog(L"crypt32.dll");
    const bool resolved =
        Resolve(module, "WinHttpAddRequestHeaders", &table.AddRequestHeaders) &&
        Resolve(module, "WinHttpCloseHandle", &table.CloseHandle) &&
        Resolve(module, "WinHttpConnect", &table.Connect) && Resolve(module, "WinHttpCrackUrl", &table.CrackUrl) &&
        Resolve(module, "WinHttpOpen", &table.Open) && Resolve(module, "WinHttpOpenRequest", &table.OpenRequest) &&
        Resolve(module, "WinHttpQueryHeaders", &table.QueryHeaders) &&
        Resolve(module, "WinHttpReadData", &table.ReadData) &&
        Resolve(module, "WinHttpReceiveResponse", &table.ReceiveResponse) &&
        Resolve(module, "WinHttpSendRequest", &table.SendRequest) &&
        Resolve(module, "WinHttpSetOption", &table.SetOption) &&
        Resolve(module, "WinHttpSetTimeouts", &table.SetTimeouts) &&
        Resolve(module, "WinHttpWriteData", &table.WriteData);
    return resolved ? &table : nullptr;
  }();
  return functions;
}

const VersionFunctions* GetVersionFunctions() {
  static const VersionFunctions* const functions = []() -> const VersionFunctions* {
    static VersionFunctions table;
    const HMODULE module = LoadOrLog(L"version.dll");
    if (!module) return nullptr;
    const bool resolved = Resolve(module, "GetFileVersionInfoSizeW", &table.GetFileVersionInfoSizeW) &&
                          Resolve(module, "GetFileVersionInfoW", &table.GetFileVersionInfoW) &&
                          Resolve(module, "VerQueryValueW", &table.VerQueryValueW);
    return resolved ? &table : nullptr;
  }();
  return functions;
}

}  // namespace upload_file_minicrashpad
