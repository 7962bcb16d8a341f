#include "lite_installer/elevation/local_file_path.h"

#include <cstddef>

namespace lite_installer {

namespace {

// As long as the shared block's path slots allow.
constexpr size_t kMaxPathLength = 260;

wchar_t ToUpperAscii(wchar_t c) { return (c >= L'a' && c <= L'z') ? static_cast<wchar_t>(c - L'a' + L'A') : c; }

bool EqualsIgnoringAsciiCase(std::wstring_view a, std::wstring_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (ToUpperAscii(a[i]) != ToUpperAscii(b[i])) return false;
  }
  return true;
}

// CON, PRN, AUX, NUL, COM0-9, LPT0-9 (with the superscript digits), CONIN$, CONOUT$: the system
// opens the device for such a name in any directory, whatever extension follows.
bool IsReservedDeviceName(std::wstring_view component) {
  std::wstring_view base = component.substr(0, component.find(L'.'));
  while (!base.empty() && base.back() == L' ') base.remove_suffix(1);
  for (const wchar_t* name : {L"CON", L"PRN", L"AUX", L"NUL", L"CONIN$", L"CONOUT$"}) {
    if (EqualsIgnoringAsciiCase(base, name)) return true;
  }
  if (base.size() == 4 &&
      (EqualsIgnoringAsciiCase(base.substr(0, 3), L"COM") || EqualsIgnoringAsciiCase(base.substr(0, 3), L"LPT"))) {
    const wchar_t digit = base[3];
    return (digit >= L'0' && digit <= L'9') || digit == L'\u00B9' || digit == L'\u00B2' || digit == L'\u00B3';
  }
  return false;
}

bool IsForbiddenInName(wchar_t c) {
  return c < 0x20 || c == L'<' || c == L'>' || c == L':' || c == L'"' || c == L'/' || c == L'|' || c == L'?' ||
         c == L'*';
}

bool IsAcceptableComponent(std::wstring_view component) {
  if (component.empty() || component == L"." || component == L"..") return false;
  // The system strips trailing dots and blanks, so the name opened would not be the name checked.
  if (component.back() == L'.' || component.back() == L' ') return false;
  for (const wchar_t c : component) {
    if (IsForbiddenInName(c)) return false;
  }
  return !IsReservedDeviceName(component);
}

}  // namespace

bool IsPlainLocalFilePath(std::wstring_view path) {
  if (path.size() < 4 || path.size() > kMaxPathLength) return false;
  const wchar_t drive = ToUpperAscii(path[0]);
  if (drive < L'A' || drive > L'Z' || path[1] != L':' || path[2] != L'\\') return false;
  std::wstring_view rest = path.substr(3);
  while (true) {
    const size_t separator = rest.find(L'\\');
    if (!IsAcceptableComponent(rest.substr(0, separator))) return false;
    if (separator == std::wstring_view::npos) return true;
    rest.remove_prefix(separator + 1);
  }
}

std::vector<std::wstring> ParentDirectoriesOf(std::wstring_view path) {
  std::vector<std::wstring> directories;
  if (!IsPlainLocalFilePath(path)) return directories;
  directories.emplace_back(path.substr(0, 3));
  for (size_t separator = path.find(L'\\', 3); separator != std::wstring_view::npos;
       separator = path.find(L'\\', separator + 1)) {
    directories.emplace_back(path.substr(0, separator));
  }
  return directories;
}

}  // namespace lite_installer
