// A downloaded experiment seed (variations or ABT configuration) and the small JSON file in which
// the browser's setup picks it up.
#ifndef INSTALLER_UTIL_VARIATIONS_SEED_H_
#define INSTALLER_UTIL_VARIATIONS_SEED_H_

#include <string>

namespace installer {

// Response headers that carry the seed's metadata.
inline constexpr char kSeedSignatureHeader[] = "X-Seed-Signature";
inline constexpr char kSeedLastModifiedHeader[] = "Last-Modified";
inline constexpr char kSeedCountryHeader[] = "X-Country";

struct VariationsSeed {
  std::string body;           // the response body, opaque bytes
  std::string signature;      // X-Seed-Signature, as received
  std::string last_modified;  // Last-Modified, as received; empty when absent
  std::string country;        // X-Country, as received; empty when absent
};

// The seed file's text: a pretty-printed JSON object with the members "variations_seed_base64"
// (the body in padded Base64), "variations_seed_signature", "variations_last_modified_time" and
// "variations_country", in this order.
std::string SerializeVariationsSeed(const VariationsSeed& seed);

}  // namespace installer

#endif  // INSTALLER_UTIL_VARIATIONS_SEED_H_
