// The trusted-list signing tool's pieces: list and signature-file layout, key table, certificates.
#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "base/json_reader.h"
#include "gtest/gtest.h"
#include "list_crypto.h"
#include "output_files.h"
#include "trusted_list.h"

namespace sign_trusted_list {
namespace {

const std::string kDigestA(64, 'a');
const std::string kDigestB = "0123456789ABCDEF0123456789abcdef0123456789ABCDEF0123456789abcdef";

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in) << path;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

const std::string kListKeys = KORVEL_SOURCE_DIR "/tools/test_pki/list_keys/";

TEST(TrustedListTest, Base64RoundTripsAndDecodesStrictly) {
  for (const Bytes& bytes : {Bytes{}, Bytes{0x02}, Bytes{0x00, 0x80}, Bytes{0xff, 0xfe, 0xfd}, Bytes{1, 2, 3, 4}}) {
    Bytes decoded;
    ASSERT_TRUE(DecodeBase64(EncodeBase64(bytes), &decoded));
    EXPECT_EQ(bytes, decoded);
  }
  EXPECT_EQ("AIA=", EncodeBase64({0x00, 0x80}));
  EXPECT_EQ("+/8=", EncodeBase64({0xfb, 0xff}));
  Bytes ignored;
  for (const char* bad : {"AIA", "A===", "AI=A", "AA==AA==", "AI-=", "AI_=", " AIA="})
    EXPECT_FALSE(DecodeBase64(bad, &ignored)) << bad;
}

TEST(TrustedListTest, EntryArguments) {
  TrustedEntry entry;
  std::string error;
  ASSERT_TRUE(ParseEntryArgument("AIA=", &entry, &error)) << error;
  EXPECT_EQ((Bytes{0x00, 0x80}), entry.serial);
  EXPECT_EQ("", entry.pub_key);
  ASSERT_TRUE(ParseEntryArgument("Ag==:" + kDigestB, &entry, &error)) << error;
  EXPECT_EQ(Bytes{0x02}, entry.serial);
  EXPECT_EQ(kDigestB, entry.pub_key);
  for (const std::string& bad :
       {std::string(""), std::string(":") + kDigestA, std::string("Ag=:") + kDigestA, "Ag==:" + kDigestA.substr(1),
        "Ag==:" + kDigestA + "a", "Ag==:" + kDigestA.substr(1) + "g", std::string("Ag==:")}) {
    error.clear();
    EXPECT_FALSE(ParseEntryArgument(bad, &entry, &error)) << bad;
    EXPECT_FALSE(error.empty()) << bad;
  }
}

TEST(TrustedListTest, JsonIsExactAndReadsBackAsWritten) {
  const std::vector<TrustedEntry> entries = {{{0x02}, kDigestB}, {{0x00, 0x80}, ""}};
  const std::string json = WriteTrustedListJson(entries);
  EXPECT_EQ(
      "{\"trusted_info\":{\"certificates\":[{\"id\":\"Ag==\",\"pub_key\":\"" + kDigestB + "\"},{\"id\":\"AIA=\"}]}}",
      json);
  // The installer's own reader sees the members where it looks for them.
  base::JsonValue value;
  std::string error;
  ASSERT_TRUE(base::ParseJson(json, &value, &error)) << error;
  const base::JsonValue* certificates = value.FindPath("trusted_info.certificates");
  ASSERT_TRUE(certificates && certificates->is_array());
  ASSERT_EQ(2u, certificates->GetArray().size());
  EXPECT_EQ("Ag==", certificates->GetArray()[0].FindPath("id")->GetString());
  EXPECT_EQ(kDigestB, certificates->GetArray()[0].FindPath("pub_key")->GetString());
  EXPECT_EQ(nullptr, certificates->GetArray()[1].FindPath("pub_key"));
}

TEST(TrustedListTest, ListsTheInstallerWouldMisreadAreRefused) {
  std::string error;
  EXPECT_TRUE(CheckEntries({{{0x02}, kDigestA}, {{0x03}, ""}}, &error)) << error;
  EXPECT_FALSE(CheckEntries({}, &error));
  EXPECT_FALSE(CheckEntries({{{}, kDigestA}}, &error));
  EXPECT_FALSE(CheckEntries({{{0x02}, kDigestA.substr(1)}}, &error));
  // The installer keeps the first of two entries for a serial: the second would be ignored unseen.
  EXPECT_FALSE(CheckEntries({{{0x02}, kDigestA}, {{0x03}, ""}, {{0x02}, kDigestB}}, &error));
  EXPECT_NE(std::string::npos, error.find("Ag==")) << error;
}

TEST(TrustedListTest, SignatureFileLayout) {
  EXPECT_EQ((Bytes{3, 0, 0xaa, 0xbb}), BuildSignatureFile(3, {0xaa, 0xbb}));
  EXPECT_EQ((Bytes{0x0a, 0x00, 0x01}), BuildSignatureFile(10, {0x01}));
  EXPECT_EQ((Bytes{0x02, 0x01, 0x01}), BuildSignatureFile(0x0102, {0x01}));

  SignatureFile parsed;
  std::string error;
  ASSERT_TRUE(ParseSignatureFile({0x02, 0x01, 0x7f}, &parsed, &error)) << error;
  EXPECT_EQ(0x0102, parsed.key_index);
  EXPECT_EQ(Bytes{0x7f}, parsed.signature);
  EXPECT_FALSE(ParseSignatureFile({0x00, 0x00}, &parsed, &error));
  EXPECT_FALSE(ParseSignatureFile({}, &parsed, &error));
}

TEST(TrustedListTest, KeyTable) {
  std::map<unsigned, Bytes> keys;
  std::string error;
  ASSERT_TRUE(ParseKeyTable(ReadText(kListKeys + "key_table.txt"), &keys, &error)) << error;
  ASSERT_EQ(10u, keys.size());
  for (const auto& [index, key] : keys) EXPECT_EQ(162u, key.size()) << index;

  ASSERT_TRUE(ParseKeyTable("# comment\r\n\r\n  7 AIA=\r\n3\tAg==", &keys, &error)) << error;
  EXPECT_EQ((std::map<unsigned, Bytes>{{7, {0x00, 0x80}}, {3, {0x02}}}), keys);

  const struct {
    const char* text;
    const char* line;
  } bad[] = {{"0 Ag==\n0 AIA=\n", "line 2"}, {"# c\nx Ag==\n", "line 2"}, {"0\n", "line 1"},
             {"0 Ag=\n", "line 1"},          {"-1 Ag==\n", "line 1"},     {"70000 Ag==\n", "line 1"}};
  for (const auto& c : bad) {
    EXPECT_FALSE(ParseKeyTable(c.text, &keys, &error)) << c.text;
    EXPECT_NE(std::string::npos, error.find(c.line)) << c.text << ": " << error;
  }
}

// A self-signed certificate with the given serial, in PEM and DER.
struct TestCertificate {
  std::string pem;
  std::string der;
  Bytes key_bits;
};

TestCertificate MakeCertificate(const char* serial_hex) {
  TestCertificate out;
  EVP_PKEY* key = EVP_RSA_gen(1024);
  X509* x509 = X509_new();
  BIGNUM* serial = nullptr;
  BN_hex2bn(&serial, serial_hex);
  BN_to_ASN1_INTEGER(serial, X509_get_serialNumber(x509));
  X509_gmtime_adj(X509_getm_notBefore(x509), 0);
  X509_gmtime_adj(X509_getm_notAfter(x509), 3600);
  X509_set_pubkey(x509, key);
  EXPECT_GT(X509_sign(x509, key, EVP_sha256()), 0);
  unsigned char* der = nullptr;
  const int der_size = i2d_X509(x509, &der);
  out.der.assign(reinterpret_cast<char*>(der), static_cast<size_t>(der_size));
  OPENSSL_free(der);
  BIO* bio = BIO_new(BIO_s_mem());
  PEM_write_bio_X509(bio, x509);
  char* pem = nullptr;
  out.pem.assign(pem, static_cast<size_t>(BIO_get_mem_data(bio, &pem)));
  const ASN1_BIT_STRING* bits = X509_get0_pubkey_bitstr(x509);
  out.key_bits.assign(ASN1_STRING_get0_data(bits), ASN1_STRING_get0_data(bits) + ASN1_STRING_length(bits));
  BIO_free(bio);
  BN_free(serial);
  X509_free(x509);
  EVP_PKEY_free(key);
  return out;
}

TEST(TrustedListTest, CertificateEntryKeepsTheSerialAsWindowsReportsIt) {
  const struct {
    const char* serial_hex;
    Bytes serial;
  } cases[] = {{"02", {0x02}}, {"80", {0x00, 0x80}}, {"0100FF", {0x01, 0x00, 0xff}}};
  for (const auto& c : cases) {
    const TestCertificate certificate = MakeCertificate(c.serial_hex);
    unsigned char digest[32];
    ASSERT_TRUE(
        EVP_Digest(certificate.key_bits.data(), certificate.key_bits.size(), digest, nullptr, EVP_sha256(), nullptr));
    for (const std::string* form : {&certificate.pem, &certificate.der}) {
      TrustedEntry entry;
      std::string error;
      ASSERT_TRUE(EntryFromCertificate(*form, &entry, &error)) << error;
      EXPECT_EQ(c.serial, entry.serial) << c.serial_hex;
      EXPECT_EQ(ToUpperHex(Bytes(digest, digest + 32)), entry.pub_key) << c.serial_hex;
    }
  }
  TrustedEntry entry;
  std::string error;
  EXPECT_FALSE(EntryFromCertificate("not a certificate", &entry, &error));
  EXPECT_FALSE(EntryFromCertificate("-----BEGIN CERTIFICATE-----\nAAAA\n-----END CERTIFICATE-----\n", &entry, &error));
}

TEST(TrustedListTest, SignaturesVerifyOnlyWithTheirKeyOverTheExactBytes) {
  std::map<unsigned, Bytes> keys;
  std::string error;
  ASSERT_TRUE(ParseKeyTable(ReadText(kListKeys + "key_table.txt"), &keys, &error)) << error;
  const std::string list = WriteTrustedListJson({{{0x02}, kDigestA}});
  Bytes signature;
  ASSERT_TRUE(SignList(ReadText(kListKeys + "key3.pem"), list, &signature, &error)) << error;
  EXPECT_EQ(128u, signature.size());
  EXPECT_TRUE(VerifyList(keys[3], list, signature, &error)) << error;

  EXPECT_FALSE(VerifyList(keys[4], list, signature, &error));
  EXPECT_FALSE(VerifyList(keys[3], list + "\n", signature, &error));
  Bytes reversed(signature.rbegin(), signature.rend());
  EXPECT_FALSE(VerifyList(keys[3], list, reversed, &error));
  EXPECT_NE(std::string::npos, error.find("does not match")) << error;
  EXPECT_FALSE(VerifyList(Bytes(keys[3].begin(), keys[3].end() - 1), list, signature, &error));
  EXPECT_NE(std::string::npos, error.find("not a DER")) << error;

  EXPECT_FALSE(SignList("-----BEGIN PRIVATE KEY-----\nAAAA\n-----END PRIVATE KEY-----\n", list, &signature, &error));
}

// Files in memory; |fails| decides which call goes wrong.
class FakeFileSystem : public FileSystem {
 public:
  Kind KindOf(const std::string& path) override {
    if (directories.count(path)) return Kind::kOther;
    return files.count(path) ? Kind::kFile : Kind::kMissing;
  }
  bool Write(const std::string& path, const std::string& contents) override {
    if (Fails("write", path)) return false;
    files[path] = contents;
    return true;
  }
  bool Rename(const std::string& from, const std::string& to) override {
    if (Fails("rename", from) || !files.count(from)) return false;
    files[to] = files[from];
    files.erase(from);
    return true;
  }
  bool Remove(const std::string& path) override {
    if (Fails("remove", path)) return false;
    return files.erase(path) == 1;
  }

