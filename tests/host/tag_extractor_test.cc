#include "install_util/tag_extractor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../common/pe_tag_fixtures.h"
#include "gtest_support/log_capture.h"

namespace install_util {
namespace {

constexpr char kFunction[] = "install_util::ExtractTagFromFakeCertificate";
const std::wstring kPath = L"C:\\dist\\lite_installer.exe";
const std::string kNotFound = "Failed to find certificate table in C:\\dist\\lite_installer.exe";
const std::string kInvalid = "Invalid ASN1 format of certificate table in C:\\dist\\lite_installer.exe";

class CertificateTagTest : public testing::Test {
 protected:
  // The tag, with the log lines checked: none, or exactly |error| from the reader.
  std::string Extract(const std::string& image, const std::string& error = "") {
    log_.Clear();
    const std::string tag = ExtractTagFromFakeCertificate(image, kPath);
    if (error.empty()) {
      EXPECT_TRUE(log_.lines().empty()) << log_.lines().front().message;
    } else {
      EXPECT_EQ(log_.messages(), std::vector<std::string>{error});
      if (!log_.lines().empty()) {
        EXPECT_EQ(log_.lines()[0].function, kFunction);
        EXPECT_EQ(log_.lines()[0].severity, base::LOG_ERROR);
      }
      EXPECT_EQ(tag, "");
    }
    return tag;
  }

