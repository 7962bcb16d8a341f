// A body stream over an open file.
#ifndef CRASH_HTTP_BODY_FILE_WIN_H_
#define CRASH_HTTP_BODY_FILE_WIN_H_

#include <windows.h>

#include <cstddef>
#include <cstdint>

#include "crash/http_body.h"

namespace upload_file_minicrashpad {

// Reads |file| (which stays the caller's) from its first byte to its end with ReadFile.
class FileReaderHttpBodyStream final : public HttpBodyStream {
 public:
  explicit FileReaderHttpBodyStream(HANDLE file);
  int64_t GetBytesBuffer(uint8_t* buffer, size_t max_length) override;

 private:
  const HANDLE file_;
  bool started_ = false;
  bool failed_ = false;
};

}  // namespace upload_file_minicrashpad

#endif  // CRASH_HTTP_BODY_FILE_WIN_H_
