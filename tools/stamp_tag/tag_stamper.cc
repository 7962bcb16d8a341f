/*
 * Rewrites the Authenticode signature at the end of a PE file so that it carries a distribution
 * tag in one of two places: a self-built certificate added to the PKCS#7 certificate set, or a
 * "Kact" block placed after the signature inside the certificate table. LocateCertTable finds the
 * table through the PE optional header. ParseSignature checks that the table ends the file and
 * records the first entry's SignedData as element offsets. The stamp functions rebuild only the
 * table bytes, and ReplaceCertTable splices them in and fixes the directory size and checksum. The
 * read functions repeat the installer's walk over the same bytes.
 */
#include "tag_stamper.h"

#include <algorithm>
#include <cstring>

namespace stamp_tag {

namespace {

// Entry type read from bytes 6 and 7 of the 8-byte entry header, after the u32 length and the u16
// revision.
constexpr uint16_t kCertTypePkcsSignedData = 2;
constexpr size_t kPrefixSize = 110;
constexpr char kBlockMarker[] = {'K', 'a', 'c', 't'};
// Marker plus a 16-bit big-endian tag length, six bytes in all.
constexpr size_t kBlockHeaderSize = sizeof(kBlockMarker) + 2;

// id-signedData, 1.2.840.113549.1.7.2.
const Bytes kSignedDataOid = {0x06, 0x09, 0x2a, 0x86, 0x48, 0x86, 0xf7, 0x0d, 0x01, 0x07, 0x02};

// PE fields are little-endian; the caller must make sure at+1 or at+3 lies inside the buffer.
uint16_t ReadU16(const Bytes& d, size_t at) { return static_cast<uint16_t>(d[at] | d[at + 1] << 8); }
uint32_t ReadU32(const Bytes& d, size_t at) {
  return static_cast<uint32_t>(d[at]) | static_cast<uint32_t>(d[at + 1]) << 8 | static_cast<uint32_t>(d[at + 2]) << 16 |
         static_cast<uint32_t>(d[at + 3]) << 24;
}
void WriteU32(Bytes* d, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) (*d)[at + i] = static_cast<uint8_t>(value >> (8 * i));
}
// Example: AlignUp8(13) is 16, and AlignUp8(16) stays 16.
size_t AlignUp8(size_t value) { return (value + 7) & ~static_cast<size_t>(7); }
void PadTo8(Bytes* bytes) { bytes->resize(AlignUp8(bytes->size()), 0); }

// Both tag forms store their length most significant byte first; only the low 16 bits are kept,
// and CheckTagSize bounds the value first.
Bytes BigEndian16(size_t value) { return {static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)}; }

// The signature as it sits in the first entry of a certificate table that ends the file.
struct SignatureLayout {
  CertTableLocation table;
  // Read from the original file, so later code can tell whether the old entry counted its padding
  // or the data after it.
  uint32_t entry_length = 0;             // the entry header's own length field
  DerElement blob;                       // the signature's ContentInfo, offsets into the file
  size_t entry_end = 0;                  // the 8-byte boundary after the signature, clamped to the table's end
  std::vector<DerElement> content_info;  // content type, [0] content
  std::vector<DerElement> signed_data;   // version, digest algorithms, content, [0] certificates...
  size_t table_end() const { return static_cast<size_t>(table.offset) + table.size; }
};

