/*
 * Collects a download body in a string, keeping the inherited byte count in step with it; neither
 * call ever fails.
 */
#include "installer/util/byte_sink.h"

namespace installer {

bool StringByteSink::Write(const void* data, size_t size) {
  bytes_.append(static_cast<const char*>(data), size);
  count_ += static_cast<uint32_t>(size);
  return true;
}

bool StringByteSink::Reset() {
  bytes_.clear();
  count_ = 0;
  return true;
}

}  // namespace installer
