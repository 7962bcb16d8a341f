// A byte sink that writes into a file it does not own.
#ifndef INSTALLER_UTIL_FILE_BYTE_SINK_WIN_H_
#define INSTALLER_UTIL_FILE_BYTE_SINK_WIN_H_

#include <windows.h>

#include "installer/util/byte_sink.h"

namespace installer {

class FileByteSink : public ByteSink {
 public:
  explicit FileByteSink(HANDLE file) : file_(file) {}

  // Counts the block only when all of it was written.
  bool Write(const void* data, size_t size) override;
  // Truncates the file to nothing and writes on from its start.
  bool Reset() override;

 private:
  HANDLE file_;
};

}  // namespace installer

#endif  // INSTALLER_UTIL_FILE_BYTE_SINK_WIN_H_
