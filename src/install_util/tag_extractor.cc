#include "install_util/tag_extractor.h"

#include <cstring>

#include "base/log_statement.h"

namespace install_util {

// version 2, serial 1, sha256WithRSAEncryption, issuer CN "Dummy issuer", validity 2013-01-01 to
// 2013-04-01 10:00:00 UTC, subject CN "Dummy certificate".
const uint8_t kFakeCertificateTemplate[kFakeCertificateTemplateSize] = {
    0xa0, 0x03, 0x02, 0x01, 0x02, 0x02, 0x01, 0x01, 0x30, 0x0d, 0x06, 0x09, 0x2a, 0x86, 0x48, 0x86, 0xf7, 0x0d, 0x01,
    0x01, 0x0b, 0x05, 0x00, 0x30, 0x17, 0x31, 0x15, 0x30, 0x13, 0x06, 0x03, 0x55, 0x04, 0x03, 0x0c, 0x0c, 0x44, 0x75,
    0x6d, 0x6d, 0x79, 0x20, 0x69, 0x73, 0x73, 0x75, 0x65, 0x72, 0x30, 0x1e, 0x17, 0x0d, 0x31, 0x33, 0x30, 0x31, 0x30,
    0x31, 0x31, 0x30, 0x30, 0x30, 0x30, 0x30, 0x5a, 0x17, 0x0d, 0x31, 0x33, 0x30, 0x34, 0x30, 0x31, 0x31, 0x30, 0x30,
    0x30, 0x30, 0x30, 0x5a, 0x30, 0x1c, 0x31, 0x1a, 0x30, 0x18, 0x06, 0x03, 0x55, 0x04, 0x03, 0x0c, 0x11, 0x44, 0x75,
    0x6d, 0x6d, 0x79, 0x20, 0x63, 0x65, 0x72, 0x74, 0x69, 0x66, 0x69, 0x63, 0x61, 0x74, 0x65,
};

namespace {

constexpr size_t kDosHeaderSize = 64;
constexpr size_t kPeOffsetField = 60;
constexpr size_t kOptionalHeaderOffset = 24;  // after "PE\0\0" and the file header
constexpr uint16_t kPe32Magic = 0x10B;
constexpr uint16_t kPe32PlusMagic = 0x20B;
// Offsets of NumberOfRvaAndSizes within the optional header; the data directories follow it, and the
// certificate table is the fifth of them.
constexpr size_t kPe32DirectoryCountField = 92;
constexpr size_t kPe32PlusDirectoryCountField = 108;
constexpr size_t kCertificateEntryAfterCount = 36;
constexpr size_t kCertificateEntrySize = 8;  // file offset, size
// WIN_CERTIFICATE: length, revision, type; the DER blob follows.
constexpr size_t kWinCertificateHeaderSize = 8;
constexpr char kAppendedTagMarker[] = "Kact";
constexpr size_t kAppendedTagMarkerSize = 4;

uint8_t ByteAt(std::string_view data, size_t offset) { return static_cast<uint8_t>(data[offset]); }

uint16_t ReadLe16(std::string_view data, size_t offset) {
  return static_cast<uint16_t>(ByteAt(data, offset) | ByteAt(data, offset + 1) << 8);
}

uint16_t ReadBe16(std::string_view data, size_t offset) {
  return static_cast<uint16_t>(ByteAt(data, offset) << 8 | ByteAt(data, offset + 1));
}

uint32_t ReadLe32(std::string_view data, size_t offset) {
  return static_cast<uint32_t>(ByteAt(data, offset)) | static_cast<uint32_t>(ByteAt(data, offset + 1)) << 8 |
         static_cast<uint32_t>(ByteAt(data, offset + 2)) << 16 | static_cast<uint32_t>(ByteAt(data, offset + 3)) << 24;
}

// The PE header's offset when |file| starts with a DOS header pointing at "PE\0\0" followed by at
// least |needed| bytes; 0 otherwise (no PE header can sit at 0).
size_t FindPeHeader(std::string_view file, size_t needed) {
  if (file.size() < kDosHeaderSize) return 0;
  const size_t pe = ReadLe32(file, kPeOffsetField);
  if (pe == 0 || pe > file.size() || file.size() - pe < needed || needed < 4) return 0;
  if (std::memcmp(file.data() + pe, "PE\0\0", 4) != 0) return 0;
  return pe;
}

// A window on DER data that moves into elements and past them. Every position stays within
// [pos_, end_], which never grows; lengths are compared with what is left, so nothing can overflow.
class DerCursor {
 public:
  DerCursor(std::string_view data, size_t pos, size_t end) : data_(data), pos_(pos), end_(end) {}

