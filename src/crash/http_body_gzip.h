// A stream that gzip-compresses another stream as it is read.
#ifndef CRASH_HTTP_BODY_GZIP_H_
#define CRASH_HTTP_BODY_GZIP_H_

#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <memory>

#include "crash/http_body.h"

namespace upload_file_minicrashpad {

class GzipHttpBodyStream final : public HttpBodyStream {
 public:
  // How much of the source is compressed at a time.
  static constexpr size_t kInputBufferSize = 4096;

  explicit GzipHttpBodyStream(std::unique_ptr<HttpBodyStream> source);
  ~GzipHttpBodyStream() override;
  GzipHttpBodyStream(const GzipHttpBodyStream&) = delete;
  GzipHttpBodyStream& operator=(const GzipHttpBodyStream&) = delete;

  // Compressed bytes; 0 once the gzip trailer has been given; -1 on a zlib or source error (logged),
  // and from then on.
  int64_t GetBytesBuffer(uint8_t* buffer, size_t max_length) override;

 private:
  enum class State { kNotStarted, kCompressing, kInputEnded, kFinished, kFailed };

  uint8_t input_[kInputBufferSize];
  z_stream zlib_ = {};
  State state_ = State::kNotStarted;
  std::unique_ptr<HttpBodyStream> source_;
};

}  // namespace upload_file_minicrashpad

#endif  // CRASH_HTTP_BODY_GZIP_H_