// Each check relies on the ones before it: the table must exist, end the file and hold an 8-byte
// header of type 2 whose length fits the table. The blob must be a SEQUENCE whose ContentInfo
// starts with the id-signedData OID and a [0] holding exactly one SEQUENCE with at least four
// children, the first three being INTEGER, SET and SEQUENCE.
bool ParseSignature(const Bytes& file, SignatureLayout* layout, std::string* error) {
  if (!LocateCertTable(file, &layout->table, error)) return false;
  const CertTableLocation& table = layout->table;
  if (table.offset == 0 || table.size == 0) {
    *error = "the file is not signed: it has no certificate table";
    return false;
  }
  if (layout->table_end() != file.size()) {
    *error = "the certificate table does not end the file; sign the file again before stamping it";
    return false;
  }
  if (table.size < 8) {
    *error = "the certificate table is too short for an entry";
    return false;
  }
  layout->entry_length = ReadU32(file, table.offset);
  if (ReadU16(file, table.offset + 6) != kCertTypePkcsSignedData) {
    *error = "the first certificate table entry is not a PKCS#7 signature";
    return false;
  }
  if (layout->entry_length < 8 || layout->entry_length > table.size) {
    *error = "the first certificate table entry's length does not fit the table";
    return false;
  }
  // The limit is the entry length, so the blob may end before it and leave padding or other data
  // inside the entry.
  if (!ReadDerElement(file, table.offset + 8, table.offset + layout->entry_length, &layout->blob) ||
      layout->blob.tag != 0x30) {
    *error = "the signature in the certificate table is not a DER SEQUENCE";
    return false;
  }
  std::vector<DerElement> explicit_content;
  const DerElement& blob = layout->blob;
  std::vector<DerElement>& content_info = layout->content_info;
  std::vector<DerElement>& signed_data = layout->signed_data;
  // content_info[0] is compared as a whole element, header included, against kSignedDataOid.
  if (!ReadDerChildren(file, blob.content_offset(), blob.end(), &content_info) || content_info.size() < 2 ||
      content_info[0].end() - content_info[0].offset != kSignedDataOid.size() ||
      !std::equal(kSignedDataOid.begin(), kSignedDataOid.end(),
                  file.begin() + static_cast<std::ptrdiff_t>(content_info[0].offset)) ||
      content_info[1].tag != 0xa0 ||
      !ReadDerChildren(file, content_info[1].content_offset(), content_info[1].end(), &explicit_content) ||
      explicit_content.size() != 1 || explicit_content[0].tag != 0x30 ||
      !ReadDerChildren(file, explicit_content[0].content_offset(), explicit_content[0].end(), &signed_data) ||
      signed_data.size() < 4 || signed_data[0].tag != 0x02 || signed_data[1].tag != 0x31 ||
      signed_data[2].tag != 0x30) {
    *error = "the signature is not a PKCS#7 SignedData structure";
    return false;
  }
  // Example: with the table at 1000 and a blob ending at 2509, 8 + 2509 - 1008 = 1509, which
  // aligns to 1512, so entry_end is 2512, or the file end when the table stops earlier.
  layout->entry_end =
      std::min(table.offset + AlignUp8(8 + layout->blob.end() - (table.offset + 8)), layout->table_end());
  return true;
}

// True when the certificate's to-be-signed part starts with the tag certificate prefix.
bool IsTagCertificate(const Bytes& data, const DerElement& certificate) {
  // The first child of a Certificate is its TBSCertificate; the prefix covers every TBS field
  // before the public key, so each certificate built by BuildTagCertificate matches it byte for
  // byte.
  DerElement tbs;
  if (!ReadDerElement(data, certificate.content_offset(), certificate.end(), &tbs)) return false;
  const Bytes& prefix = TagCertificatePrefix();
  return tbs.content_size >= prefix.size() &&
         std::equal(prefix.begin(), prefix.end(), data.begin() + static_cast<std::ptrdiff_t>(tbs.content_offset()));
}

// A "Kact" block followed only by zero padding, at `at` up to `end`.
bool IsAppendedBlock(const Bytes& file, size_t at, size_t end) {
  // Example: length bytes 00 0A give a block of 6 + 10 = 16 bytes, and only zeros may follow it up
  // to end.
  if (end - at < kBlockHeaderSize || std::memcmp(&file[at], kBlockMarker, sizeof(kBlockMarker)) != 0) return false;
  const size_t block_end = at + kBlockHeaderSize + (static_cast<size_t>(file[at + 4]) << 8 | file[at + 5]);
  if (block_end > end) return false;
  return std::all_of(file.begin() + static_cast<std::ptrdiff_t>(block_end),
                     file.begin() + static_cast<std::ptrdiff_t>(end), [](uint8_t b) { return b == 0; });
}

