// "UninstallString" comes from the registry, where anybody can write anything. Whatever directory
// it yields must be an absolute, non-root prefix of the text without parent references.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "installer/util/install_paths.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Registry text is UTF-16: two bytes per code unit.
  std::wstring text;
  for (size_t i = 0; i + 1 < size; i += 2) text += static_cast<wchar_t>(data[i] | (data[i + 1] << 8));

  const std::wstring directory = installer::ApplicationDirFromUninstallString(text);
  if (directory.empty()) return 0;
  if (text.compare(0, directory.size(), directory) != 0) std::abort();
  if (directory.size() >= text.size()) std::abort();
  if (!installer::IsAbsoluteWindowsPath(directory) || installer::ReferencesParent(directory)) std::abort();
  if (installer::IsRootDirectory(directory)) std::abort();
  return 0;
}
