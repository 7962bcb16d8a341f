#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/function_name.h"
#include "base/hex.h"
#include "gtest_support/log_capture.h"
#include "install_util/signature_acceptance.h"

namespace install_util {
namespace {

constexpr char kFunction[] =
    "bool install_util::KorvelTrustVerifier::VerifyModuleImpl(const std::wstring&, bool) const";
const std::wstring kPath = L"C:\\setup\\browser-setup.arc";
const std::string kPathUtf8 = "C:\\setup\\browser-setup.arc";

const std::string kDigestA(32, '\xA1');
const std::string kDigestOther(32, '\x5C');

// Serial "\x0A" is listed with a key, "\x0B" without one; "\x0C" is not listed.
const TrustedFiles kTrusted = {{"\x0A", kDigestA}, {"\x0B", ""}};

SignatureCheckResult Sha1(const std::string& serial, const std::string& digest) {
  return {true, false, serial, digest};
}
SignatureCheckResult Sha256(const std::string& serial, const std::string& digest) {
  return {true, true, serial, digest};
}

const SignatureCheckResult kFailed = {false, true, "\x0A", kDigestA};  // what a failed check carried is ignored
const SignatureCheckResult kSha1Match = Sha1("\x0A", kDigestA);
const SignatureCheckResult kSha1Unlisted = Sha1("\x0C", kDigestA);
const SignatureCheckResult kSha1WrongKey = Sha1("\x0A", kDigestOther);
const SignatureCheckResult kSha256Match = Sha256("\x0A", kDigestA);
const SignatureCheckResult kSha256WrongKey = Sha256("\x0A", kDigestOther);
const SignatureCheckResult kSha256Unlisted = Sha256("\x0C", kDigestA);

TEST(SignatureAcceptance, DecidesOverEveryOrderThatMatters) {
  const struct Case {
    const char* name;
    std::vector<SignatureCheckResult> results;
    bool accepted;
    size_t examined;
  } cases[] = {
      {"no signature", {}, false, 0},
      {"failed check", {kFailed}, false, 1},
      {"sha1 match", {kSha1Match}, true, 1},
      {"sha1 unlisted", {kSha1Unlisted}, false, 1},
      {"sha1 wrong key", {kSha1WrongKey}, false, 1},
      {"later sha1 match", {kSha1Unlisted, kFailed, kSha1Match}, true, 3},
      {"later sha1 mismatch keeps the match", {kSha1Match, kSha1WrongKey, kSha1Unlisted}, true, 3},
      {"failed check, then sha1 match", {kFailed, kSha1Match}, true, 2},
      {"listed without key matches any key", {Sha1("\x0B", kDigestOther)}, true, 1},
      {"unhashed key does not match a listed key", {Sha1("\x0A", "")}, false, 1},
      {"unhashed key, sha256", {Sha256("\x0A", "")}, false, 1},
      {"unhashed key matches an entry without key", {Sha1("\x0B", "")}, true, 1},
      {"key of another length", {Sha1("\x0A", kDigestA.substr(1))}, false, 1},
      {"sha256 match stops at once", {kSha256Match, kSha256WrongKey, kSha1WrongKey}, true, 1},
      {"sha256 match after sha1 failures", {kSha1Unlisted, kSha256Match}, true, 2},
      {"sha256 wrong key", {kSha256WrongKey}, false, 1},
      {"sha256 unlisted", {kSha256Unlisted}, false, 1},
      {"sha256 failure vetoes an earlier sha1 match", {kSha1Match, kSha256WrongKey}, false, 2},
      {"sha256 failure vetoes a later sha1 match", {kSha256WrongKey, kSha1Match}, false, 2},
      {"veto holds across several", {kSha1Match, kSha256Unlisted, kSha1Match}, false, 3},
      {"a later sha256 match still accepts", {kSha256WrongKey, kSha256Match}, true, 2},
      {"failed sha256 check is no veto", {kFailed, kSha1Match}, true, 2},
  };
  for (const Case& c : cases) {
    test::ScopedLogCapture log;
    size_t examined = 99;
    EXPECT_EQ(AcceptSignatures(kTrusted, c.results, kPath, kFunction, &examined), c.accepted) << c.name;
    EXPECT_EQ(examined, c.examined) << c.name;
    ASSERT_FALSE(log.lines().empty()) << c.name;
    const std::string last = log.lines().back().message;
    if (c.accepted) {
      EXPECT_TRUE(last == "File successfully verified. " + kPathUtf8 ||
                  last == "File successfully verified with sha256. " + kPathUtf8)
          << c.name << ": " << last;
    } else {
      EXPECT_EQ(last.rfind("Trusted JSON public key: ", 0), 0u) << c.name << ": " << last;
    }
    for (const test::CapturedLine& line : log.lines()) {
      EXPECT_EQ(line.function, "install_util::KorvelTrustVerifier::VerifyModuleImpl") << c.name;
    }
  }
}

TEST(SignatureAcceptance, LogsEachCertificateAndTheRejection) {
  test::ScopedLogCapture log;
  EXPECT_FALSE(AcceptSignatures(kTrusted, {kSha1WrongKey, kSha256Unlisted, kSha1Match}, kPath, kFunction, nullptr));
  const std::string hex_a = base::HexEncodeUpper(kDigestA);
  const std::vector<std::string> expected = {
      "Certificate's serial number: 0A",
      "Certificate's public key: " + base::HexEncodeUpper(kDigestOther),
      "Public key is not match. " + kPathUtf8,
      "Certificate's serial number: 0C",
      "Certificate's public key: " + hex_a,
      "Can not find sertificate in trusted list. " + kPathUtf8,
      "SHA256 verification failed. " + kPathUtf8,
      // The SHA-1 signature after the failure is not looked at.
      "KNOWN_ERROR_untrusted_certificate",
      "Can not find any trusted certificates. " + kPathUtf8,
      "Trusted JSON serial number: 0A",
      "Trusted JSON public key: " + hex_a,
      "Trusted JSON serial number: 0B",
      "Trusted JSON public key: ",
  };
  EXPECT_EQ(log.messages(), expected);
  const std::vector<base::LogSeverity> severities = {
      base::LOG_INFO,    base::LOG_INFO,    base::LOG_WARNING, base::LOG_INFO,    base::LOG_INFO,
      base::LOG_WARNING, base::LOG_WARNING, base::LOG_WARNING, base::LOG_WARNING, base::LOG_WARNING,
      base::LOG_WARNING, base::LOG_WARNING, base::LOG_WARNING};
  ASSERT_EQ(log.lines().size(), severities.size());
  for (size_t i = 0; i < severities.size(); ++i) EXPECT_EQ(log.lines()[i].severity, severities[i]) << i;
}

TEST(SignatureAcceptance, LogsTheAcceptance) {
  {
    test::ScopedLogCapture log;
    EXPECT_TRUE(AcceptSignatures(kTrusted, {kFailed, Sha1("\x0B", "")}, kPath, kFunction, nullptr));
    EXPECT_EQ(log.messages(), (std::vector<std::string>{"Certificate's serial number: 0B", "Certificate's public key: ",
                                                        "File successfully verified. " + kPathUtf8}));
  }
  {
    test::ScopedLogCapture log;
    SignatureAcceptance acceptance(&kTrusted, kPath, kFunction);
    EXPECT_TRUE(acceptance.Add(kSha256Match));
    EXPECT_TRUE(acceptance.Finish());
    EXPECT_EQ(log.messages(), (std::vector<std::string>{"Certificate's serial number: 0A",
                                                        "Certificate's public key: " + base::HexEncodeUpper(kDigestA),
                                                        "File successfully verified with sha256. " + kPathUtf8}));
  }
}

TEST(SignatureAcceptance, UnhashedKeyIsNoMatchForAListedKey) {
  test::ScopedLogCapture log;
  EXPECT_FALSE(AcceptSignatures(kTrusted, {Sha256("\x0A", "")}, kPath, kFunction, nullptr));
  ASSERT_GE(log.messages().size(), 4u);
  EXPECT_EQ(log.messages()[2], "Public key is not match. " + kPathUtf8);
  EXPECT_EQ(log.messages()[3], "SHA256 verification failed. " + kPathUtf8);
}

TEST(ListedWithItsKey, NeedsTheListedKey) {
  EXPECT_TRUE(ListedWithItsKey(kTrusted, kSha1Match));
  EXPECT_TRUE(ListedWithItsKey(kTrusted, kSha256Match));
  EXPECT_FALSE(ListedWithItsKey(kTrusted, kSha256WrongKey));
  EXPECT_FALSE(ListedWithItsKey(kTrusted, kSha256Unlisted));
  EXPECT_FALSE(ListedWithItsKey(kTrusted, Sha256("\x0A", "")));
  // An entry without a key is not enough.
  EXPECT_FALSE(ListedWithItsKey(kTrusted, Sha256("\x0B", kDigestA)));
  EXPECT_FALSE(ListedWithItsKey(kTrusted, Sha256("\x0B", "")));
}

// Answers of the trust provider for one signature, in the order they are asked for.
class ScriptedProvider : public SignatureTrustProvider {
 public:
  std::vector<std::optional<int32_t>> answers;  // nothing: the provider raised an exception
  std::optional<SignatureCheckResult> named_signer;
  std::optional<SignatureCheckResult> signing_certificate;
  int file_signer = 0;
  std::vector<bool> checks;  // hash_only of each check
  int file_signer_checks = 0;

