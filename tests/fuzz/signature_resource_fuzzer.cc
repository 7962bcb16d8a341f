// The signature resource and the trusted list of a downloaded module reach the key lookup before
// anything is verified. Input: a 16-bit little-endian length, that many bytes of signature resource
// (fewer when the input ends), then the trusted list. Whatever the bytes, the lookup must not fault,
// must name a key only for an index below ten, and must hand the signature check exactly the bytes
// after the index, the looked-up key and the whole list.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "install_util/list_signing_keys.h"
#include "install_util/trust_verifier_base.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const size_t wanted = data[0] | (static_cast<size_t>(data[1]) << 8);
  const std::string input(reinterpret_cast<const char*>(data + 2), size - 2);
  const std::string resource = input.substr(0, wanted);
  const std::string trusted_list = input.substr(resource.size());

  const std::string key = install_util::GetListSigningKey(resource);
  const size_t index = resource.size() >= 2 ? static_cast<uint8_t>(resource[0]) |
                                                  (static_cast<size_t>(static_cast<uint8_t>(resource[1])) << 8)
                                            : SIZE_MAX;
  if (key.empty() != (index >= install_util::kListSigningKeyCount)) std::abort();
  if (!key.empty() && key.size() != 162) std::abort();

  bool called = false;
  const bool verdict = (size & 1) != 0;
  const auto verify = [&](std::string_view signature, std::string_view public_key, std::string_view list) {
    called = true;
    if (signature != std::string_view(resource).substr(2) || signature.empty()) std::abort();
    if (public_key != key || list != trusted_list) std::abort();
    return verdict;
  };
  const install_util::TrustedListStatus status =
      install_util::CheckTrustedListResources(resource, trusted_list, verify);
  using Status = install_util::TrustedListStatus;
  if (called != (status == Status::kValid || status == Status::kBadSignature)) std::abort();
  if (called && (status == Status::kValid) != verdict) std::abort();
  if ((status == Status::kMissingSignature) != (resource.size() <= 2)) std::abort();
  return 0;
}
