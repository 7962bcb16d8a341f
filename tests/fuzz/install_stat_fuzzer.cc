// The persisted statistics parameters come back from the registry, where anything may have been
// written. Parsing arbitrary text must not fault; values never hold a line feed; every key is
// non-empty; and writing the pairs back and parsing that again gives the same pairs whenever no key
// narrowed to a line feed (the one thing the written form cannot carry).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "installer/util/install_stat_params.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Two bytes per character, so that keys exercise the narrowing.
  std::wstring text;
  for (size_t i = 0; i + 1 < size; i += 2) text += static_cast<wchar_t>(data[i] | (data[i + 1] << 8));

  installer::StatParams params;
  installer::ParseInstallStat(text, &params);
  bool key_with_line_feed = false;
  for (const auto& [key, value] : params) {
    if (key.empty() || value.find(L'\n') != std::wstring::npos) std::abort();
    if (key.find('\n') != std::string::npos) key_with_line_feed = true;
  }
  if (!key_with_line_feed) {
    installer::StatParams again;
    installer::ParseInstallStat(installer::SerializeInstallStat(params), &again);
    if (again != params) std::abort();
  }

  installer::InstallStatParams stat;
  stat.mutable_params() = params;
  const std::wstring url = stat.GetQueryUrl({}, "http://h");
  if (url.size() < 2 || url.compare(url.size() - 2, 2, L"/*") != 0) std::abort();
  return 0;
}