  test::ScopedLogCapture log_;
};

TEST_F(CertificateTagTest, ReadsTagsFromPe32AndPe32PlusImages) {
  for (bool pe32_plus : {false, true}) {
    SCOPED_TRACE(pe32_plus);
    const std::string entry = test::CertificateEntry(test::SignedDataBlob({test::TagCertificate("lang=ru&uac=1")}));
    EXPECT_EQ(Extract(test::PeImage(pe32_plus, entry)), "lang=ru&uac=1");
    // Tags of several carriers are joined; ordinary certificates add nothing.
    const std::string several = test::CertificateEntry(
        test::SignedDataBlob({test::TagCertificate("a=1"), test::PlainCertificate(), test::TagCertificate("&b=2")}));
    EXPECT_EQ(Extract(test::PeImage(pe32_plus, several)), "a=1&b=2");
    // Long lengths everywhere, up to four length bytes, even where a short form would do.
    for (int length_bytes = 1; length_bytes <= 4; ++length_bytes) {
      const std::string long_form =
          test::CertificateEntry(test::SignedDataBlob({test::TagCertificate("x=y", length_bytes)}, length_bytes));
      EXPECT_EQ(Extract(test::PeImage(pe32_plus, long_form)), "x=y") << length_bytes;
    }
  }
}

TEST_F(CertificateTagTest, NoTagIsNoError) {
  EXPECT_EQ(Extract(test::PeImage(false, test::CertificateEntry(test::SignedDataBlob({test::PlainCertificate()})))),
            "");
  EXPECT_EQ(Extract(test::PeImage(true, test::CertificateEntry(test::SignedDataBlob({})))), "");
  // A carrier whose tag length runs past its extension value, or that lacks the extensions, adds
  // nothing and breaks nothing.
  const std::string overrun = test::CertificateWithTbs(test::FakeTemplate() + test::TagCertificateBody("abc", 4));
  const std::string no_extensions = test::CertificateWithTbs(test::FakeTemplate() + test::Der(0x30, ""));
  EXPECT_EQ(
      Extract(test::PeImage(
          false, test::CertificateEntry(test::SignedDataBlob({overrun, no_extensions, test::TagCertificate("ok=1")})))),
      "ok=1");
}

TEST_F(CertificateTagTest, FilesWithoutACertificateTable) {
  const std::string good =
      test::PeImage(false, test::CertificateEntry(test::SignedDataBlob({test::TagCertificate("a")})));
  std::vector<std::string> images = {"", good.substr(0, 63), good.substr(0, 160)};
  std::string bad = good;
  bad[test::kPeHeaderOffset + 1] = 'X';  // "PX\0\0"
  images.push_back(bad);
  bad = good;
  bad[test::kPeHeaderOffset + 24] = 0x0c;  // neither PE32 nor PE32+
  images.push_back(bad);
  bad = good;
  bad.replace(60, 4, test::Le32(0xfffffff0));  // PE header far past the end
  images.push_back(bad);
  images.push_back(good.substr(0, good.size() - 1));  // table runs past the end of the file
  bad = good;
  test::SetCertificateDirectory(&bad, false, 0xffffff00, 0x200);
  images.push_back(bad);
  bad = good;
  test::SetCertificateDirectory(&bad, false, test::kCertificateTableOffset, 0xffffffff);
  images.push_back(bad);
  bad = good;
  test::SetCertificateDirectory(&bad, false, 0, 0);  // no table at all
  images.push_back(bad);
  // The blob's own length in neither accepted form: five length bytes, or the indefinite form.
  images.push_back(test::PeImage(true, test::CertificateEntry(test::SignedDataBlob({test::TagCertificate("a")}, 5))));
  bad = good;
  bad[test::kCertificateTableOffset + 9] = static_cast<char>(0x80);
  images.push_back(bad);
  for (size_t i = 0; i < images.size(); ++i) {
    SCOPED_TRACE(i);
    Extract(images[i], kNotFound);
  }
}

TEST_F(CertificateTagTest, MalformedStructures) {
  const std::string tag = test::TagCertificate("a=1");
  ASSERT_EQ(static_cast<uint8_t>(tag[1]), 0x81);  // one length byte
  // A certificate with five length bytes, and one whose length overruns the set.
  const std::string five = test::Der(0x30, tag.substr(3), 5);
  Extract(test::PeImage(false, test::CertificateEntry(test::SignedDataBlob({tag, five}))), kInvalid);
  std::string overrun = tag;
  overrun[2] = static_cast<char>(overrun[2] + 1);
  Extract(test::PeImage(false, test::CertificateEntry(test::SignedDataBlob({overrun}))), kInvalid);
  Extract(test::PeImage(false, test::CertificateEntry(test::SignedDataBlob({tag, std::string(1, 0x30)}))), kInvalid);

  // Every cut of the table: the blob's header gone is no table; anything later is invalid.
  const std::string blob = test::SignedDataBlob({tag, test::PlainCertificate()});
  const std::string image = test::PeImage(false, test::CertificateEntry(blob));
  for (uint32_t size = 0; size < 8 + blob.size(); ++size) {
    SCOPED_TRACE(size);
    std::string cut = image;
    test::SetCertificateDirectory(&cut, false, test::kCertificateTableOffset, size);
    Extract(cut, size < 8 + 4 ? kNotFound : kInvalid);
  }
}

TEST(AppendedTagBlock, ReadsTheBlockAfterTheCertificateEntry) {
  const std::string entry = test::CertificateEntry(test::SignedDataBlob({test::PlainCertificate()}));
  for (bool pe32_plus : {false, true}) {
    SCOPED_TRACE(pe32_plus);
    EXPECT_EQ(ExtractTagFromAppendedBlock(test::PeImage(pe32_plus, entry, test::AppendedTagBlock("lang=tr"))),
              "lang=tr");
    // A final zero is dropped, one only; the block may end before the file does.
    EXPECT_EQ(ExtractTagFromAppendedBlock(
                  test::PeImage(pe32_plus, entry, test::AppendedTagBlock(std::string("a=1\0\0", 5)) + "tail")),
              std::string("a=1\0", 4));
    EXPECT_EQ(ExtractTagFromAppendedBlock(test::PeImage(pe32_plus, entry, test::AppendedTagBlock(""))), "");
  }

  const std::string good = test::PeImage(false, entry, test::AppendedTagBlock("lang=tr"));
  std::vector<std::string> broken = {
      good.substr(0, good.size() - 1),                                                  // text runs past the end
      test::PeImage(false, entry, "Kac"),                                               // marker cut short
      test::PeImage(false, entry, "kact" + test::Be16(1) + "x"),                        // another marker
      test::PeImage(false, entry + std::string(8, '\0'), test::AppendedTagBlock("x")),  // not right after
      "NZ" + good.substr(2),
  };
  std::string no_table = good;
  test::SetCertificateDirectory(&no_table, false, 0, 0);
  broken.push_back(no_table);
  std::string past_end = good;
  test::SetCertificateDirectory(&past_end, false, 0xfffffff8, 0);
  broken.push_back(past_end);
  std::string short_blob = good;
  short_blob[test::kCertificateTableOffset + 9] = static_cast<char>(0x81);
  broken.push_back(short_blob);
  // A PE32+ image keeps its table in the PE32+ directory; what the PE32 slot holds does not matter.
  std::string pe32_plus = test::PeImage(true, entry, test::AppendedTagBlock("z"));
  pe32_plus.replace(test::CertificateDirectoryOffset(false), 4, test::Le32(test::kCertificateTableOffset + 8));
  EXPECT_EQ(ExtractTagFromAppendedBlock(pe32_plus), "z");
  for (size_t i = 0; i < broken.size(); ++i) EXPECT_EQ(ExtractTagFromAppendedBlock(broken[i]), "") << i;
}

}  // namespace
}  // namespace install_util
