// Version texts come from the registry ("kpv", "pv"), where anybody can write anything. Parsing
// must not fault, must accept only digits and dots, and whatever it accepts must survive a round
// trip through the four-part text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "installer/util/dotted_version.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Registry text is UTF-16: two bytes per code unit.
  std::wstring text;
  for (size_t i = 0; i + 1 < size; i += 2) text += static_cast<wchar_t>(data[i] | (data[i + 1] << 8));

  uint64_t version = 0;
  if (!installer::ParseDottedVersion(text, &version)) return 0;
  if (text.find_first_not_of(L"0123456789.") != std::wstring::npos) std::abort();
  const std::wstring formatted = installer::FormatDottedVersion(version);
  uint64_t again = 0;
  if (!installer::ParseDottedVersion(formatted, &again) || again != version) std::abort();
  if (installer::FormatDottedVersion(again) != formatted) std::abort();
  return 0;
}