// Replaces [table.offset, end of file) with `table_bytes` and updates the directory and checksum.
Bytes ReplaceCertTable(const Bytes& file, const CertTableLocation& table, const Bytes& table_bytes) {
  // Keeps everything before the table and drops the old table, so the new table again ends the
  // file; the directory's size field is the second u32 of its entry.
  Bytes out(file.begin(), file.begin() + table.offset);
  Append(&out, table_bytes);
  WriteU32(&out, table.directory_entry + 4, static_cast<uint32_t>(table_bytes.size()));
  // A zero checksum means the linker did not set one; the loader only checks drivers anyway.
  if (ReadU32(out, table.checksum_field) != 0)
    WriteU32(&out, table.checksum_field, ComputePeChecksum(out, table.checksum_field));
  return out;
}

bool CheckTagSize(const std::string& tag, std::string* error) {
  // The bound keeps the 16-bit length prefix written by BigEndian16 from losing bits.
  if (tag.size() <= kMaxTagSize) return true;
  *error =
      "the tag is " + std::to_string(tag.size()) + " bytes long; at most " + std::to_string(kMaxTagSize) + " bytes fit";
  return false;
}

// The installer's walk: "enter" moves inside an element and narrows the end to it, "skip" moves
// past it. Tags are not checked.
struct Cursor {
  // A reference, so the buffer has to outlive the cursor.
  const Bytes& data;
  size_t pos;
  size_t end;

  // After Enter, every later step stays inside the entered element, because end shrinks to it.
  bool Enter() {
    DerElement e;
    if (!ReadDerElement(data, pos, end, &e)) return false;
    pos = e.content_offset();
    end = e.end();
    return true;
  }
  bool Skip() {
    DerElement e;
    if (!ReadDerElement(data, pos, end, &e)) return false;
    pos = e.end();
    return true;
  }
};

// The tag of one tag certificate as the installer reads it; empty when the walk fails.
std::string TagOfCertificate(const Bytes& file, size_t start, size_t end) {
  // The walk enters the Certificate and the TBSCertificate, skips the seven fields from version
  // through the public key, enters [3], the extension list and its first extension, skips the OID
  // and the critical flag, and enters the OCTET STRING. Tags are not checked, so only the first
  // extension is read, and field order must match BuildTagCertificate.
  Cursor c{file, start, end};
  if (!c.Enter() || !c.Enter()) return {};
  for (int i = 0; i < 7; ++i) {
    if (!c.Skip()) return {};
  }
  if (!c.Enter() || !c.Enter() || !c.Enter() || !c.Skip() || !c.Skip() || !c.Enter()) return {};
  // The octet string holds a 16-bit big-endian length followed by the tag bytes; a length running
  // past the octet string yields an empty tag.
  if (c.end - c.pos < 2) return {};
  const size_t length = static_cast<size_t>(file[c.pos]) << 8 | file[c.pos + 1];
  if (c.end - c.pos - 2 < length) return {};
  return std::string(file.begin() + static_cast<std::ptrdiff_t>(c.pos + 2),
                     file.begin() + static_cast<std::ptrdiff_t>(c.pos + 2 + length));
}

}  // namespace

