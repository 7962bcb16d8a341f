/*
 * Implements the basic body streams. A string is read from an advancing position; a composite
 * drains its parts in order, filling each caller buffer across part boundaries. A counting helper
 * reads a stream to its end, using it up and discarding the bytes.
 */
#include "crash/http_body.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace upload_file_minicrashpad {

StringHttpBodyStream::StringHttpBodyStream(std::string data) : data_(std::move(data)) {}

int64_t StringHttpBodyStream::GetBytesBuffer(uint8_t* buffer, size_t max_length) {
  // position_ never passes data_.size(), so the subtraction cannot wrap. At the end, count is 0 on
  // every call.
  const size_t count = std::min(max_length, data_.size() - position_);
  if (count != 0) std::memcpy(buffer, data_.data() + position_, count);
  position_ += count;
  return static_cast<int64_t>(count);
}

CompositeHttpBodyStream::CompositeHttpBodyStream(std::vector<std::unique_ptr<HttpBodyStream>> parts)
    : parts_(std::move(parts)) {}

int64_t CompositeHttpBodyStream::GetBytesBuffer(uint8_t* buffer, size_t max_length) {
  // Fills the buffer across part boundaries, so that a chunked upload sends full pieces.
  size_t filled = 0;
  while (filled < max_length && current_ < parts_.size()) {
    const int64_t result = parts_[current_]->GetBytesBuffer(buffer + filled, max_length - filled);
    // -1 is returned even when earlier parts already placed bytes in this call.
    if (result < 0) return -1;
    // A part that returns 0 has ended and is not asked again. The composite returns 0 only once
    // every part has ended.
    if (result == 0) {
      ++current_;
      continue;
    }
    filled += static_cast<size_t>(result);
  }
  return static_cast<int64_t>(filled);
}

int64_t CountHttpBodyBytes(HttpBodyStream* stream) {
  std::vector<uint8_t> buffer(4096);
  int64_t total = 0;
  for (;;) {
    const int64_t result = stream->GetBytesBuffer(buffer.data(), buffer.size());
    if (result < 0) return -1;
    if (result == 0) return total;
    total += result;
  }
}

}  // namespace upload_file_minicrashpad