  bool Check(bool hash_only, int32_t* result) override {
    checks.push_back(hash_only);
    const std::optional<int32_t> answer = answers.at(checks.size() - 1);
    *result = answer.value_or(-1);
    return answer.has_value();
  }
  std::optional<SignatureCheckResult> NamedSigner() override { return named_signer; }
  std::optional<SignatureCheckResult> SigningCertificate() override { return signing_certificate; }
  int VerifyFileSigner() override {
    ++file_signer_checks;
    return file_signer;
  }
};

constexpr int32_t Code(uint32_t code) { return static_cast<int32_t>(code); }
constexpr int32_t kRevoked = Code(0x800B010Cu);
constexpr int32_t kBadDigest = Code(0x80096010u);
constexpr int32_t kCertSignature = Code(0x80096004u);

TEST(CheckSignature, HashOnlyCheckOnlyForListedSignersOfSha2Failures) {
  const SignatureCheckResult wrong_key_signer = Sha256("\x0A", kDigestOther);
  const SignatureCheckResult keyless_entry_signer = Sha256("\x0B", kDigestA);
  const struct Case {
    const char* name;
    bool applies;
    std::vector<std::optional<int32_t>> answers;
    std::optional<SignatureCheckResult> named_signer;
    std::vector<bool> checks;
    bool counts;
  } cases[] = {
      {"accepted at once", true, {0}, kSha256Match, {false}, true},
      {"bad digest, listed signer, passes on the hash", true, {kBadDigest, 0}, kSha256Match, {false, true}, true},
      {"certificate signature, listed signer", true, {kCertSignature, 0}, kSha1Match, {false, true}, true},
      {"unknown algorithm", true, {Code(0x8009200Eu), 0}, kSha256Match, {false, true}, true},
      {"bad algorithm id", true, {Code(0x80090008u), 0}, kSha256Match, {false, true}, true},
      {"fails on the hash as well", true, {kBadDigest, kBadDigest}, kSha256Match, {false, true}, false},
      {"exception in the hash-only check", true, {kBadDigest, std::nullopt}, kSha256Match, {false, true}, false},
      {"windows 10", false, {kBadDigest}, kSha256Match, {false}, false},
      {"revoked", true, {kRevoked}, kSha256Match, {false}, false},
      {"expired", true, {Code(0x800B0101u)}, kSha256Match, {false}, false},
      {"untrusted root", true, {Code(0x800B0109u)}, kSha256Match, {false}, false},
      {"no signature", true, {Code(0x800B0100u)}, kSha256Match, {false}, false},
      {"exception", true, {std::nullopt}, kSha256Match, {false}, false},
      {"signer unlisted", true, {kBadDigest}, kSha256Unlisted, {false}, false},
      {"signer with another key", true, {kBadDigest}, wrong_key_signer, {false}, false},
      {"signer listed without key", true, {kBadDigest}, keyless_entry_signer, {false}, false},
      {"signer unreadable", true, {kBadDigest}, std::nullopt, {false}, false},
  };
  for (const Case& c : cases) {
    ScriptedProvider provider;
    provider.answers = c.answers;
    provider.named_signer = c.named_signer;
    provider.signing_certificate = kSha256Match;
    ExtendedCheck extended;
    extended.applies = [&c] { return c.applies; };
    test::ScopedLogCapture log;
    const SignatureCheckResult result = CheckSignature(&provider, kTrusted, extended, kPath, kFunction);
    EXPECT_EQ(provider.checks, c.checks) << c.name;
    EXPECT_EQ(result.checked_ok, c.counts) << c.name;
    if (c.counts) {
      EXPECT_EQ(result.serial, "\x0A") << c.name;
    }
    const bool rechecked = c.checks.size() == 2;
    EXPECT_EQ(log.Logged("Start additional sha256 verification. " + kPathUtf8 +
                         " Error code: " + std::to_string(*c.answers[0])),
              rechecked)
        << c.name;
    EXPECT_EQ(provider.file_signer_checks, 0) << c.name;
    for (const test::CapturedLine& line : log.lines()) {
      EXPECT_EQ(line.function, "install_util::KorvelTrustVerifier::VerifyModuleImpl") << c.name;
    }
  }
}

TEST(CheckSignature, LogsTheHashOnlyCheckAndTheRefusal) {
  const auto run = [](std::vector<std::optional<int32_t>> answers) {
    ScriptedProvider provider;
    provider.answers = std::move(answers);
    provider.named_signer = kSha256Match;
    provider.signing_certificate = kSha256Match;
    ExtendedCheck extended;
    extended.applies = [] { return true; };
    test::ScopedLogCapture log;
    CheckSignature(&provider, kTrusted, extended, kPath, kFunction);
    std::vector<base::LogSeverity> severities;
    for (const test::CapturedLine& line : log.lines()) severities.push_back(line.severity);
    return std::make_pair(log.messages(), severities);
  };
  const auto failed = run({kBadDigest, kBadDigest});
  EXPECT_EQ(failed.first, (std::vector<std::string>{
                              "Start additional sha256 verification. " + kPathUtf8 + " Error code: -2146869232",
                              "Extended verification failed. " + kPathUtf8 + " Error code: -2146869232",
                          }));
  EXPECT_EQ(failed.second, (std::vector<base::LogSeverity>{base::LOG_ERROR, base::LOG_INFO}));
  const auto passed = run({kCertSignature, 0});
  EXPECT_EQ(passed.first, (std::vector<std::string>{
                              "Start additional sha256 verification. " + kPathUtf8 + " Error code: -2146869244",
                              "Extended verification success. " + kPathUtf8 + " Error code: 0",
                          }));
  const auto refused = run({kRevoked});
  EXPECT_EQ(refused.first,
            (std::vector<std::string>{"No additional sha256 verification. " + kPathUtf8 + " Error code: -2146762484"}));
  EXPECT_EQ(refused.second, (std::vector<base::LogSeverity>{base::LOG_WARNING}));
}

TEST(CheckSignature, SignerCheckAndCertificate) {
  const struct Case {
    const char* name;
    bool applies;
    bool verify_signer;
    int file_signer;
    bool certificate_readable;
    int file_signer_checks;
    bool counts;
    const char* last_line;
  } cases[] = {
      {"signer verified", true, true, 0, true, 1, true, "Signer verified"},
      {"signer refused", true, true, 4, true, 1, false, "Failed to verify signer, error=4"},
      {"not asked for", true, false, 4, true, 0, true, nullptr},
      {"windows 10", false, true, 4, true, 0, true, nullptr},
      {"certificate unreadable", false, false, 0, false, 0, false, nullptr},
  };
  for (const Case& c : cases) {
    ScriptedProvider provider;
    provider.answers = {0};
    provider.file_signer = c.file_signer;
    if (c.certificate_readable) provider.signing_certificate = kSha1Match;
    ExtendedCheck extended;
    extended.applies = [&c] { return c.applies; };
    extended.verify_signer = c.verify_signer;
    test::ScopedLogCapture log;
    const SignatureCheckResult result = CheckSignature(&provider, kTrusted, extended, kPath, kFunction);
    EXPECT_EQ(result.checked_ok, c.counts) << c.name;
    EXPECT_EQ(provider.file_signer_checks, c.file_signer_checks) << c.name;
    if (c.last_line) {
      ASSERT_FALSE(log.lines().empty()) << c.name;
      EXPECT_EQ(log.lines().back().message, c.last_line) << c.name;
      EXPECT_EQ(log.lines().front().message, "Trying to verify the signer of file " + kPathUtf8) << c.name;
    } else {
      EXPECT_TRUE(log.lines().empty()) << c.name;
    }
  }
}

TEST(GetPublicKeySha256, HashesWholeBytesOnly) {
  test::ScopedLogCapture log;
  EXPECT_EQ(base::HexEncodeUpper(GetPublicKeySha256("abc", 0)),
            "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD");
  EXPECT_EQ(GetPublicKeySha256("abc", 3), "");
  EXPECT_EQ(GetPublicKeySha256("", 0), "");
  EXPECT_EQ(log.messages(),
            (std::vector<std::string>{"Unsupported case: cUnusedBit=3", "Failed to get public key sha256"}));
}

}  // namespace
}  // namespace install_util
