/*
 * Turns a seed into the JSON text of its file. The body goes in as Base64 because its bytes need
 * not be valid text.
 */
#include "installer/util/variations_seed.h"

#include "base/base64.h"
#include "base/json_writer.h"

namespace installer {

std::string SerializeVariationsSeed(const VariationsSeed& seed) {
  return base::WriteJsonStringObject({
      {"variations_seed_base64", base::Base64Encode(seed.body)},
      {"variations_seed_signature", seed.signature},
      {"variations_last_modified_time", seed.last_modified},
      {"variations_country", seed.country},
  });
}

}  // namespace installer