// One static vector, built once and returned by reference, so each comparison and copy uses the
// same bytes.
const Bytes& TagCertificatePrefix() {
  // version 3, serial 1, sha256WithRSAEncryption, issuer CN "Dummy issuer", validity
  // 2013-01-01 10:00:00Z to 2013-04-01 10:00:00Z, subject CN "Dummy certificate".
  static const Bytes prefix = {
      0xa0, 0x03, 0x02, 0x01, 0x02, 0x02, 0x01, 0x01, 0x30, 0x0d, 0x06, 0x09, 0x2a, 0x86, 0x48, 0x86, 0xf7, 0x0d, 0x01,
      0x01, 0x0b, 0x05, 0x00, 0x30, 0x17, 0x31, 0x15, 0x30, 0x13, 0x06, 0x03, 0x55, 0x04, 0x03, 0x0c, 0x0c, 0x44, 0x75,
      0x6d, 0x6d, 0x79, 0x20, 0x69, 0x73, 0x73, 0x75, 0x65, 0x72, 0x30, 0x1e, 0x17, 0x0d, 0x31, 0x33, 0x30, 0x31, 0x30,
      0x31, 0x31, 0x30, 0x30, 0x30, 0x30, 0x30, 0x5a, 0x17, 0x0d, 0x31, 0x33, 0x30, 0x34, 0x30, 0x31, 0x31, 0x30, 0x30,
      0x30, 0x30, 0x30, 0x5a, 0x30, 0x1c, 0x31, 0x1a, 0x30, 0x18, 0x06, 0x03, 0x55, 0x04, 0x03, 0x0c, 0x11, 0x44, 0x75,
      0x6d, 0x6d, 0x79, 0x20, 0x63, 0x65, 0x72, 0x74, 0x69, 0x66, 0x69, 0x63, 0x61, 0x74, 0x65};
  return prefix;
}

bool LocateCertTable(const Bytes& file, CertTableLocation* location, std::string* error) {
  *location = CertTableLocation();
  // The u32 at offset 60 gives the position of the PE signature, which is why at least 64 bytes
  // are required.
  if (file.size() < 64 || file[0] != 'M' || file[1] != 'Z') {
    *error = "not a Windows program (no MZ header)";
    return false;
  }
  const size_t pe = ReadU32(file, 60);
  if (pe > file.size() || file.size() - pe < 24 + 2 || std::memcmp(&file[pe], "PE\0\0", 4) != 0) {
    *error = "not a Windows program (no PE header)";
    return false;
  }
  // The 4-byte signature and the 20-byte COFF header come before the optional header; its magic
  // selects PE32 (0x10B) or PE32+ (0x20B).
  const size_t optional = pe + 24;
  const uint16_t magic = ReadU16(file, optional);
  if (magic != 0x10B && magic != 0x20B) {
    *error = "unknown optional header magic";
    return false;
  }
  location->pe32_plus = magic == 0x20B;
  // Data directories start 96 bytes into a PE32 optional header and 112 into a PE32+ one, and the
  // checksum is at 64 in both. The certificate table is directory 4, and each directory takes 8
  // bytes, hence the +32.
  const size_t directories = optional + (location->pe32_plus ? 112 : 96);
  location->checksum_field = optional + 64;
  location->directory_entry = directories + 4 * 8;
  // The count of directories, the u32 just before them, must reach directory 4.
  if (file.size() < location->directory_entry + 8 || ReadU32(file, directories - 4) < 5) {
    *error = "the optional header has no certificate-table directory";
    return false;
  }
  location->offset = ReadU32(file, location->directory_entry);
  location->size = ReadU32(file, location->directory_entry + 4);
  // The sum is computed in 64 bits so that offset plus size cannot wrap.
  if (static_cast<uint64_t>(location->offset) + location->size > file.size()) {
    *error = "the certificate table reaches past the end of the file";
    return false;
  }
  // A zero offset or size still succeeds here; callers treat that case as an unsigned file.
  return true;
}

