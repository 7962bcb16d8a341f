/*
 * Joins the system directory and a name. A length of zero, or of MAX_PATH or more, from
 * GetSystemDirectoryW means failure or a directory that did not fit.
 */
#include "base/system_path_win.h"

#include <windows.h>

namespace base {

std::wstring SystemFilePath(const wchar_t* name) {
  wchar_t directory[MAX_PATH];
  const UINT length = ::GetSystemDirectoryW(directory, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return std::wstring();
  return std::wstring(directory, length) + L"\\" + name;
}

}  // namespace base
