// An installer file can be stamped by anyone who has a copy. Both tag readers take arbitrary bytes:
// they must not fault or read outside the buffer, and a tag is always a piece of the file.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "install_util/tag_extractor.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A copy of exactly |size| bytes, so that ASan sees any read past the end.
  const std::string file(reinterpret_cast<const char*>(data), size);
  const std::string_view bytes(file);
  const std::string tag = install_util::ExtractTagFromFakeCertificate(bytes, L"fuzz.exe");
  if (tag.size() > size) std::abort();
  const std::string block = install_util::ExtractTagFromAppendedBlock(bytes);
  if (block.size() > size || (!block.empty() && bytes.find(block) == std::string_view::npos)) std::abort();
  return 0;
}
