// A byte sink that writes into a file it does not own.
#ifndef INSTALLER_UTIL_FILE_BYTE_SINK_WIN_H_
#define INSTALLER_UTIL_FILE_BYTE_SINK_WIN_H_

#include <windows.h>

#include "installer/util/byte_sink.h"

namespace installer {

class FileByteSink : public ByteSink {
 public:
  // Writes to a file (WriteFile's form); replaceable for tests.
  using WriteFunction = BOOL(WINAPI*)(HANDLE file, LPCVOID data, DWORD size, LPDWORD written, LPOVERLAPPED overlapped);

  explicit FileByteSink(HANDLE file) : file_(file), write_(&::WriteFile) {}

  // Counts the block only when all of it was written. A block written in part is cut off the file
  // again, so that the file always ends where the count does (a kept partial file resumes there).
  bool Write(const void* data, size_t size) override;
  // Truncates the file to nothing and writes on from its start.
  bool Reset() override;

  void set_write_function_for_testing(WriteFunction write) { write_ = write; }

 private:
  HANDLE file_;
  WriteFunction write_;
};

}  // namespace installer

#endif  // INSTALLER_UTIL_FILE_BYTE_SINK_WIN_H_
