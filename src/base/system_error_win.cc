/*
 * Looks up the US English text for a system error code in the system's message table, then in the
 * WinINet and URL moniker libraries' tables, and passes whatever was found to the shared
 * composition rule.
 */
#include <windows.h>

#include <string>

#include "base/scoped_module_win.h"
#include "base/system_error.h"
#include "base/system_path_win.h"
#include "base/utf_string.h"

namespace base {

namespace {

constexpr DWORD kUsEnglish = MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US);  // 1033
constexpr DWORD kMaxMessageChars = 1024;

std::string MessageFrom(DWORD flags, HMODULE module, uint32_t code) {
  wchar_t buffer[kMaxMessageChars];
  // Inserts are ignored because no arguments are passed. A message absent in US English, or longer
  // than the buffer, gives length 0 and so an empty string.
  const DWORD length = ::FormatMessageW(flags | FORMAT_MESSAGE_IGNORE_INSERTS, module, code, kUsEnglish, buffer,
                                        kMaxMessageChars, nullptr);
  return length ? WideToUtf8(std::wstring_view(buffer, length)) : std::string();
}

// Message tables of the network libraries, which define the WinINet and URL moniker codes.
std::string NetworkLibraryMessage(const wchar_t* library, uint32_t code) {
  // A library already in the process is read in place, without being loaded or released.
  if (HMODULE loaded = ::GetModuleHandleW(library)) return MessageFrom(FORMAT_MESSAGE_FROM_HMODULE, loaded, code);
  // Only the system's own copy, never one planted beside the installer.
  const std::wstring full = SystemFilePath(library);
  if (full.empty()) return std::string();
  // Loaded as a data file only, so none of its code runs; the owner frees it when this returns.
  const ScopedModule module(::LoadLibraryExW(full.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE));
  if (!module.IsValid()) return std::string();
  return MessageFrom(FORMAT_MESSAGE_FROM_HMODULE, module.Get(), code);
}

}  // namespace

std::string FormatSystemError(uint32_t code) {
  std::string text = MessageFrom(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, code);
  if (text.empty()) text = NetworkLibraryMessage(L"wininet.dll", code);
  if (text.empty()) text = NetworkLibraryMessage(L"urlmon.dll", code);
  return ComposeSystemErrorText(code, text);
}

uint32_t LastSystemError() { return ::GetLastError(); }

}  // namespace base
