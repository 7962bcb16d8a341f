/*
 * Tests the tag stamper on synthetic signed PE files built here. FakeCertificate and FakeSignature
 * assemble a PKCS#7-shaped DER signature, and FakeSignedPe puts it in a certificate table that
 * ends a minimal PE image. Certificates and ExpectConsistentTable walk the stamped result without
 * the stamper's code to check the DER framing, the untouched header bytes and the checksum. The
 * tests stamp, read, restamp and reject files, and one checks that the installer's own extractor
 * reads what the tool wrote.
 */
#include "tag_stamper.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "install_util/tag_extractor.h"

namespace stamp_tag {
namespace {

uint32_t U32(const Bytes& d, size_t at) {
  // Reads a little-endian 32-bit value; the top byte is cast before its 24-bit shift so a byte of
  // 0x80 or more does not shift into the sign bit of the promoted int.
  return static_cast<uint32_t>(d[at] | d[at + 1] << 8 | d[at + 2] << 16) | static_cast<uint32_t>(d[at + 3]) << 24;
}
void PutU32(Bytes* d, size_t at, uint32_t v) {
  // Writes little-endian in place; the vector must already hold at least at + 4 bytes.
  for (int i = 0; i < 4; ++i) (*d)[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& part : parts) Append(&out, part);
  return out;
}

// A certificate-shaped element; only its framing matters here.
Bytes FakeCertificate(uint8_t fill) {
  // Three children shaped like a certificate's signed part, algorithm and signature value; `fill`
  // makes each fake certificate's bytes distinct, so the order checks in the stamping tests can
  // tell them apart.
  return EncodeDer(0x30, Concat({EncodeDer(0x30, Bytes(300, fill)), EncodeDer(0x30, {0x06, 0x01, 0x01}),
                                 EncodeDer(0x03, Bytes(20, fill))}));
}

// Fixed bytes, so Certificates can prove the stamper carries the signer infos over byte for byte.
const Bytes kSignerInfos = EncodeDer(0x31, EncodeDer(0x30, Bytes(40, 0x5e)));

// ContentInfo { signedData, [0] { SignedData { 1, {}, { data }, [0] certificates, signerInfos } } },
// without the certificates when there are none.
Bytes FakeSignature(const std::vector<Bytes>& certificates) {
  Bytes set;
  for (const Bytes& c : certificates) Append(&set, c);
  // With no certificates there is no [0] element at all, so the stamper must create the set
  // itself; the certificate-less case covers this.
  if (!certificates.empty()) set = EncodeDer(0xa0, set);
  // Five SignedData children; Certificates relies on the [0] set being the fourth and the signer
  // infos the fifth.
  const Bytes signed_data =
      Concat({EncodeDer(0x02, {0x01}), EncodeDer(0x31, {}),
              EncodeDer(0x30, {0x06, 0x09, 0x2a, 0x86, 0x48, 0x86, 0xf7, 0x0d, 0x01, 0x07, 0x01}), set, kSignerInfos});
  // RejectsFilesItCannotStamp corrupts a byte of this leading OID.
  return EncodeDer(0x30, Concat({{0x06, 0x09, 0x2a, 0x86, 0x48, 0x86, 0xf7, 0x0d, 0x01, 0x07, 0x02},
                                 EncodeDer(0xa0, EncodeDer(0x30, signed_data))}));
}

// Written into the DOS header at byte 60, where the loader finds the PE header.
constexpr size_t kPeOffset = 0x80;

// A PE file of headers and a body, signed with `signature` in a table whose entry length
// includes the padding (as signing tools write it).
Bytes FakeSignedPe(bool pe32_plus, uint32_t checksum, const Bytes& signature) {
  // Filler up to 0x400, which is a multiple of 8, so the appended table starts aligned.
  Bytes file(0x400, 0xcc);
  file[0] = 'M';
  file[1] = 'Z';
  PutU32(&file, 60, kPeOffset);
  std::memcpy(&file[kPeOffset], "PE\0\0", 4);
  // The optional header follows the 4-byte PE signature and the 20-byte COFF header; its magic is
  // 0x10b for PE32 and 0x20b for PE32+.
  const size_t optional = kPeOffset + 24;
  file[optional] = 0x0b;
  file[optional + 1] = pe32_plus ? 0x02 : 0x01;
  PutU32(&file, optional + 64, checksum);
  // Data directories begin at 96 or 112 bytes into the optional header, after the directory count
  // that is set to 16; the certificate table is entry 4, bytes 32 to 39 of the array.
  const size_t directories = optional + (pe32_plus ? 112 : 96);
  PutU32(&file, directories - 4, 16);
  for (size_t i = directories; i < directories + 16 * 8; ++i) file[i] = 0;
  if (signature.empty()) return file;
  // WIN_CERTIFICATE header: a length filled in below, revision 0x0200 and type 2 in little-endian.
  Bytes table = {0, 0, 0, 0, 0x00, 0x02, 0x02, 0x00};
  Append(&table, signature);
  // Rounds up to 8, e.g. 8 + 437 = 445 becomes 448; the padding counts in both the entry length
  // and the directory size.
  table.resize((table.size() + 7) & ~size_t{7}, 0);
  PutU32(&table, 0, static_cast<uint32_t>(table.size()));
  // The table's offset is the file's current size, so the table ends the file.
  PutU32(&file, directories + 32, static_cast<uint32_t>(file.size()));
  PutU32(&file, directories + 36, static_cast<uint32_t>(table.size()));
  Append(&file, table);
  return file;
}

size_t DirectoryEntry(const Bytes& file) {
  CertTableLocation location;
  std::string error;
  // On failure the EXPECT records it and the default offset 0 is returned, so callers read the DOS
  // header instead of out of range.
  EXPECT_TRUE(LocateCertTable(file, &location, &error)) << error;
  return location.directory_entry;
}

// The certificates of the first entry's signature, walked independently of the stamper.
std::vector<Bytes> Certificates(const Bytes& file) {
  const size_t table = U32(file, DirectoryEntry(file));
  std::vector<DerElement> level;
  DerElement e;
  // The signature's DER starts after the 8-byte WIN_CERTIFICATE header.
  size_t begin = table + 8;
  EXPECT_TRUE(ReadDerElement(file, begin, file.size(), &e));  // ContentInfo
  EXPECT_TRUE(ReadDerChildren(file, e.content_offset(), e.end(), &level));
  EXPECT_TRUE(ReadDerElement(file, level[1].content_offset(), level[1].end(), &e));  // SignedData
  EXPECT_TRUE(ReadDerChildren(file, e.content_offset(), e.end(), &level));
  // Five children means the [0] certificate set is present.
  EXPECT_EQ(5u, level.size());
  EXPECT_EQ(0xa0, level[3].tag);
  Bytes signer_infos(file.begin() + level[4].offset, file.begin() + level[4].end());
  EXPECT_EQ(kSignerInfos, signer_infos);
  // Copied because the next ReadDerChildren call overwrites `level`.
  const DerElement set = level[3];
  EXPECT_TRUE(ReadDerChildren(file, set.content_offset(), set.end(), &level));
  std::vector<Bytes> out;
  // Each certificate is taken as its full tag-length-value, so it compares directly with
  // BuildTagCertificate.
  for (const DerElement& c : level) out.emplace_back(file.begin() + c.offset, file.begin() + c.end());
  return out;
}

// Everything a reader or a signature checker relies on: the table ends the file, its size and
// the entry length are consistent and aligned, the headers before it are untouched apart from
// the size and the checksum.
void ExpectConsistentTable(const Bytes& original, const Bytes& stamped) {
  const size_t entry = DirectoryEntry(stamped);
  const uint32_t offset = U32(stamped, entry);
  const uint32_t size = U32(stamped, entry + 4);
  EXPECT_EQ(U32(original, entry), offset);
  // The table must end the file exactly, with no trailing bytes.
  EXPECT_EQ(stamped.size(), offset + size);
  EXPECT_EQ(0u, size % 8);
  EXPECT_EQ(size, U32(stamped, offset));  // a single entry, its length padded
  DerElement blob;
  ASSERT_TRUE(ReadDerElement(stamped, offset + 8, stamped.size(), &blob));
  EXPECT_LE(blob.end() + 0, stamped.size());
  const size_t checksum_field = kPeOffset + 24 + 64;
  // Only the checksum and the directory's size field may differ; the table offset in the entry's
  // first four bytes must stay as it was.
  for (size_t i = 0; i < offset; ++i) {
    if ((i >= checksum_field && i < checksum_field + 4) || (i >= entry + 4 && i < entry + 8)) continue;
    ASSERT_EQ(original[i], stamped[i]) << "header byte " << i << " changed";
  }
  const uint32_t checksum = U32(stamped, checksum_field);
  // A zero checksum must stay zero; a non-zero one must match a fresh computation over the stamped
  // file.
  if (U32(original, checksum_field) == 0)
    EXPECT_EQ(0u, checksum);
  else
    EXPECT_EQ(ComputePeChecksum(stamped, checksum_field), checksum);
}

std::string CertificateTag(const Bytes& file) {
  std::string tag, error;
  EXPECT_TRUE(ReadCertificateTag(file, &tag, &error)) << error;
  return tag;
}

TEST(TagStamperTest, PrefixIsTheDummyCertificateStart) {
  const std::string hex =
      "a003020102020101300d06092a864886f70d01010b050030173115301306035504030c0c44756d6d7920697373756572301e170d3133"
      "303130313130303030305a170d3133303430313130303030305a301c311a301806035504030c1144756d6d79206365727469666963"
      "617465";
  Bytes expected;
  // Two hex digits per byte: 220 digits give the 110 bytes the header documents.
  for (size_t i = 0; i < hex.size(); i += 2)
    expected.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  EXPECT_EQ(110u, expected.size());
  EXPECT_EQ(expected, TagCertificatePrefix());
}

TEST(TagStamperTest, StampsReadsAndReplacesInBothPeFormats) {
  struct Case {
    bool pe32_plus;
    uint32_t checksum;
    std::vector<Bytes> certificates;
  };
  const std::vector<Bytes> two = {FakeCertificate(1), FakeCertificate(2)};
  // Covers both formats, zero and non-zero checksums, and a signature with no certificates, where
  // the stamper must create the [0] set.
  for (const Case& c : {Case{false, 0, two}, Case{true, 0, two}, Case{false, 0x1234, two}, Case{true, 0xabcdef, two},
                        Case{false, 0, {}}}) {
    SCOPED_TRACE(testing::Message() << "pe32+ " << c.pe32_plus << " checksum " << c.checksum << " certificates "
                                    << c.certificates.size());
    const Bytes original = FakeSignedPe(c.pe32_plus, c.checksum, FakeSignature(c.certificates));
    // An unstamped file reads successfully as an empty tag.
    EXPECT_EQ("", CertificateTag(original));

    Bytes once, twice;
    std::string error;
    ASSERT_TRUE(StampCertificateTag(original, "lang=ru&testids=1/2", &once, &error)) << error;
    ExpectConsistentTable(original, once);
    EXPECT_EQ("lang=ru&testids=1/2", CertificateTag(once));
    std::vector<Bytes> expected = c.certificates;
    // The tag certificate is expected after the existing certificates, which keep their order.
    expected.push_back(BuildTagCertificate("lang=ru&testids=1/2"));
    EXPECT_EQ(expected, Certificates(once));

    ASSERT_TRUE(StampCertificateTag(once, "def=1", &twice, &error)) << error;
    ExpectConsistentTable(original, twice);
    EXPECT_EQ("def=1", CertificateTag(twice));
    // Restamping replaces the tag certificate instead of adding one: still one more than the
    // original count.
    EXPECT_EQ(c.certificates.size() + 1, Certificates(twice).size());
  }
}

TEST(TagStamperTest, LengthLimits) {
  const Bytes original = FakeSignedPe(true, 0, FakeSignature({FakeCertificate(1)}));
  Bytes out;
  std::string error;
  // The largest tag pushes the signature's length into the three-byte form.
  const std::string largest(kMaxTagSize, 'x');
  ASSERT_TRUE(StampCertificateTag(original, largest, &out, &error)) << error;
  ExpectConsistentTable(original, out);
  EXPECT_EQ(largest, CertificateTag(out));
  // Input and output are the same object here. An empty tag still leaves a tag certificate, so the
  // count stays at 2.
  ASSERT_TRUE(StampCertificateTag(out, "", &out, &error)) << error;
  EXPECT_EQ("", CertificateTag(out));
  EXPECT_EQ(2u, Certificates(out).size());

  out.clear();
  // One byte over kMaxTagSize; the message names the limit.
  EXPECT_FALSE(StampCertificateTag(original, largest + "x", &out, &error));
  EXPECT_NE(std::string::npos, error.find("65535")) << error;
  EXPECT_FALSE(StampAppendedTag(original, largest + "x", &out, &error));
  // The refused appended stamp leaves `out` untouched, and it was cleared above.
  EXPECT_TRUE(out.empty());
}

TEST(TagStamperTest, RejectsFilesItCannotStamp) {
  const Bytes good = FakeSignedPe(false, 0, FakeSignature({FakeCertificate(1)}));
  // Offsets below are relative to the table: +6 is the low byte of the certificate type, and +10
  // is the high byte of ContentInfo's two-byte long-form length.
  const size_t table = U32(good, DirectoryEntry(good));
  Bytes trailing_data = good;
  trailing_data.push_back(0);
  Bytes wrong_type = good;
  wrong_type[table + 6] = 1;
  Bytes long_der = good;
  long_der[table + 10] = 0x7f;  // ContentInfo length beyond the entry
  Bytes no_signed_data = good;
  // 8 skips the WIN_CERTIFICATE header, 4 the ContentInfo tag and long-form length, and 10 the
  // OID's tag, length and first eight bytes.
  no_signed_data[table + 8 + 4 + 10] = 0x01;  // signedData OID's last arc
  Bytes not_pe = good;
  // Breaks the "PE" signature at the offset named in the DOS header.
  not_pe[kPeOffset] = 'X';
  struct Case {
    const char* name;
    Bytes file;
  };
  for (const Case& c : {Case{"unsigned", FakeSignedPe(false, 0, {})}, Case{"table not at the end", trailing_data},
                        Case{"not PKCS#7", wrong_type}, Case{"DER past the entry", long_der},
                        Case{"not SignedData", no_signed_data}, Case{"not PE", not_pe}}) {
    SCOPED_TRACE(c.name);
    Bytes out;
    std::string error;
    EXPECT_FALSE(StampCertificateTag(c.file, "a=1", &out, &error));
    EXPECT_FALSE(error.empty());
    error.clear();
    EXPECT_FALSE(StampAppendedTag(c.file, "a=1", &out, &error));
    EXPECT_FALSE(error.empty());
    // The failed stamp must leave the output buffer empty.
    EXPECT_TRUE(out.empty());
  }
}

TEST(TagStamperTest, ReaderRejectsACertificateOverrunningTheSet) {
  Bytes file = FakeSignedPe(false, 0, FakeSignature({FakeCertificate(1)}));
  std::string tag, error;
  ASSERT_TRUE(StampCertificateTag(file, "a=1", &file, &error));
  // Grow the last certificate's length by one byte: it now passes the end of the set.
  const Bytes tag_certificate = BuildTagCertificate("a=1");
  auto at = std::search(file.begin(), file.end(), tag_certificate.begin(), tag_certificate.end());
  ASSERT_NE(file.end(), at);
  // 0x82 means a two-byte length, so at[3] is its low byte.
  ASSERT_EQ(0x82, at[1]);
  ++at[3];
  EXPECT_FALSE(ReadCertificateTag(file, &tag, &error));
  // A malformed walk yields no tag at all, not a partial one.
  EXPECT_EQ("", tag);
}

TEST(TagStamperTest, AppendedBlockSitsWhereTheInstallerLooksAndSurvivesRestamping) {
  // A non-zero checksum makes ExpectConsistentTable check the recomputed value.
  const Bytes original = FakeSignedPe(false, 0x77, FakeSignature({FakeCertificate(1)}));
  EXPECT_FALSE(ReadAppendedTag(original).has_value());
  Bytes out;
  std::string error;
  ASSERT_TRUE(StampAppendedTag(original, "stat=1", &out, &error)) << error;
  ExpectConsistentTable(original, out);
  // The block starts at the entry start + (L + 19) & ~7, L being the signature's DER length.
  const size_t table = U32(out, DirectoryEntry(out));
  // The ContentInfo's two-byte length sits after the 8-byte header and its 0x30 0x82 bytes. The
  // offset is 8 + 4 + L rounded up to 8: for L = 501, 520 & ~7 = 520, since 513 rounds up to 520.
  const size_t length = static_cast<size_t>(out[table + 10]) << 8 | out[table + 11];
  // Twelve bytes: the magic, the big-endian length 6, then the tag.
  EXPECT_EQ(0, std::memcmp(&out[table + ((length + 19) & ~size_t{7})], "Kact\x00\x06stat=1", 12));
  EXPECT_EQ("stat=1", ReadAppendedTag(out).value_or("<none>"));
  // An appended block leaves the certificate tag empty.
  EXPECT_EQ("", CertificateTag(out));

  ASSERT_TRUE(StampAppendedTag(out, std::string("uac=2\0", 6), &out, &error)) << error;
  EXPECT_EQ("uac=2", ReadAppendedTag(out).value_or("<none>"));  // the trailing zero is dropped

  // The signature grows, so the block's position (L + 19) & ~7 moves; the reader still finding
  // "uac=2" shows the block follows it.
  ASSERT_TRUE(StampCertificateTag(out, "lang=kk", &out, &error)) << error;
  ExpectConsistentTable(original, out);
  EXPECT_EQ("lang=kk", CertificateTag(out));
  EXPECT_EQ("uac=2", ReadAppendedTag(out).value_or("<none>"));

  // A certificate tag that makes the signature too long for the block's reader is refused.
  EXPECT_FALSE(StampCertificateTag(out, std::string(kMaxTagSize, 'y'), &out, &error));
  // The refusal message names the appended block.
  EXPECT_NE(std::string::npos, error.find("appended")) << error;
}

// The installer's own reader (not the tool's) finds exactly what the tool wrote, in both formats.
TEST(TagStamperTest, TheInstallersReaderFindsWhatTheToolWrote) {
  for (bool pe32_plus : {false, true}) {
    SCOPED_TRACE(testing::Message() << "pe32+ " << pe32_plus);
    const Bytes original = FakeSignedPe(pe32_plus, 0, FakeSignature({FakeCertificate(1), FakeCertificate(2)}));
    auto installer_reads = [](const Bytes& file) {
      return install_util::ExtractTagFromFakeCertificate(
          std::string_view(reinterpret_cast<const char*>(file.data()), file.size()), L"stamped.exe");
    };
    Bytes stamped;
    std::string error;
    for (const std::string& tag :
         {std::string("lang=ru&testids=1/2"), std::string("def=1"), std::string(kMaxTagSize, 'x')}) {
      // The first pass stamps the original and later passes restamp the previous output, so each
      // tag replaces the last and the loop ends at the largest size.
      ASSERT_TRUE(StampCertificateTag(stamped.empty() ? original : stamped, tag, &stamped, &error)) << error;
      EXPECT_EQ(installer_reads(stamped), tag);
    }
    Bytes appended;
    ASSERT_TRUE(StampAppendedTag(original, "stat=1", &appended, &error)) << error;
    EXPECT_EQ(install_util::ExtractTagFromAppendedBlock(
                  std::string_view(reinterpret_cast<const char*>(appended.data()), appended.size())),
              "stat=1");
  }
}

}  // namespace
}  // namespace stamp_tag
