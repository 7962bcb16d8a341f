#include <windows.h>

// RtlGenRandom (exported as SystemFunction036) is in advapi32 from Windows XP on.
#include <ntsecapi.h>

#include <algorithm>
#include <cstdint>

#include "crash/http_multipart.h"

namespace upload_file_minicrashpad {

bool SystemRandomBytes(void* buffer, size_t length) {
  auto* bytes = static_cast<uint8_t*>(buffer);
  while (length != 0) {
    const ULONG piece = static_cast<ULONG>(std::min<size_t>(length, 0x10000000));
    if (!RtlGenRandom(bytes, piece)) return false;
    bytes += piece;
    length -= piece;
  }
  return true;
}

}  // namespace upload_file_minicrashpad
