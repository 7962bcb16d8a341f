/*
 * Tests SignatureVerifier against fixtures that sit beside the test binary: a JSON list and two
 * 128-byte signatures over it, one made with signing key 3 and one with key 0. VerifySignedData
 * runs the steps that the empty-signature test also calls one by one: Initialize, HashData,
 * ImportPublicKey and VerifySignature. A successful verification logs nothing. A rejected
 * signature logs exactly one warning from VerifySignature, with a non-zero decimal error code, and
 * a key that does not decode logs its own message. Cleanup follows each use and may be called
 * twice.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "gtest_support/log_capture.h"
#include "install_util/list_signing_keys.h"
#include "install_util/signature_verifier_win.h"
#include "test_support_win.h"

namespace install_util {
namespace {

const uint8_t* Bytes(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

std::string Fixture(const wchar_t* name) {
  return test::ReadFileBytes(test::SelfDirectory() + L"trust_fixtures\\" + name);
}

// GetListSigningKey is asked with a two-byte string: the index, then a zero byte.
std::string Key(unsigned index) { return GetListSigningKey(std::string{static_cast<char>(index), '\0'}); }

// |message| is |prefix| followed by a non-zero decimal error code and nothing else.
void ExpectPrefixAndErrorCode(const std::string& message, const std::string& prefix) {
  ASSERT_EQ(message.rfind(prefix, 0), 0u) << message;
  const std::string code = message.substr(prefix.size());
  EXPECT_FALSE(code.empty()) << message;
  EXPECT_EQ(code.find_first_not_of("0123456789"), std::string::npos) << message;
  EXPECT_NE(code, "0") << message;
}

bool Verify(SignatureVerifier* verifier, const std::string& signature, const std::string& key,
            const std::string& data) {
  return verifier->VerifySignedData(Bytes(signature), signature.size(), Bytes(key), key.size(), Bytes(data),
                                    data.size());
}

class SignatureVerifierTest : public testing::Test {
 protected:
  void SetUp() override {
    data_ = Fixture(L"trusted_list.json");
    signature3_ = Fixture(L"trusted_list.key3.sig");
    signature0_ = Fixture(L"trusted_list.key0.sig");
    ASSERT_FALSE(data_.empty());
    // Checking the size up front keeps the one-byte changes in the tests below inside the
    // signature.
    ASSERT_EQ(signature3_.size(), 128u);
    ASSERT_EQ(signature0_.size(), 128u);
  }

  std::string data_;
  std::string signature3_;
  std::string signature0_;
};

TEST_F(SignatureVerifierTest, AcceptsTheSignatureOfTheKeyOverTheExactBytes) {
  test::ScopedLogCapture log;
  SignatureVerifier verifier;
  EXPECT_TRUE(Verify(&verifier, signature3_, Key(3), data_));
  verifier.Cleanup();
  SignatureVerifier first_key;
  EXPECT_TRUE(Verify(&first_key, signature0_, Key(0), data_));
  first_key.Cleanup();
  EXPECT_TRUE(log.messages().empty());
}

TEST_F(SignatureVerifierTest, RejectsWhatDoesNotMatch) {
  std::string reversed = signature3_;
  std::reverse(reversed.begin(), reversed.end());
  std::string flipped = signature3_;
  // Flips the lowest bit of one byte in the middle of the signature.
  flipped[64] ^= 1;
  const struct Case {
    const char* name;
    std::string signature;
    std::string key;
    std::string data;
  } cases[] = {
      {"least significant byte first", reversed, Key(3), data_},
      {"newline added after signing", signature3_, Key(3), data_ + "\n"},
      {"one byte of the data changed", signature3_, Key(3), "[" + data_.substr(1)},
      {"one bit of the signature changed", flipped, Key(3), data_},
      {"another key", signature3_, Key(4), data_},
      {"signature of another key", signature0_, Key(3), data_},
  };
  for (const Case& c : cases) {
    test::ScopedLogCapture log;
    SignatureVerifier verifier;
    EXPECT_FALSE(Verify(&verifier, c.signature, c.key, c.data)) << c.name;
    verifier.Cleanup();
    // Windows answers NTE_BAD_SIGNATURE; Wine says NTE_FAIL when the padding does not decode.
    ASSERT_EQ(log.lines().size(), 1u) << c.name;
    ExpectPrefixAndErrorCode(log.messages()[0], "Failed to verify signature, error: ");
    EXPECT_EQ(log.lines()[0].severity, base::LOG_WARNING);
    EXPECT_EQ(log.lines()[0].function, "install_util::SignatureVerifier::VerifySignature");
  }
}

// A null or zero-length signature returns false and logs nothing. The full signature then still
// verifies, so the early refusals left the hash and the key in place.
TEST_F(SignatureVerifierTest, EmptySignatureFailsWithoutAskingTheSystem) {
  test::ScopedLogCapture log;
  SignatureVerifier verifier;
  EXPECT_FALSE(Verify(&verifier, std::string(), Key(3), data_));
  ASSERT_TRUE(verifier.Initialize());
  ASSERT_TRUE(verifier.HashData(Bytes(data_), data_.size()));
  ASSERT_TRUE(verifier.ImportPublicKey(Bytes(Key(3)), Key(3).size()));
  EXPECT_FALSE(verifier.VerifySignature(nullptr, 128));
  EXPECT_FALSE(verifier.VerifySignature(Bytes(signature3_), 0));
  EXPECT_TRUE(verifier.VerifySignature(Bytes(signature3_), signature3_.size()));
  verifier.Cleanup();
  EXPECT_TRUE(log.messages().empty());
}

TEST_F(SignatureVerifierTest, OneObjectVerifiesAgainAndAgain) {
  test::ScopedLogCapture log;
  SignatureVerifier verifier;
  EXPECT_TRUE(Verify(&verifier, signature3_, Key(3), data_));
  EXPECT_TRUE(Verify(&verifier, signature0_, Key(0), data_));
  // Only this mismatched pair logs, which gives the single message; the successful verification
  // after it shows the object recovers from a failure.
  EXPECT_FALSE(Verify(&verifier, signature0_, Key(3), data_));
  EXPECT_TRUE(Verify(&verifier, signature3_, Key(3), data_));
  verifier.Cleanup();
  // A second Cleanup on an already cleaned-up object is allowed.
  verifier.Cleanup();
  EXPECT_EQ(log.messages().size(), 1u);
}

TEST_F(SignatureVerifierTest, KeyThatDoesNotDecodeIsReported) {
  test::ScopedLogCapture log;
  SignatureVerifier verifier;
  // Keeping only the first 40 bytes makes the key fail to decode, which is reported before any
  // signature check.
  const std::string broken = Key(3).substr(0, 40);
  EXPECT_FALSE(Verify(&verifier, signature3_, broken, data_));
  verifier.Cleanup();
  ASSERT_EQ(log.messages().size(), 1u);
  ExpectPrefixAndErrorCode(log.messages()[0], "Failed to convert decode public key, error: ");
}

}  // namespace
}  // namespace install_util
