// The trusted list comes out of a downloaded module, checked only by its signature. Reading any text
// must not fault, and the list it yields holds nothing but well-formed entries. The Base64 decoder
// it relies on accepts only canonical text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "base/base64.h"
#include "install_util/trust_verifier_base.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  // A digest of one byte is something the reader can never produce: it must be gone.
  install_util::TrustedFiles files = {{"stale", "x"}};
  const bool read = install_util::KorvelTrustVerifierBase::GetTrustedFiles(text, &files);
  if (!read && !files.empty()) std::abort();
  for (const auto& entry : files) {
    if (!entry.second.empty() && entry.second.size() != 32) std::abort();
  }
  std::string bytes;
  if (base::Base64Decode(text, &bytes) && base::Base64Encode(bytes) != text) std::abort();
  return 0;
}