// Builds a whole Certificate SEQUENCE: the fixed prefix, an RSA public key, one non-critical
// extension whose OCTET STRING holds the 16-bit length and the tag bytes, the algorithm, and an
// all-zero signature. TagOfCertificate and IsTagCertificate depend on this exact layout.
Bytes BuildTagCertificate(const std::string& tag) {
  static const Bytes kRsaEncryption = {0x30, 0x0d, 0x06, 0x09, 0x2a, 0x86, 0x48, 0x86,
                                       0xf7, 0x0d, 0x01, 0x01, 0x01, 0x05, 0x00};
  static const Bytes kSha256WithRsa = {0x30, 0x0d, 0x06, 0x09, 0x2a, 0x86, 0x48, 0x86,
                                       0xf7, 0x0d, 0x01, 0x01, 0x0b, 0x05, 0x00};
  // 2.25.147690565124996348082272132596549024021: a UUID arc of our own for the tag extension.
  static const Bytes kTagExtensionOid = {0x06, 0x14, 0x69, 0x81, 0xde, 0x9c, 0x95, 0xc3, 0xcb, 0xa8, 0xea,
                                         0xb8, 0xef, 0x9b, 0x90, 0xf1, 0x9a, 0xfe, 0x85, 0x8f, 0xf2, 0x15};
  static const Bytes kCriticalFalse = {0x01, 0x01, 0x00};

  // A fixed 512-bit RSA public key: never used, it only has to parse.
  Bytes modulus{0x00, 0xc3};
  // The modulus INTEGER is 65 bytes long: a leading zero keeps it positive, then 64 bytes.
  for (int i = 1; i < 63; ++i) modulus.push_back(static_cast<uint8_t>(0x5a ^ (i * 37)));
  modulus.push_back(0x01);
  Bytes rsa_key = EncodeDer(0x02, modulus);
  Append(&rsa_key, EncodeDer(0x02, {0x01, 0x00, 0x01}));
  // BIT STRING content begins with its count of unused bits, here 0.
  Bytes key_bits{0x00};
  Append(&key_bits, EncodeDer(0x30, rsa_key));
  Bytes spki = kRsaEncryption;
  Append(&spki, EncodeDer(0x03, key_bits));

  Bytes value = BigEndian16(tag.size());
  value.insert(value.end(), tag.begin(), tag.end());
  Bytes extension = kTagExtensionOid;
  Append(&extension, kCriticalFalse);
  Append(&extension, EncodeDer(0x04, value));

  Bytes tbs = TagCertificatePrefix();
  Append(&tbs, EncodeDer(0x30, spki));
  Append(&tbs, EncodeDer(0xa3, EncodeDer(0x30, EncodeDer(0x30, extension))));

  Bytes signature(65, 0);  // unused-bits byte and a dummy signature of the modulus' size
  Bytes certificate = EncodeDer(0x30, tbs);
  Append(&certificate, kSha256WithRsa);
  Append(&certificate, EncodeDer(0x03, signature));
  return EncodeDer(0x30, certificate);
}

