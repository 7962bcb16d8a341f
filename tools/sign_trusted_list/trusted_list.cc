/*
 * Holds the text and byte formats the tool reads and writes: Base64 and uppercase hex through the
 * base library, the SERIAL[:DIGEST] form of --entry, the checks a list must pass, the compact
 * TRUSTED.JSON layout, the two-byte little-endian index in front of a signature, and the "INDEX
 * BASE64" key table.
 */
#include "trusted_list.h"

#include <set>

#include "base/base64.h"
#include "base/hex.h"

namespace sign_trusted_list {
namespace {

bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Trailing carriage returns are dropped too, so a key table saved with CRLF line ends parses like
// one with LF.
std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
  return text;
}

}  // namespace

std::string EncodeBase64(const Bytes& bytes) {
  return base::Base64Encode(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

bool DecodeBase64(std::string_view text, Bytes* bytes) {
  // Cleared first, so a failed decode leaves |bytes| empty.
  bytes->clear();
  std::string decoded;
  if (!base::Base64Decode(text, &decoded)) return false;
  bytes->assign(decoded.begin(), decoded.end());
  return true;
}

std::string ToUpperHex(const Bytes& bytes) {
  return base::HexEncodeUpper(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

bool IsSha256Hex(std::string_view text) {
  if (text.size() != 64) return false;
  for (char c : text) {
    if (!IsHexDigit(c)) return false;
  }
  return true;
}

bool ParseEntryArgument(std::string_view argument, TrustedEntry* entry, std::string* error) {
  // Only the first colon splits: "AQ==:..." gives serial {0x01}; with no colon the whole argument
  // is the serial and the entry has no digest.
  const size_t colon = argument.find(':');
  const std::string_view serial = argument.substr(0, colon);
  *entry = TrustedEntry();
  if (!DecodeBase64(serial, &entry->serial) || entry->serial.empty()) {
    *error = "'" + std::string(serial) + "' is not a serial number in Base64";
    return false;
  }
  if (colon == std::string_view::npos) return true;
  const std::string_view pub_key = argument.substr(colon + 1);
  if (!IsSha256Hex(pub_key)) {
    *error = "'" + std::string(pub_key) + "' is not a SHA-256 digest of 64 hex digits";
    return false;
  }
  // The digest is kept in the case it was given, while entries read from certificates always carry
  // uppercase.
  entry->pub_key = std::string(pub_key);
  return true;
}

bool CheckEntries(const std::vector<TrustedEntry>& entries, std::string* error) {
  if (entries.empty()) {
    *error = "the list has no certificates: every setup archive signed with it would be refused";
    return false;
  }
  std::set<Bytes> serials;
  for (const TrustedEntry& entry : entries) {
    if (entry.serial.empty()) {
      *error = "a certificate has an empty serial number";
      return false;
    }
    if (!entry.pub_key.empty() && !IsSha256Hex(entry.pub_key)) {
      *error = "serial " + EncodeBase64(entry.serial) + ": public key digest is not 64 hex digits";
      return false;
    }
    // Serials are compared as bytes, so two entries with one serial are refused even when their
    // digests differ.
    if (!serials.insert(entry.serial).second) {
      *error = "serial " + EncodeBase64(entry.serial) + " is listed twice";
      return false;
    }
  }
  return true;
}

std::string WriteTrustedListJson(const std::vector<TrustedEntry>& entries) {
  std::string json = "{\"trusted_info\":{\"certificates\":[";
  for (size_t i = 0; i < entries.size(); ++i) {
    if (i > 0) json += ',';
    json += "{\"id\":\"" + EncodeBase64(entries[i].serial) + "\"";
    // Base64 and hex digits need no JSON escaping, so the text is built directly: one entry with
    // serial {0x01} and no digest gives {"trusted_info":{"certificates":[{"id":"AQ=="}]}}.
    if (!entries[i].pub_key.empty()) json += ",\"pub_key\":\"" + entries[i].pub_key + "\"";
    json += '}';
  }
  json += "]}}";
  return json;
}

Bytes BuildSignatureFile(uint16_t key_index, const Bytes& signature) {
  // Little-endian: index 258 is stored as 0x02 then 0x01.
  Bytes file = {static_cast<uint8_t>(key_index & 0xff), static_cast<uint8_t>(key_index >> 8)};
  file.insert(file.end(), signature.begin(), signature.end());
  return file;
}

bool ParseSignatureFile(const Bytes& file, SignatureFile* parsed, std::string* error) {
  if (file.size() < kMinSignatureFileSize) {
    *error = "signature file is " + std::to_string(file.size()) + " bytes; it needs a 2-byte key index and a signature";
    return false;
  }
  // Every byte after the two-byte index is the signature, whatever its length beyond the minimum.
  parsed->key_index = static_cast<uint16_t>(file[0] | file[1] << 8);
  parsed->signature.assign(file.begin() + 2, file.end());
  return true;
}

bool ParseKeyTable(std::string_view text, std::map<unsigned, Bytes>* keys, std::string* error) {
  keys->clear();
  unsigned line_number = 0;
  // Line numbers count blank and comment lines too, and a last line with no newline is still read.
  while (!text.empty()) {
    const size_t end = text.find('\n');
    const std::string_view line = TrimBlanks(text.substr(0, end));
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    ++line_number;
    if (line.empty() || line.front() == '#') continue;
    const std::string where = "key table line " + std::to_string(line_number) + ": ";
    const size_t blank = line.find_first_of(" \t");
    const std::string_view index_text = line.substr(0, blank);
    const std::string_view key_text =
        blank == std::string_view::npos ? std::string_view() : TrimBlanks(line.substr(blank));
    unsigned index = 0;
    // Five digits at most cannot overflow; the 0xffff bound matches the signature file's 16-bit
    // index, and the narrower range is checked by the verify command.
    bool index_ok = !index_text.empty() && index_text.size() <= 5;
    for (char c : index_text) {
      if (c < '0' || c > '9') index_ok = false;
      index = index * 10 + static_cast<unsigned>(c - '0');
    }
    if (!index_ok || index > 0xffff) {
      *error = where + "not an \"INDEX BASE64\" line";
      return false;
    }
    Bytes key;
    // The key is only checked as non-empty Base64 here; VerifyList decodes it as a key.
    if (key_text.empty() || !DecodeBase64(key_text, &key)) {
      *error = where + "key " + std::to_string(index) + " is not Base64";
      return false;
    }
    if (!keys->emplace(index, std::move(key)).second) {
      *error = where + "key " + std::to_string(index) + " is given twice";
      return false;
    }
  }
  return true;
}

}  // namespace sign_trusted_list
