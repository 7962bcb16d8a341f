#include "lite_installer/config/cab_extractor.h"

namespace lite_installer {

// Without cabinet.dll our own reader does the work.
bool ExtractFromCab(const uint8_t* source, size_t length, CabFiles* result, const std::string& wanted_name) {
  return ReadCabinet(source, length, result, wanted_name);
}

}  // namespace lite_installer
