// Cabinets come from the installer's resources, which a distributor builds. Reading one must never
// fault or read outside it, and what a full extraction returns must be what the extraction of each
// (non-empty) name alone returns.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "lite_installer/config/cab_extractor.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  lite_installer::CabFiles all;
  if (!lite_installer::ReadCabinet(data, size, &all, "")) return 0;
  int checked = 0;
  for (const auto& [name, content] : all) {
    if (name.empty()) continue;  // an empty wanted name asks for every file
    if (++checked > 4) break;
    lite_installer::CabFiles one;
    if (!lite_installer::ReadCabinet(data, size, &one, name)) std::abort();
    if (one.size() != 1 || one.begin()->first != name || one.begin()->second != content) std::abort();
  }
  return 0;
}
