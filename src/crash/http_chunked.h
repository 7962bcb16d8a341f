// Writing a request body to the wire: framed as HTTP chunks, or as it is when its length was announced.
#ifndef CRASH_HTTP_CHUNKED_H_
#define CRASH_HTTP_CHUNKED_H_

#include <cstddef>
#include <string>

#include "crash/http_body.h"

namespace upload_file_minicrashpad {

// The largest piece read from a body at a time, and so the largest chunk.
constexpr size_t kMaxBodyPieceSize = 32768;

// Where body bytes go (the transport's write call). False ends the body with failure.
class BodyWriter {
 public:
  virtual ~BodyWriter() = default;
  virtual bool Write(const void* data, size_t length) = 0;
};

// "<length in lower-case hex>\r\n<bytes>\r\n" for |length| bytes at |data|; "0\r\n\r\n" for none.
std::string FrameChunk(const void* data, size_t length);

// Reads |body| in pieces of up to kMaxBodyPieceSize and writes each as one chunk, then the final
// chunk. False when the body fails to read or a write fails.
bool WriteChunkedBody(HttpBodyStream* body, BodyWriter* writer);
// Reads |body| in the same pieces and writes them as they are.
bool WritePlainBody(HttpBodyStream* body, BodyWriter* writer);

}  // namespace upload_file_minicrashpad

#endif  // CRASH_HTTP_CHUNKED_H_
