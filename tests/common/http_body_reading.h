// Helpers for tests of request body streams: reading a stream to its end in pieces of a chosen size,
// a source that gives its bytes in small pieces and can fail after a given count, and gunzip.
#ifndef TESTS_COMMON_HTTP_BODY_READING_H_
#define TESTS_COMMON_HTTP_BODY_READING_H_

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "crash/http_body.h"

namespace test {

// All bytes of |stream|, read with a buffer of |buffer_size|; nullopt when a read fails.
inline std::optional<std::string> ReadWholeBody(upload_file_minicrashpad::HttpBodyStream* stream, size_t buffer_size) {
  std::vector<uint8_t> buffer(buffer_size);
  std::string bytes;
  for (;;) {
    const int64_t result = stream->GetBytesBuffer(buffer.data(), buffer.size());
    if (result < 0) return std::nullopt;
    if (result == 0) return bytes;
    if (static_cast<size_t>(result) > buffer_size) return std::nullopt;
    bytes.append(reinterpret_cast<const char*>(buffer.data()), static_cast<size_t>(result));
  }
}

// Gives |data| at most |max_piece| bytes per read; once |fail_at| bytes have been given, every
// read fails.
class PiecewiseBodyStream final : public upload_file_minicrashpad::HttpBodyStream {
 public:
  static constexpr size_t kNeverFails = static_cast<size_t>(-1);

  PiecewiseBodyStream(std::string data, size_t max_piece, size_t fail_at = kNeverFails)
      : data_(std::move(data)), max_piece_(max_piece), fail_at_(fail_at) {}

  int64_t GetBytesBuffer(uint8_t* buffer, size_t max_length) override {
    if (position_ >= fail_at_) return -1;
    const size_t count = std::min({max_length, max_piece_, data_.size() - position_, fail_at_ - position_});
    if (count != 0) std::memcpy(buffer, data_.data() + position_, count);
    position_ += count;
    return static_cast<int64_t>(count);
  }

 private:
  const std::string data_;
  const size_t max_piece_;
  const size_t fail_at_;
  size_t position_ = 0;
};

// |compressed| inflated; nullopt unless it is one whole gzip stream (header and trailer included).
inline std::optional<std::string> Gunzip(const std::string& compressed) {
  z_stream zlib = {};
  if (inflateInit2(&zlib, 15 + 16) != Z_OK) return std::nullopt;
  std::string output;
  std::vector<uint8_t> buffer(8192);
  zlib.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
  zlib.avail_in = static_cast<uInt>(compressed.size());
  int code = Z_OK;
  while (code == Z_OK) {
    zlib.next_out = buffer.data();
    zlib.avail_out = static_cast<uInt>(buffer.size());
    code = inflate(&zlib, Z_NO_FLUSH);
    output.append(reinterpret_cast<const char*>(buffer.data()), buffer.size() - zlib.avail_out);
  }
  const bool complete = code == Z_STREAM_END && zlib.avail_in == 0;
  inflateEnd(&zlib);
  if (!complete) return std::nullopt;
  return output;
}

}  // namespace test

#endif  // TESTS_COMMON_HTTP_BODY_READING_H_
