// The trusted list a setup archive carries, in the forms the distributor's signing tool writes and
// reads: the JSON text, the signature file that names a list key, and the table of list keys.
#ifndef TOOLS_SIGN_TRUSTED_LIST_TRUSTED_LIST_H_
#define TOOLS_SIGN_TRUSTED_LIST_TRUSTED_LIST_H_

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace sign_trusted_list {

using Bytes = std::vector<uint8_t>;

// The installer knows ten list keys; a signature file naming any other index is refused.
inline constexpr unsigned kMaxListKeyIndex = 9;
// Two bytes of key index and at least one byte of signature.
inline constexpr size_t kMinSignatureFileSize = 3;

// One trusted certificate: its serial number, most significant byte first, and the SHA-256 digest of
// its public key bits as 64 hex digits (empty: any key with that serial).
struct TrustedEntry {
  Bytes serial;
  std::string pub_key;
};

// Standard Base64 with padding. Decoding is strict: whole groups of four, padding only at the end.
std::string EncodeBase64(const Bytes& bytes);
bool DecodeBase64(std::string_view text, Bytes* bytes);

std::string ToUpperHex(const Bytes& bytes);
// Exactly 64 hex digits, either case.
bool IsSha256Hex(std::string_view text);

// "SERIAL_BASE64" or "SERIAL_BASE64:PUBKEY_HEX".
bool ParseEntrySpec(std::string_view spec, TrustedEntry* entry, std::string* error);

// A list the installer reads as meant: at least one entry, no empty serial, no serial twice (the
// installer keeps the first of two and would silently ignore the other), digests of 64 hex digits.
bool CheckEntries(const std::vector<TrustedEntry>& entries, std::string* error);

// {"trusted_info":{"certificates":[{"id":"...","pub_key":"..."},...]}} in entry order, on one line
// without a final line break; an entry without a digest has no "pub_key" member.
std::string WriteTrustedListJson(const std::vector<TrustedEntry>& entries);

// The signature file: the key index as unsigned 16-bit little-endian, then the signature bytes.
Bytes BuildSignatureFile(uint16_t key_index, const Bytes& signature);
struct SignatureFile {
  uint16_t key_index = 0;
  Bytes signature;
};
// Fails on a file shorter than kMinSignatureFileSize. The index is not range-checked here.
bool ParseSignatureFile(const Bytes& file, SignatureFile* parsed, std::string* error);

// The key table: "INDEX BASE64-DER-SubjectPublicKeyInfo" lines; blank lines and lines starting with
// "#" are skipped. Fails, naming the line, on anything else and on an index given twice.
bool ParseKeyTable(std::string_view text, std::map<unsigned, Bytes>* keys, std::string* error);

}  // namespace sign_trusted_list

#endif  // TOOLS_SIGN_TRUSTED_LIST_TRUSTED_LIST_H_
