#include "installer/util/file_byte_sink_win.h"

namespace installer {

bool FileByteSink::Write(const void* data, size_t size) {
  DWORD written = 0;
  const bool wrote = write_(file_, data, static_cast<DWORD>(size), &written, nullptr) != FALSE;
  if (wrote && written == size) {
    count_ += static_cast<uint32_t>(size);
    return true;
  }
  if (written != 0) {
    // Back to the counted end. A write that claimed success wrote less because the volume is full.
    const DWORD error = wrote ? static_cast<DWORD>(ERROR_DISK_FULL) : ::GetLastError();
    LARGE_INTEGER end = {};
    end.QuadPart = count_;
    ::SetFilePointerEx(file_, end, nullptr, FILE_BEGIN);
    ::SetEndOfFile(file_);
    ::SetLastError(error);
  }
  return false;
}

bool FileByteSink::Reset() {
  ::SetFilePointer(file_, 0, nullptr, FILE_BEGIN);
  count_ = 0;
  return ::SetEndOfFile(file_) != FALSE;
}

}  // namespace installer
