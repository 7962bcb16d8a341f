/*
 * Fills a buffer from /dev/urandom, retrying reads interrupted by a signal. It reports success
 * only when every requested byte arrived.
 */
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "crash/http_multipart.h"

namespace upload_file_minicrashpad {

bool SystemRandomBytes(void* buffer, size_t length) {
  const int fd = open("/dev/urandom", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  auto* bytes = static_cast<uint8_t*>(buffer);
  while (length != 0) {
    const ssize_t read_count = read(fd, bytes, length);
    if (read_count < 0 && errno == EINTR) continue;
    // End of file or any other error stops the loop, leaving |length| above 0, so false is
    // returned.
    if (read_count <= 0) break;
    bytes += read_count;
    length -= static_cast<size_t>(read_count);
  }
  close(fd);
  return length == 0;
}

}  // namespace upload_file_minicrashpad