  // Whether the element at the cursor has a tag byte and a length in short form or in long form
  // with 1 to 4 bytes, all before the end. Whether its content fits is checked separately.
  bool ReadHeader(size_t* header_size, size_t* content_size) const {
    if (end_ - pos_ < 2) return false;
    const uint8_t first = ByteAt(data_, pos_ + 1);
    if (first < 0x80) {
      *header_size = 2;
      *content_size = first;
      return true;
    }
    const size_t count = first & 0x7f;
    if (count < 1 || count > 4 || end_ - pos_ - 2 < count) return false;
    size_t length = 0;
    for (size_t i = 0; i < count; ++i) length = length << 8 | ByteAt(data_, pos_ + 2 + i);
    *header_size = 2 + count;
    *content_size = length;
    return true;
  }

  // Moves inside the element and ends the window with it.
  bool Enter() {
    size_t header_size = 0;
    size_t content_size = 0;
    if (!ReadElement(&header_size, &content_size)) return false;
    pos_ += header_size;
    end_ = pos_ + content_size;
    return true;
  }

  // Moves past the element.
  bool Skip() {
    size_t header_size = 0;
    size_t content_size = 0;
    if (!ReadElement(&header_size, &content_size)) return false;
    pos_ += header_size + content_size;
    return true;
  }

  bool SkipMany(int count) {
    for (int i = 0; i < count; ++i) {
      if (!Skip()) return false;
    }
    return true;
  }

  size_t pos() const { return pos_; }
  size_t end() const { return end_; }
  size_t remaining() const { return end_ - pos_; }

 private:
  bool ReadElement(size_t* header_size, size_t* content_size) const {
    return ReadHeader(header_size, content_size) && *content_size <= end_ - pos_ - *header_size;
  }

