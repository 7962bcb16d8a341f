#include <gtest/gtest.h>

#include <string>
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
      {"unhashed key matches on the serial", {Sha1("\x0A", "")}, true, 1},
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
