// Byte streams that make up an HTTP request body: the crash upload reads its body piece by piece,
// so the dump file is streamed from disk rather than held in memory.
#ifndef CRASH_HTTP_BODY_H_
#define CRASH_HTTP_BODY_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace upload_file_minicrashpad {

// A source of bytes, read in pieces from the first to the last.
class HttpBodyStream {
 public:
  virtual ~HttpBodyStream() = default;
  // Fills |buffer| with up to |max_length| bytes: returns the count placed, 0 at the end, -1 on error.
  virtual int64_t GetBytesBuffer(uint8_t* buffer, size_t max_length) = 0;
};

// The bytes of a string.
class StringHttpBodyStream final : public HttpBodyStream {
 public:
  explicit StringHttpBodyStream(std::string data);
  int64_t GetBytesBuffer(uint8_t* buffer, size_t max_length) override;

 private:
  const std::string data_;
  size_t position_ = 0;
};

// The bytes of several streams, one after the other. An error of a part is the error of the whole.
class CompositeHttpBodyStream final : public HttpBodyStream {
 public:
  explicit CompositeHttpBodyStream(std::vector<std::unique_ptr<HttpBodyStream>> parts);
  int64_t GetBytesBuffer(uint8_t* buffer, size_t max_length) override;

 private:
  std::vector<std::unique_ptr<HttpBodyStream>> parts_;
  size_t current_ = 0;
};

// Reads |stream| to its end and returns how many bytes it gave; -1 when it failed.
int64_t CountHttpBodyBytes(HttpBodyStream* stream);

}  // namespace upload_file_minicrashpad

#endif  // CRASH_HTTP_BODY_H_
