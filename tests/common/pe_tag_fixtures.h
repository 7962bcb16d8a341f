// Hand-made PE images with a certificate table, for the tag readers' tests: just enough of the DOS,
// file and optional headers to locate the table, and a PKCS#7-shaped DER structure in it whose
// certificates may carry a distribution tag.
#ifndef TESTS_COMMON_PE_TAG_FIXTURES_H_
#define TESTS_COMMON_PE_TAG_FIXTURES_H_

#include <cstdint>
#include <string>
#include <vector>

#include "install_util/tag_extractor.h"

namespace test {

constexpr uint8_t kDerSequence = 0x30;
constexpr uint8_t kDerSet = 0x31;

// An element with the shortest length form, or with at least |length_bytes| long-form bytes.
inline std::string Der(uint8_t tag, const std::string& content, int length_bytes = 0) {
  const uint64_t size = content.size();
  int minimal = 0;
  while (size > 0x7f && (size >> (8 * minimal)) != 0) ++minimal;
  if (length_bytes < minimal) length_bytes = minimal;
  std::string out(1, static_cast<char>(tag));
  if (length_bytes == 0) {
    out += static_cast<char>(size);
  } else {
    out += static_cast<char>(0x80 | length_bytes);
    for (int i = length_bytes - 1; i >= 0; --i) out += static_cast<char>(i >= 8 ? 0 : (size >> (8 * i)) & 0xff);
  }
  return out + content;
}

inline std::string Be16(size_t value) {
  return std::string{static_cast<char>(value >> 8 & 0xff), static_cast<char>(value & 0xff)};
}

inline std::string Le16(uint32_t value) { return {static_cast<char>(value & 0xff), static_cast<char>(value >> 8)}; }
inline std::string Le32(uint32_t value) { return Le16(value & 0xffff) + Le16(value >> 16); }

// What follows the template in a to-be-signed part: the public key, then the extensions with the
// tag (a 16-bit big-endian length and the text) as the first extension's value.
inline std::string TagCertificateBody(const std::string& tag, size_t declared_length) {
  const std::string public_key =
      Der(kDerSequence, Der(kDerSequence, Der(0x06, "\x2a\x86\x48\x86\xf7\x0d\x01\x01\x01") + Der(0x05, "")) +
                            Der(0x03, std::string("\0", 1) + std::string(24, '\x55')));
  const std::string extension = Der(0x06, "\x2b\x06\x01\x04\x01\x82\x37\x02\x01\x1e") +
                                Der(0x01, std::string(1, '\0')) + Der(0x04, Be16(declared_length) + tag);
  return public_key + Der(0xa3, Der(kDerSequence, Der(kDerSequence, extension)));
}

inline std::string CertificateWithTbs(const std::string& tbs_content, int length_bytes = 0) {
  const std::string signature_algorithm = Der(kDerSequence, Der(0x06, "\x2a\x86\x48\x86\xf7\x0d\x01\x01\x0b"));
  return Der(kDerSequence,
             Der(kDerSequence, tbs_content, length_bytes) + signature_algorithm +
                 Der(0x03, std::string("\0", 1) + std::string(16, '\x66')),
             length_bytes);
}

inline std::string FakeTemplate() {
  return std::string(reinterpret_cast<const char*>(install_util::kFakeCertificateTemplate),
                     install_util::kFakeCertificateTemplateSize);
}

// A certificate whose to-be-signed part starts with the template and carries |tag|.
inline std::string TagCertificate(const std::string& tag, int length_bytes = 0) {
  return CertificateWithTbs(FakeTemplate() + TagCertificateBody(tag, tag.size()), length_bytes);
}

// The same shape with a different subject: an ordinary certificate.
inline std::string PlainCertificate(const std::string& tag = "plain=1") {
  std::string tbs = FakeTemplate();
  tbs[tbs.size() - 1] = 'X';
  return CertificateWithTbs(tbs + TagCertificateBody(tag, tag.size()));
}

// ContentInfo { signedData, [0] SignedData { version, digest algorithms, content, [0] certificates,
// signer infos } }. The signer infos are padded so that the blob needs a two-byte length.
inline std::string SignedDataBlob(const std::vector<std::string>& certificates, int length_bytes = 0) {
  std::string set;
  for (const std::string& certificate : certificates) set += certificate;
  const std::string signed_data = Der(0x02, "\x01") +
                                  Der(kDerSet, Der(kDerSequence, Der(0x06, "\x60\x86\x48\x01\x65\x03\x04\x02\x01"))) +
                                  Der(kDerSequence, Der(0x06, "\x2b\x06\x01\x04\x01\x82\x37\x02\x01\x04")) +
                                  Der(0xa0, set, length_bytes) + Der(kDerSet, Der(0x04, std::string(300, '\x77')));
  return Der(kDerSequence,
             Der(0x06, "\x2a\x86\x48\x86\xf7\x0d\x01\x07\x02") +
                 Der(0xa0, Der(kDerSequence, signed_data, length_bytes), length_bytes),
             length_bytes);
}

// WIN_CERTIFICATE { length, revision 2.0, PKCS_SIGNED_DATA } with |blob|, padded to 8 bytes.
inline std::string CertificateEntry(const std::string& blob) {
  std::string entry = Le32(static_cast<uint32_t>(8 + blob.size())) + Le16(0x0200) + Le16(0x0002) + blob;
  entry.resize((entry.size() + 7) & ~size_t{7}, '\0');
  return entry;
}

// "Kact", the text's length, the text.
inline std::string AppendedTagBlock(const std::string& text) { return "Kact" + Be16(text.size()) + text; }

constexpr size_t kPeHeaderOffset = 64;
constexpr size_t kCertificateTableOffset = 512;

// The file offset of the certificate table's directory entry.
inline size_t CertificateDirectoryOffset(bool pe32_plus) { return kPeHeaderOffset + 24 + (pe32_plus ? 144 : 128); }

inline void SetCertificateDirectory(std::string* image, bool pe32_plus, uint32_t offset, uint32_t size) {
  image->replace(CertificateDirectoryOffset(pe32_plus), 8, Le32(offset) + Le32(size));
}

// Headers, |entry| at offset 512 named by the certificate directory, then |trailer|.
inline std::string PeImage(bool pe32_plus, const std::string& entry, const std::string& trailer = "") {
  std::string image(kCertificateTableOffset, '\0');
  image.replace(0, 2, "MZ");
  image.replace(60, 4, Le32(kPeHeaderOffset));
  const size_t optional_header_size = pe32_plus ? 240 : 224;
  image.replace(kPeHeaderOffset, 4, std::string("PE\0\0", 4));
  image.replace(kPeHeaderOffset + 4, 2, Le16(pe32_plus ? 0x8664 : 0x014c));
  image.replace(kPeHeaderOffset + 20, 2, Le16(static_cast<uint32_t>(optional_header_size)));
  image.replace(kPeHeaderOffset + 24, 2, Le16(pe32_plus ? 0x20b : 0x10b));
  image.replace(kPeHeaderOffset + 24 + (pe32_plus ? 108 : 92), 4, Le32(16));
  SetCertificateDirectory(&image, pe32_plus, kCertificateTableOffset, static_cast<uint32_t>(entry.size()));
  return image + entry + trailer;
}

}  // namespace test

#endif  // TESTS_COMMON_PE_TAG_FIXTURES_H_
