/*
 * Pure string rules for Windows paths, with no file-system access, used to turn registry and
 * environment values into install directories. RootLength finds the prefix that DirName never
 * removes. DirName strips one component above that root. ApplicationDirFromUninstallString applies
 * DirName three times, but only after IsAbsoluteWindowsPath and ReferencesParent accept the input.
 */
#include "installer/util/install_paths.h"

namespace installer {

namespace {

// MAX_PATH less the terminating zero.
constexpr size_t kMaxPathLength = 259;
// setup.exe -> Installer -> <version> -> Application.
constexpr int kUninstallStringLevels = 3;

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

bool IsAsciiLetter(wchar_t c) { return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z'); }

bool HasDriveLetter(std::wstring_view path) { return path.size() >= 2 && IsAsciiLetter(path[0]) && path[1] == L':'; }

bool IsUncPath(std::wstring_view path) { return path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1]); }

// The part of |path| that DirName never removes: "C:\", "C:", "\\server\share\", "\", or nothing.
size_t RootLength(std::wstring_view path) {
  // "C:\x" gives 3 and "C:x" gives 2. For "\\server\share\x" the loops stop at index 14 after
  // "share" and one more is added for its separator, giving 15. "\\server\share" gives its full
  // length, 14.
  if (HasDriveLetter(path)) return path.size() >= 3 && IsSeparator(path[2]) ? 3 : 2;
  if (IsUncPath(path)) {
    size_t end = 2;
    for (int component = 0; component < 2; ++component) {
      while (end < path.size() && IsSeparator(path[end])) ++end;
      while (end < path.size() && !IsSeparator(path[end])) ++end;
    }
    return end < path.size() ? end + 1 : end;
  }
  return !path.empty() && IsSeparator(path[0]) ? 1 : 0;
}

bool IsParentLike(std::wstring_view component) {
  // True only when every character is a dot or whitespace and two dots stand together, so "..",
  // "..." and ".. " match while "." and "" do not.
  return component.find_first_not_of(L". \t\r\n") == std::wstring_view::npos &&
         component.find(L"..") != std::wstring_view::npos;
}

}  // namespace

std::wstring BrowserKeyPath() {
  return std::wstring(L"Software\\") + kCompanyName + L"\\" + kProductName + kInstallSuffix;
}

bool IsAbsoluteWindowsPath(std::wstring_view path) {
  if (HasDriveLetter(path)) return path.size() >= 3 && IsSeparator(path[2]);
  return IsUncPath(path) && path.size() >= 3 && !IsSeparator(path[2]);
}

bool ReferencesParent(std::wstring_view path) {
  size_t start = 0;
  // Looping while start <= size also tests an empty last component, after a trailing separator or
  // in an empty path.
  while (start <= path.size()) {
    size_t end = start;
    while (end < path.size() && !IsSeparator(path[end])) ++end;
    if (IsParentLike(path.substr(start, end - start))) return true;
    start = end + 1;
  }
  return false;
}

std::wstring DirName(std::wstring_view path) {
  const size_t root = RootLength(path);
  // Trailing separators, the last name and the separators before it are dropped, never below the
  // root. "C:\a\b\" gives "C:\a", "C:\" stays itself, "\foo" gives "\", and "foo" falls to 0 and
  // becomes ".".
  size_t end = path.size();
  while (end > root && IsSeparator(path[end - 1])) --end;
  while (end > root && !IsSeparator(path[end - 1])) --end;
  while (end > root && IsSeparator(path[end - 1])) --end;
  if (end == 0) return L".";
  return std::wstring(path.substr(0, end));
}

bool IsRootDirectory(std::wstring_view path) { return DirName(path) == path; }

std::wstring ApplicationDirFromUninstallString(std::wstring_view uninstall_string) {
  if (!IsAbsoluteWindowsPath(uninstall_string) || ReferencesParent(uninstall_string)) return std::wstring();
  std::wstring directory(uninstall_string);
  // "C:\P\App\1.2\Installer\setup.exe" yields "C:\P\App". "C:\1.2\Installer\setup.exe" reaches
  // "C:\", which is refused below.
  for (int level = 0; level < kUninstallStringLevels; ++level) directory = DirName(directory);
  if (IsRootDirectory(directory)) return std::wstring();
  return directory;
}

bool IsUsableProgramFilesPath(std::wstring_view path) {
  return path.size() <= kMaxPathLength && IsAbsoluteWindowsPath(path) && !ReferencesParent(path);
}

std::wstring ProgramFilesInstallDirUnder(std::wstring_view program_files) {
  size_t end = program_files.size();
  while (end > 0 && IsSeparator(program_files[end - 1])) --end;
  return std::wstring(program_files.substr(0, end)) + L"\\" + kCompanyName + L"\\" + kProductName + L"\\Application";
}

}  // namespace installer
