/*
 * Parses the trusted-list JSON into a map from serial to key digest. It also decides whether a
 * module's signature resource and trusted-list resource form a validly signed list. The
 * verification itself is passed in as a callable, so this code uses no platform API. That callable
 * runs only after the cheaper structural checks pass.
 */
#include "install_util/trust_verifier_base.h"

#include "base/base64.h"
#include "base/hex.h"
#include "base/json_reader.h"
#include "base/json_value.h"
#include "base/log_statement.h"
#include "base/sha256.h"
#include "install_util/list_signing_keys.h"

namespace install_util {

namespace {

// The digest an entry names, or empty when its "pub_key" is missing or not 32 bytes of hex.
std::string PublicKeyDigestOf(const base::JsonValue& entry) {
  const base::JsonValue* pub_key = entry.FindPath("pub_key");
  std::string digest;
  // HexDecode output of any length other than 32 bytes is discarded; a 62-digit key, for example,
  // gives an empty digest rather than a short one.
  if (!pub_key || !pub_key->is_string() || !base::HexDecode(pub_key->GetString(), &digest) ||
      digest.size() != base::kSha256Size) {
    return std::string();
  }
  return digest;
}

}  // namespace

bool KorvelTrustVerifierBase::GetTrustedFiles(std::string_view json, TrustedFiles* trusted_files) {
  // The map is cleared first, so a failed parse leaves it empty instead of holding an earlier
  // list.
  trusted_files->clear();
  base::JsonValue root;
  std::string error;
  if (!base::ParseJson(json, &root, &error)) {
    LOG(WARNING) << "Failed to read json : " << error;
    return false;
  }
  const base::JsonValue* certificates = root.FindPath("trusted_info.certificates");
  if (!certificates || !certificates->is_array()) {
    LOG(WARNING) << "Incorrect format of json";
    return false;
  }
  for (const base::JsonValue& entry : certificates->GetArray()) {
    if (!entry.is_object()) continue;
    const base::JsonValue* id = entry.FindPath("id");
    std::string serial;
    if (!id || !id->is_string() || !base::Base64Decode(id->GetString(), &serial)) continue;
    // emplace never overwrites, so a duplicate serial keeps the digest of its first entry.
    trusted_files->emplace(std::move(serial), PublicKeyDigestOf(entry));
  }
  return true;
}

TrustedListStatus CheckTrustedListResources(std::string_view signature_resource, std::string_view trusted_list,
                                            const SignedDataVerifier& verify) {
  // A resource no longer than the header holds no signature bytes after the key index.
  if (signature_resource.size() <= kSignatureResourceHeaderSize) return TrustedListStatus::kMissingSignature;
  if (trusted_list.empty()) return TrustedListStatus::kMissingTrustedList;
  const std::string key = GetListSigningKey(signature_resource);
  if (key.empty()) return TrustedListStatus::kMissingKey;
  // The signature is everything after the header, and the whole trusted list is the signed data.
  if (!verify(signature_resource.substr(kSignatureResourceHeaderSize), key, trusted_list)) {
    return TrustedListStatus::kBadSignature;
  }
  return TrustedListStatus::kValid;
}

}  // namespace install_util
