/*
 * Tests how the trust verifier reads its trusted list from JSON, picks a signing key from a
 * signature resource, and orders its checks of the two resources. GetTrustedFiles fills a map from
 * decoded serial to 32-byte key, or to an empty key when the key is malformed.
 * CheckTrustedListResources takes the verifier as a callback, so the test sees exactly which
 * signature, key and data reach it and whether it runs at all.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/base64.h"
#include "base/hex.h"
#include "gtest_support/log_capture.h"
#include "install_util/list_signing_keys.h"
#include "install_util/trust_verifier_base.h"

namespace install_util {
namespace {

// A key is kept only as exactly 64 hex digits, which is 32 bytes, so both digests have that size.
const std::string kDigestA(32, '\xAA');
const std::string kDigestB(32, '\x0B');

// The JSON carries upper-case hex through this helper; the entry with 'b' digits checks lower
// case.
std::string HexOf(const std::string& bytes) { return base::HexEncodeUpper(bytes); }

TEST(GetTrustedFiles, ReadsEntriesSkipsBadOnesAndKeepsTheFirstOfASerial) {
  // Each entry's serial is its base64 "id". A bad or missing pub_key keeps the serial with an
  // empty key. An entry without a string, decodable id, and any array item that is not an object,
  // is dropped entirely. Unknown members such as "other" are ignored.
  const std::string json = R"({
    "trusted_info": {
      "other": 1,
      "certificates": [
        {"id": "AQI=", "pub_key": ")" +
                           HexOf(kDigestA) + R"("},
        {"id": "Ag==", "pub_key": ")" +
                           std::string(64, 'b') + R"("},
        {"id": "Aw=="},
        {"id": "BA==", "pub_key": ")" +
                           HexOf(kDigestA).substr(1) + R"("},
        {"id": "BQ==", "pub_key": ")" +
                           HexOf(kDigestA) + R"(00"},
        {"id": "Bg==", "pub_key": ")" +
                           std::string(62, '0') + R"(zz"},
        {"id": "Bw==", "pub_key": 7},
        {"id": "not base64"},
        {"id": 8},
        {"pub_key": ")" + HexOf(kDigestB) +
                           R"("},
        1, "CQ==", null, [{"id": "Cg=="}],
        {"id": "AQI=", "pub_key": ")" +
                           HexOf(kDigestB) + R"("},
        {"id": "Aw==", "pub_key": ")" +
                           HexOf(kDigestB) + R"("}
      ]
    }
  })";
  // The old content must be discarded rather than merged; the map comparison below shows "stale"
  // is gone.
  TrustedFiles files = {{"stale", ""}};
  test::ScopedLogCapture log;
  ASSERT_TRUE(KorvelTrustVerifierBase::GetTrustedFiles(json, &files));
  const TrustedFiles expected = {
      {"\x01\x02", kDigestA},             // a later entry for the serial does not replace it
      {"\x02", std::string(32, '\xbb')},  // lower-case hex
      {"\x03", ""},                       // no key: the later entry with one is ignored too
      {"\x04", ""},                       // 63 digits
      {"\x05", ""},                       // 33 bytes
      {"\x06", ""},                       // not hex
      {"\x07", ""},                       // not a string
  };
  EXPECT_EQ(files, expected);
  // Dropped and malformed entries are silent; only a wrong overall shape logs.
  EXPECT_TRUE(log.messages().empty());
}

TEST(GetTrustedFiles, SerialsAreOrderedBytewiseShorterFirst) {
  TrustedFiles files;
  ASSERT_TRUE(KorvelTrustVerifierBase::GetTrustedFiles(
      R"({"trusted_info": {"certificates": [{"id": "gA=="}, {"id": "fwA="}, {"id": "fw=="}]}})", &files));
  std::vector<std::string> order;
  for (const auto& entry : files) order.push_back(entry.first);
  // Serials compare as unsigned bytes, and a prefix sorts before its longer form: 7f, then 7f 00,
  // then 80.
  EXPECT_EQ(order, (std::vector<std::string>{"\x7f", std::string("\x7f\x00", 2), "\x80"}));
}

TEST(GetTrustedFiles, WrongShapesAreRejectedAndLeaveTheListEmpty) {
  // The cases are: a top level that is not an object, a missing or non-object trusted_info, and
  // certificates that are missing, misspelled, an object or a string.
  for (const char* json : {
           R"([])",
           R"("trusted_info")",
           R"({})",
           R"({"trusted_info": []})",
           R"({"trusted_info": {"certificates": {}}})",
           R"({"trusted_info": {"certificate": []}})",
           R"({"trusted_info": {"certificates": "[]"}})",
       }) {
    // The list is pre-filled so that clearing on failure can be seen.
    TrustedFiles files = {{"\x01", ""}};
    test::ScopedLogCapture log;
    EXPECT_FALSE(KorvelTrustVerifierBase::GetTrustedFiles(json, &files)) << json;
    EXPECT_TRUE(files.empty()) << json;
    EXPECT_EQ(log.messages(), std::vector<std::string>{"Incorrect format of json"}) << json;
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0].severity, base::LOG_WARNING);
    // The recorded function name carries a "static" prefix.
    EXPECT_EQ(log.lines()[0].function, "static install_util::KorvelTrustVerifierBase::GetTrustedFiles");
  }
}

TEST(GetTrustedFiles, ParseErrorIsLoggedWithTheParsersMessage) {
  TrustedFiles files = {{"\x01", ""}};
  test::ScopedLogCapture log;
  // The trailing comma is a syntax error; the message gets the parser's line and column after a
  // fixed prefix.
  EXPECT_FALSE(KorvelTrustVerifierBase::GetTrustedFiles("{\"trusted_info\": {\"certificates\": [],}}", &files));
  EXPECT_TRUE(files.empty());
  ASSERT_EQ(log.messages().size(), 1u);
  EXPECT_EQ(log.messages()[0].rfind("Failed to read json : Line: 1, column: ", 0), 0u) << log.messages()[0];
  EXPECT_EQ(log.lines()[0].severity, base::LOG_WARNING);
}

TEST(GetTrustedFiles, AnEmptyListIsAList) {
  TrustedFiles files = {{"\x01", ""}};
  // An empty array succeeds, and the old entries are still cleared.
  EXPECT_TRUE(KorvelTrustVerifierBase::GetTrustedFiles(R"({"trusted_info": {"certificates": []}})", &files));
  EXPECT_TRUE(files.empty());
}

// Only the first two bytes, read little-endian, choose the key; the third byte 0x55 is ignored.
// Each index below kListSigningKeyCount gives a distinct key.
TEST(ListSigningKeys, IndexFromTheFirstTwoBytesLittleEndian) {
  std::vector<std::string> keys;
  for (unsigned index = 0; index < kListSigningKeyCount; ++index) {
    const std::string resource = {static_cast<char>(index), '\0', '\x55'};
    const std::string key = GetListSigningKey(resource);
    // DER SubjectPublicKeyInfo of an RSA 1024 key: SEQUENCE of 159 bytes.
    ASSERT_EQ(key.size(), 162u) << index;
    EXPECT_EQ(key.substr(0, 3), "\x30\x81\x9f") << index;
    for (const std::string& earlier : keys) EXPECT_NE(key, earlier) << index;
    keys.push_back(key);
  }
  EXPECT_EQ(GetListSigningKey(std::string("\x00\x00", 2)), keys[0]);
  // These give index 10, 256 and 65535, or fewer than two bytes; each yields an empty key.
  for (const std::string& resource : {std::string("\x0a\x00", 2), std::string("\x00\x01", 2),
                                      std::string("\xff\xff", 2), std::string("\x00", 1), std::string()}) {
    EXPECT_EQ(GetListSigningKey(resource), "") << HexOf(resource);
  }
  const char* const broken_table[] = {"Zg==", "not base64"};
  // A passed table replaces the built-in one. Its entries are base64 decoded on lookup, and an
  // entry that fails to decode gives an empty key.
  EXPECT_EQ(GetListSigningKey(std::string("\x00\x00", 2), broken_table, 2), "f");
  EXPECT_EQ(GetListSigningKey(std::string("\x01\x00", 2), broken_table, 2), "");
}

// The checks run in this order. The signature resource needs bytes past its two-byte index, and an
// empty list with an empty signature still reports the signature. Then the list must be non-empty,
// and the index must have a key. Only then is the verifier called, and its result picks bad or
// valid.
TEST(CheckTrustedListResources, ChecksInOrderAndVerifiesTheExactBytes) {
  const std::string key0 = GetListSigningKey(std::string("\x00\x00", 2));
  const std::string key9 = GetListSigningKey(std::string("\x09\x00", 2));
  const std::string json = "{\"trusted_info\": {}}\n";
  struct Case {
    std::string signature_resource;
    std::string trusted_list;
    bool verifies;
    TrustedListStatus expected;
    bool verify_called;
  } cases[] = {
      {"", "", true, TrustedListStatus::kMissingSignature, false},
      {std::string("\x00\x00", 2), json, true, TrustedListStatus::kMissingSignature, false},
      {std::string("\x00\x00S", 3), "", true, TrustedListStatus::kMissingTrustedList, false},
      {std::string("\x0a\x00S", 3), json, true, TrustedListStatus::kMissingKey, false},
      {std::string("\x00\x01S", 3), json, true, TrustedListStatus::kMissingKey, false},
      {std::string("\x00\x00S", 3), json, false, TrustedListStatus::kBadSignature, true},
      {std::string("\x00\x00S", 3), json, true, TrustedListStatus::kValid, true},
      {std::string("\x09\x00SIG", 5), json, true, TrustedListStatus::kValid, true},
  };
  for (const Case& c : cases) {
    bool called = false;
    const auto verify = [&](std::string_view signature, std::string_view key, std::string_view data) {
      called = true;
      // The signature handed over is the resource without its two index bytes.
      EXPECT_EQ(signature, std::string_view(c.signature_resource).substr(2));
      EXPECT_EQ(key, c.signature_resource[0] == '\x09' ? key9 : key0);
      EXPECT_EQ(data, c.trusted_list);
      return c.verifies;
    };
    EXPECT_EQ(CheckTrustedListResources(c.signature_resource, c.trusted_list, verify), c.expected)
        << HexOf(c.signature_resource);
    EXPECT_EQ(called, c.verify_called) << HexOf(c.signature_resource);
  }
}

}  // namespace
}  // namespace install_util
