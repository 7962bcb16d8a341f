// Writes and reads the distribution tag of a signed Windows program. Two carriers exist:
//  - a tag certificate: an extra, unsigned certificate in the certificates of the Authenticode
//    signature (the first entry of the certificate table), whose to-be-signed part starts with a
//    fixed 110-byte prefix and whose first extension value holds a 16-bit big-endian length and
//    the tag;
//  - an appended block: "Kact", a 16-bit big-endian length and the tag, placed at the first 8-byte
//    boundary after the signature's DER and covered by the certificate table.
// Neither changes the Authenticode digest, which skips the certificate table.
#ifndef TOOLS_STAMP_TAG_TAG_STAMPER_H_
#define TOOLS_STAMP_TAG_TAG_STAMPER_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "der.h"

namespace stamp_tag {

inline constexpr size_t kMaxTagSize = 0xFFFF;

// The DER that starts the to-be-signed part of every tag certificate.
const Bytes& TagCertificatePrefix();

// Where the certificate table of a PE file is and where its directory entry lives.
struct CertTableLocation {
  bool pe32_plus = false;
  size_t checksum_field = 0;   // file offset of the optional header's CheckSum
  size_t directory_entry = 0;  // file offset of the certificate-table directory entry
  uint32_t offset = 0;         // the table's file offset (0 when unsigned)
  uint32_t size = 0;
};

// Fails (with a message) when the file is not a PE file or the table lies outside the file.
bool LocateCertTable(const Bytes& file, CertTableLocation* location, std::string* error);

// The complete DER of a tag certificate carrying `tag` (at most kMaxTagSize bytes).
Bytes BuildTagCertificate(const std::string& tag);

// Returns a copy of `signed_file` whose signature carries exactly one tag certificate with `tag`
// (earlier tag certificates are removed). Every enclosing length, the table's entry and directory
// sizes and a non-zero PE checksum are updated. False with a message on any problem.
bool StampCertificateTag(const Bytes& signed_file, const std::string& tag, Bytes* out, std::string* error);

// Returns a copy of `signed_file` with the appended block set to `tag` (replacing an earlier one).
bool StampAppendedTag(const Bytes& signed_file, const std::string& tag, Bytes* out, std::string* error);

// The concatenated tags of all tag certificates, found by the same walk the installer makes.
// False with a message when the table is missing or malformed; true with an empty tag when the
// signature has no tag certificate.
bool ReadCertificateTag(const Bytes& file, std::string* tag, std::string* error);

// The appended block's tag (without one trailing zero byte), or nothing when there is no block.
std::optional<std::string> ReadAppendedTag(const Bytes& file);

// The PE checksum of `file` as the loader computes it (the CheckSum field counts as zero).
uint32_t ComputePeChecksum(const Bytes& file, size_t checksum_field);

}  // namespace stamp_tag

#endif  // TOOLS_STAMP_TAG_TAG_STAMPER_H_
