/*
 * Streams a caller-owned file handle through ReadFile, rewinding to the first byte on the first
 * read. Any failure is latched, so every later call returns -1 without touching the file.
 */
#include "crash/http_body_file_win.h"

#include <algorithm>

#include "base/log_statement.h"

namespace upload_file_minicrashpad {

FileReaderHttpBodyStream::FileReaderHttpBodyStream(HANDLE file) : file_(file) {}

int64_t FileReaderHttpBodyStream::GetBytesBuffer(uint8_t* buffer, size_t max_length) {
  if (failed_) return -1;
  if (!started_) {
    // Each stream reads the whole file, whatever an earlier one left the file position at.
    LARGE_INTEGER start = {};
    if (!::SetFilePointerEx(file_, start, nullptr, FILE_BEGIN)) {
      LOG_ERROR_WITH_CODE(::GetLastError()) << "SetFilePointerEx";
      failed_ = true;
      return -1;
    }
    started_ = true;
  }
  // The request is capped at 0x7FFFFFFF so it fits a DWORD. A short read is passed on as is, and a
  // read of 0 at end of file ends the stream.
  const DWORD wanted = static_cast<DWORD>(std::min<size_t>(max_length, 0x7FFFFFFF));
  DWORD read = 0;
  if (!::ReadFile(file_, buffer, wanted, &read, nullptr)) {
    LOG_ERROR_WITH_CODE(::GetLastError()) << "ReadFile";
    failed_ = true;
    return -1;
  }
  return read;
}

}  // namespace upload_file_minicrashpad
