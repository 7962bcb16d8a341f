// The crash filter fixes up a dump file it has just had the system write; the fix-up takes nothing
// in it on trust. Whatever the bytes (the first one is the expected annotation count, the rest the
// file), it must not fault, must stay inside the file, and either changes nothing (false) or writes
// exactly the dictionary position and the entries (true).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "crash/crashpad_info_stream.h"

namespace {

class MemoryDumpFile : public upload_file_minicrashpad::DumpFileAccess {
 public:
  explicit MemoryDumpFile(std::string bytes) : bytes_(std::move(bytes)) {}

  bool ReadAt(uint64_t position, void* buffer, size_t length) override {
    if (!Inside(position, length)) return false;
    std::memcpy(buffer, bytes_.data() + position, length);
    return true;
  }
  bool WriteAt(uint64_t position, const void* buffer, size_t length) override {
    if (!Inside(position, length)) std::abort();  // positions come from what was read and checked
    std::memcpy(&bytes_[position], buffer, length);
    written_ += length;
    return true;
  }

  const std::string& bytes() const { return bytes_; }
  size_t written() const { return written_; }

 private:
  bool Inside(uint64_t position, size_t length) const {
    return position <= bytes_.size() && length <= bytes_.size() - position;
  }

  std::string bytes_;
  size_t written_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint32_t count = data[0];
  const std::string before(reinterpret_cast<const char*>(data) + 1, size - 1);
  MemoryDumpFile file(before);
  const bool fixed = upload_file_minicrashpad::FixUpCrashpadInfoStream(&file, count);
  if (!fixed && (file.written() != 0 || file.bytes() != before)) std::abort();
  if (fixed && file.written() != 4 + 8 * size_t{count}) std::abort();
  return 0;
}
