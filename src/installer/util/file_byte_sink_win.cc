#include "installer/util/file_byte_sink_win.h"

namespace installer {

bool FileByteSink::Write(const void* data, size_t size) {
  DWORD written = 0;
  if (!::WriteFile(file_, data, static_cast<DWORD>(size), &written, nullptr) || written != size) return false;
  count_ += static_cast<uint32_t>(size);
  return true;
}

bool FileByteSink::Reset() {
  ::SetFilePointer(file_, 0, nullptr, FILE_BEGIN);
  count_ = 0;
  return ::SetEndOfFile(file_) != FALSE;
}

}  // namespace installer