  std::map<std::string, std::string> files;
  std::map<std::string, bool> directories;
  std::function<bool(const std::string& call, const std::string& path)> fails;
  int calls = 0;

 private:
  bool Fails(const std::string& call, const std::string& path) {
    ++calls;
    return fails && fails(call, path);
  }
};

using Files = std::map<std::string, std::string>;

TEST(OutputFilesTest, AFailureAtAnyStepLeavesTheEarlierPairAsItWas) {
  const std::vector<std::pair<std::string, std::string>> outputs = {{"out/TRUSTED.JSON", "new list"},
                                                                    {"out/SIGNATURE.DAT", "new signature"}};
  const std::map<std::string, std::string> earlier = {{"out/SIGNATURE.DAT", "old signature"},
                                                      {"out/TRUSTED.JSON", "old list"}};
  for (const bool had_outputs : {true, false}) {
    // Fail the first call, then the second, and so on, until a run gets through.
    for (int failing_call = 1;; ++failing_call) {
      SCOPED_TRACE(testing::Message() << (had_outputs ? "earlier outputs, " : "no outputs, ") << "call " << failing_call
                                      << " fails");
      FakeFileSystem fs;
      if (had_outputs) fs.files = earlier;
      fs.fails = [&fs, failing_call](const std::string&, const std::string&) { return fs.calls == failing_call; };
      const ReplaceOutcome outcome = ReplaceFilesTogether(outputs, &fs);
      if (outcome.result == ReplaceResult::kReplaced) {
        EXPECT_EQ(fs.files["out/TRUSTED.JSON"], "new list");
        EXPECT_EQ(fs.files["out/SIGNATURE.DAT"], "new signature");
        // Either nothing failed and nothing is left over, or only dropping an earlier output failed.
        if (fs.calls < failing_call) {
          EXPECT_EQ(fs.files.size(), 2u);
          break;
        }
        continue;
      }
      EXPECT_EQ(outcome.result, ReplaceResult::kUnchanged);
      EXPECT_FALSE(outcome.failed_path.empty());
      EXPECT_EQ(fs.files, had_outputs ? earlier : Files());
      ASSERT_LT(failing_call, 20);
    }
  }
}

TEST(OutputFilesTest, RefusesANonFileAndReportsWhatItCouldNotUndo) {
  FakeFileSystem fs;
  fs.files = {{"SIGNATURE.DAT", "old signature"}, {"TRUSTED.JSON", "old list"}};
  fs.directories["SIGNATURE.DAT"] = true;
  ReplaceOutcome outcome = ReplaceFilesTogether({{"TRUSTED.JSON", "new list"}, {"SIGNATURE.DAT", "new"}}, &fs);
  EXPECT_EQ(outcome.result, ReplaceResult::kUnchanged);
  EXPECT_EQ(outcome.failed_path, "SIGNATURE.DAT");
  EXPECT_EQ(fs.calls, 0);

  // The signature cannot be moved into place, and the earlier list cannot be moved back either.
  fs.directories.clear();
  fs.fails = [](const std::string& call, const std::string& path) {
    return call == "rename" && (path == "SIGNATURE.DAT.partial" || path == "TRUSTED.JSON.previous");
  };
  outcome = ReplaceFilesTogether({{"TRUSTED.JSON", "new list"}, {"SIGNATURE.DAT", "new"}}, &fs);
  EXPECT_EQ(outcome.result, ReplaceResult::kMixed);
  EXPECT_EQ(outcome.failed_path, "SIGNATURE.DAT");
  EXPECT_EQ(fs.files["SIGNATURE.DAT"], "old signature");
  EXPECT_EQ(fs.files["TRUSTED.JSON.previous"], "old list");
}

}  // namespace
}  // namespace sign_trusted_list