bool StampCertificateTag(const Bytes& signed_file, const std::string& tag, Bytes* out, std::string* error) {
  if (!CheckTagSize(tag, error)) return false;
  SignatureLayout layout;
  if (!ParseSignature(signed_file, &layout, error)) return false;
  const Bytes& f = signed_file;
  const std::vector<DerElement>& content_info = layout.content_info;
  const std::vector<DerElement>& signed_data = layout.signed_data;

  // The certificates: every one but earlier tag certificates, then the new tag certificate.
  Bytes certificates;
  std::vector<DerElement> old_certificates;
  // When the fourth SignedData child is not a [0] set, old_certificates stays empty and the new
  // set is inserted before that child.
  if (signed_data[3].tag == 0xa0 &&
      !ReadDerChildren(f, signed_data[3].content_offset(), signed_data[3].end(), &old_certificates)) {
    *error = "the signature's certificate set is malformed";
    return false;
  }
  // Earlier tag certificates are dropped, so stamping again replaces the tag instead of adding a
  // second one.
  for (const DerElement& certificate : old_certificates) {
    if (!IsTagCertificate(f, certificate)) Append(&certificates, f, certificate);
  }
  Append(&certificates, BuildTagCertificate(tag));

  Bytes signed_data_content;
  // At index 3 the new set goes in; an old set at that index is skipped, while any other child
  // there is kept after the new set.
  for (size_t i = 0; i < signed_data.size(); ++i) {
    if (i == 3) Append(&signed_data_content, EncodeDer(0xa0, certificates));
    if (i == 3 && signed_data[3].tag == 0xa0) continue;
    Append(&signed_data_content, f, signed_data[i]);
  }
  Bytes content_info_content;
  Append(&content_info_content, f, content_info[0]);
  Append(&content_info_content, EncodeDer(0xa0, EncodeDer(0x30, signed_data_content)));
  // ContentInfo children after the first two are copied unchanged.
  for (size_t i = 2; i < content_info.size(); ++i) Append(&content_info_content, f, content_info[i]);
  const Bytes blob = EncodeDer(0x30, content_info_content);

  // What followed the signature inside the table (an appended block, further entries) stays
  // right behind it.
  const size_t old_der_size = layout.blob.end() - layout.blob.offset;
  const Bytes trailing(f.begin() + static_cast<std::ptrdiff_t>(layout.entry_end), f.end());
  // The appended block is found from a two-byte DER length, so the rebuilt blob must still use the
  // 0x82 form; the trailing bytes are placed at the new aligned signature end, which is where
  // ReadAppendedTag computes the block from the new length.
  if (IsAppendedBlock(f, layout.entry_end, f.size()) && blob[1] != 0x82) {
    *error = "with this tag the signature becomes too large for the appended tag block that follows it";
    return false;
  }
  // When the old entry length spanned the whole table, the data behind the signature belonged to
  // the entry, so the new length spans the new table too.
  const bool entry_covers_trailing = !trailing.empty() && layout.entry_length >= layout.table.size;
  // Example: for old DER of 1501 bytes, a length of 1512 counted the padding, so the new length
  // does as well, while 1509 did not, so the new one stays bare.
  const bool entry_includes_padding = layout.entry_length % 8 == 0 || layout.entry_length != 8 + old_der_size;

  // Keeps the old revision and type, and the length is rewritten below.
  Bytes table(f.begin() + layout.table.offset, f.begin() + layout.table.offset + 8);
  Append(&table, blob);
  PadTo8(&table);
  const size_t entry_size = table.size();
  Append(&table, trailing);
  PadTo8(&table);
  uint32_t entry_length = static_cast<uint32_t>(8 + blob.size());
  if (entry_covers_trailing)
    entry_length = static_cast<uint32_t>(table.size());
  else if (entry_includes_padding)
    entry_length = static_cast<uint32_t>(entry_size);
  WriteU32(&table, 0, entry_length);

  *out = ReplaceCertTable(f, layout.table, table);
  return true;
}

bool StampAppendedTag(const Bytes& signed_file, const std::string& tag, Bytes* out, std::string* error) {
  if (!CheckTagSize(tag, error)) return false;
  SignatureLayout layout;
  if (!ParseSignature(signed_file, &layout, error)) return false;
  const Bytes& f = signed_file;
  // The appended block's position is derived from a 0x82 length form, so the header must be
  // exactly four bytes.
  if (layout.blob.header_size != 4 || f[layout.blob.offset + 1] != 0x82) {
    *error = "the signature's DER length is not in the two-byte form the appended tag block needs";
    return false;
  }
  // The installer finds the block at (L + 19) & ~7 after the entry start, L being the
  // signature's content length: the 8-byte entry header, 4-byte DER header and content, aligned.
  const size_t block_at = layout.table.offset + ((layout.blob.content_size + 19) & ~static_cast<size_t>(7));
  // Only an old block or zeros may lie at and beyond the block position, since they are replaced.
  if (block_at < f.size() && !IsAppendedBlock(f, block_at, f.size()) &&
      !std::all_of(f.begin() + static_cast<std::ptrdiff_t>(block_at), f.end(), [](uint8_t b) { return b == 0; })) {
    *error = "the certificate table holds more data after the signature; it would be overwritten";
    return false;
  }

  // Copies the table up to the block position, or to the file end when the table stops earlier,
  // then zero-fills up to block_at; an old block and anything after it are dropped.
  Bytes table(f.begin() + layout.table.offset, f.begin() + static_cast<std::ptrdiff_t>(std::min(block_at, f.size())));
  table.resize(block_at - layout.table.offset, 0);
  table.insert(table.end(), std::begin(kBlockMarker), std::end(kBlockMarker));
  Append(&table, BigEndian16(tag.size()));
  table.insert(table.end(), tag.begin(), tag.end());
  PadTo8(&table);
  // One entry spanning the block, so that a walk over the table's entries sees one signature.
  WriteU32(&table, 0, static_cast<uint32_t>(table.size()));
  *out = ReplaceCertTable(f, layout.table, table);
  return true;
}