  std::string_view data_;
  size_t pos_;
  size_t end_;
};

// The file range of the certificate table named by the PE32 or PE32+ data directory.
bool FindCertificateTable(std::string_view file, size_t* offset, size_t* size) {
  const size_t pe = FindPeHeader(file, kOptionalHeaderOffset + 2);
  if (pe == 0) return false;
  size_t count_field = 0;
  switch (ReadLe16(file, pe + kOptionalHeaderOffset)) {
    case kPe32Magic:
      count_field = kPe32DirectoryCountField;
      break;
    case kPe32PlusMagic:
      count_field = kPe32PlusDirectoryCountField;
      break;
    default:
      return false;
  }
  const size_t entry = kOptionalHeaderOffset + count_field + kCertificateEntryAfterCount;
  if (file.size() - pe < entry + kCertificateEntrySize) return false;
  const size_t table_offset = ReadLe32(file, pe + entry);
  const size_t table_size = ReadLe32(file, pe + entry + 4);
  if (table_offset > file.size() || table_size > file.size() - table_offset) return false;
  *offset = table_offset;
  *size = table_size;
  return true;
}

// The tag of the certificate that spans [begin, end) of |file|, or empty when it is no tag carrier
// or its tag does not fit.
std::string TagOfCertificate(std::string_view file, size_t begin, size_t end) {
  DerCursor probe(file, begin, end);
  if (!probe.Enter() || !probe.Enter()) return std::string();
  if (probe.remaining() < kFakeCertificateTemplateSize ||
      std::memcmp(file.data() + probe.pos(), kFakeCertificateTemplate, kFakeCertificateTemplateSize) != 0) {
    return std::string();
  }
  // Certificate, to-be-signed part; past version, serial, algorithm, issuer, validity, subject and
  // public key into the extensions, the list, the first extension; past its id and critical flag
  // into its value.
  DerCursor walk(file, begin, end);
  if (!walk.Enter() || !walk.Enter() || !walk.SkipMany(7) || !walk.Enter() || !walk.Enter() || !walk.Enter() ||
      !walk.SkipMany(2) || !walk.Enter() || walk.remaining() < 2) {
    return std::string();
  }
  const size_t length = ReadBe16(file, walk.pos());
  if (walk.remaining() - 2 < length) return std::string();
  return std::string(file.substr(walk.pos() + 2, length));
}

}  // namespace

std::string ExtractTagFromFakeCertificate(std::string_view file, const std::wstring& path) {
  size_t table_offset = 0;
  size_t table_size = 0;
  size_t header_size = 0;
  size_t content_size = 0;
  if (!FindCertificateTable(file, &table_offset, &table_size) || table_size < kWinCertificateHeaderSize ||
      !DerCursor(file, table_offset + kWinCertificateHeaderSize, table_offset + table_size)
           .ReadHeader(&header_size, &content_size)) {
    LOG(ERROR) << "Failed to find certificate table in " << path;
    return std::string();
  }

  // ContentInfo: past the content type into the explicit content, the SignedData; past version,
  // digest algorithms and encapsulated content into the certificate set.
  DerCursor cursor(file, table_offset + kWinCertificateHeaderSize, table_offset + table_size);
  if (!cursor.Enter() || !cursor.Skip() || !cursor.Enter() || !cursor.Enter() || !cursor.SkipMany(3) ||
      !cursor.Enter()) {
    LOG(ERROR) << "Invalid ASN1 format of certificate table in " << path;
    return std::string();
  }

  std::string tags;
  const size_t set_end = cursor.end();
  while (cursor.pos() != set_end) {
    const size_t begin = cursor.pos();
    if (!cursor.Skip()) {
      LOG(ERROR) << "Invalid ASN1 format of certificate table in " << path;
      return std::string();
    }
    tags += TagOfCertificate(file, begin, cursor.pos());
  }
  return tags;
}

std::string ExtractTagFromAppendedBlock(std::string_view file) {
  if (file.size() < 2 || file[0] != 'M' || file[1] != 'Z') return std::string();
  const size_t pe = FindPeHeader(file, kOptionalHeaderOffset + 2);
  if (pe == 0) return std::string();
  // The PE32 data directory, unless the optional header says PE32+, whose directory sits 16 bytes
  // further on.
  const size_t entry = kOptionalHeaderOffset +
                       (ReadLe16(file, pe + kOptionalHeaderOffset) == kPe32PlusMagic ? kPe32PlusDirectoryCountField
                                                                                     : kPe32DirectoryCountField) +
                       kCertificateEntryAfterCount;
  if (file.size() - pe < entry + 4) return std::string();
  const size_t table_offset = ReadLe32(file, pe + entry);
  if (table_offset == 0 || table_offset > file.size() || file.size() - table_offset < kWinCertificateHeaderSize + 4) {
    return std::string();
  }

  // The signature blob has a two-byte long-form length; the entry is padded to 8 bytes.
  const size_t blob = table_offset + kWinCertificateHeaderSize;
  if (ByteAt(file, blob) != 0x30 || ByteAt(file, blob + 1) != 0x82) return std::string();
  const size_t entry_size =
      (static_cast<size_t>(ReadBe16(file, blob + 2)) + kWinCertificateHeaderSize + 4 + 7) & ~static_cast<size_t>(7);
  if (file.size() - table_offset < entry_size) return std::string();
  const size_t marker = table_offset + entry_size;
  if (file.size() - marker < kAppendedTagMarkerSize + 2 ||
      std::memcmp(file.data() + marker, kAppendedTagMarker, kAppendedTagMarkerSize) != 0) {
    return std::string();
  }
  const size_t length = ReadBe16(file, marker + kAppendedTagMarkerSize);
  if (file.size() - marker - kAppendedTagMarkerSize - 2 < length) return std::string();
  std::string tag(file.substr(marker + kAppendedTagMarkerSize + 2, length));
  if (!tag.empty() && tag.back() == '\0') tag.pop_back();
  return tag;
}

}  // namespace install_util
