// Destinations of a download: the body arrives block by block and may be thrown away to start over.
#ifndef INSTALLER_UTIL_BYTE_SINK_H_
#define INSTALLER_UTIL_BYTE_SINK_H_

#include <cstddef>
#include <cstdint>
#include <string>

namespace installer {

class ByteSink {
 public:
  virtual bool Write(const void* data, size_t size) = 0;
  // Drops everything accepted so far.
  virtual bool Reset() = 0;
  virtual ~ByteSink() = default;

  // Bytes accepted since the last reset.
  uint32_t count() const { return count_; }

 protected:
  uint32_t count_ = 0;
};

// Collects the body in memory.
class StringByteSink : public ByteSink {
 public:
  bool Write(const void* data, size_t size) override;
  bool Reset() override;

  std::string& bytes() { return bytes_; }

 private:
  std::string bytes_;
};

}  // namespace installer

#endif  // INSTALLER_UTIL_BYTE_SINK_H_