// The walk enters ContentInfo, skips its OID, enters [0] and SignedData, skips the version, digest
// algorithms and content, and enters the fourth child as the certificate set, without checking
// tags.
bool ReadCertificateTag(const Bytes& file, std::string* tag, std::string* error) {
  tag->clear();
  CertTableLocation table;
  if (!LocateCertTable(file, &table, error)) return false;
  if (table.offset == 0 || table.size < 8) {
    *error = "the file has no certificate table";
    return false;
  }
  Cursor c{file, table.offset + 8u, static_cast<size_t>(table.offset) + table.size};
  if (!c.Enter() || !c.Skip() || !c.Enter() || !c.Enter() || !c.Skip() || !c.Skip() || !c.Skip() || !c.Enter()) {
    *error = "the signature has no certificate set where one is expected";
    return false;
  }
  while (c.pos != c.end) {
    DerElement certificate;
    if (!ReadDerElement(file, c.pos, c.end, &certificate)) {
      *error = "a certificate in the signature's certificate set is malformed";
      tag->clear();
      return false;
    }
    // Tags from several tag certificates are joined in set order; a signature without any still
    // succeeds, with an empty tag.
    if (IsTagCertificate(file, certificate)) *tag += TagOfCertificate(file, certificate.offset, certificate.end());
    c.pos = certificate.end();
  }
  return true;
}

std::optional<std::string> ReadAppendedTag(const Bytes& file) {
  CertTableLocation table;
  std::string error;
  // Unlike stamping, this does not require the table to end the file; any failure simply means
  // there is no appended tag.
  if (!LocateCertTable(file, &table, &error) || table.offset == 0) return std::nullopt;
  const size_t blob = table.offset + 8u;
  if (file.size() < blob + 4 || file[blob] != 0x30 || file[blob + 1] != 0x82) return std::nullopt;
  const size_t length = static_cast<size_t>(file[blob + 2]) << 8 | file[blob + 3];
  // The same position formula as StampAppendedTag, taken from the DER length found in the file.
  const size_t at = table.offset + ((length + 19) & ~static_cast<size_t>(7));
  if (at > file.size() || file.size() - at < kBlockHeaderSize ||
      std::memcmp(&file[at], kBlockMarker, sizeof(kBlockMarker)) != 0)
    return std::nullopt;
  size_t size = static_cast<size_t>(file[at + 4]) << 8 | file[at + 5];
  if (file.size() - at - kBlockHeaderSize < size) return std::nullopt;
  const size_t data = at + kBlockHeaderSize;
  // One final zero byte is dropped, so a tag stored with a terminating zero prints without it.
  if (size > 0 && file[data + size - 1] == 0) --size;
  return std::string(file.begin() + static_cast<std::ptrdiff_t>(data),
                     file.begin() + static_cast<std::ptrdiff_t>(data + size));
}

// Sums 16-bit little-endian words with the carry folded back after each addition, counts the
// checksum field as zero, and adds the file length. Example of a fold: 0x1FFFE becomes 0xFFFE + 1
// = 0xFFFF.
uint32_t ComputePeChecksum(const Bytes& file, size_t checksum_field) {
  Bytes copy = file;
  if (checksum_field + 4 <= copy.size()) WriteU32(&copy, checksum_field, 0);
  // Only the copy is padded to an even length; the length added at the end is still the original
  // file size.
  if (copy.size() % 2) copy.push_back(0);
  uint64_t sum = 0;
  for (size_t i = 0; i < copy.size(); i += 2) {
    sum += ReadU16(copy, i);
    sum = (sum & 0xFFFF) + (sum >> 16);
  }
  return static_cast<uint32_t>(((sum & 0xFFFF) + (sum >> 16)) + file.size());
}

}  // namespace stamp_tag
