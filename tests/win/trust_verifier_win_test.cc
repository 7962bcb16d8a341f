/*
 * Tests KorvelTrustVerifier and its helpers against files prepared for the test run: modules that
 * carry a signed trusted list as resources, signed and altered executables, and the log lines each
 * path writes. GetTrustJsonFromModule must return the list only when its signature resource
 * verifies, and must log a warning otherwise. A verifier built from that list checks a module's
 * signature, then compares the signing certificate's serial number and public-key hex with the
 * list's entries. ScopedOsVersionOverride switches the code between its Windows 10 and Windows 7
 * paths, and Windows 7 may add a second check on the image hash. Most assertions compare captured
 * log messages word for word, so the wording of each message is part of the tested behaviour.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <optional>
#include <string>
#include <vector>

#include "base/utf_string.h"
#include "base/windows_version.h"
#include "gtest_support/log_capture.h"
#include "install_util/trust_verifier_win.h"
#include "install_util/win7_update_feature.h"
#include "installer/util/dotted_version.h"
#include "test_support_win.h"

namespace install_util {
namespace {

// Fixtures sit in trust_fixtures beside the test executable; SelfDirectory already ends with a
// separator.
std::wstring FixturePath(const wchar_t* name) { return test::SelfDirectory() + L"trust_fixtures\\" + name; }

bool Contains(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// The verifier logs key hex in upper case, so fixture keys are upper-cased before they are
// compared with its messages.
std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// A copy of a small program of ours carrying the given resources (none when not given).
std::wstring MakeModule(const test::ScopedTempDir& dir, const wchar_t* name,
                        const std::optional<std::string>& signature, const std::optional<std::string>& trusted_list) {
  // Copies a built executable and adds the resources to the copy. Failures are EXPECTs, not
  // ASSERTs, so each case still runs and its own checks report the consequence.
  const std::wstring path = dir.path() + name;
  EXPECT_TRUE(::CopyFileW((test::SelfDirectory() + L"default_browser_probe_child.exe").c_str(), path.c_str(), FALSE));
  HANDLE update = ::BeginUpdateResourceW(path.c_str(), FALSE);
  EXPECT_TRUE(update);
  const WORD language = MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL);
  if (signature) {
    EXPECT_TRUE(::UpdateResourceW(update, L"SIGNATURE_DAT", L"SIGNATURE.DAT", language,
                                  const_cast<char*>(signature->data()), static_cast<DWORD>(signature->size())));
  }
  if (trusted_list) {
    EXPECT_TRUE(::UpdateResourceW(update, L"TRUSTED_JSON", L"TRUSTED.JSON", language,
                                  const_cast<char*>(trusted_list->data()), static_cast<DWORD>(trusted_list->size())));
  }
  // Passing FALSE writes the accumulated resource changes into the file; until then the copy has
  // none of them.
  EXPECT_TRUE(::EndUpdateResourceW(update, FALSE));
  return path;
}

std::string IndexBytes(unsigned index) {
  // A two-byte key index, low byte first, that the cases put in front of the signature in
  // SIGNATURE_DAT. For example, 3 gives 0x03 0x00 and 256 gives 0x00 0x01.
  return std::string{static_cast<char>(index & 0xFF), static_cast<char>(index >> 8)};
}

TEST(GetTrustJsonFromModule, ReturnsTheListOnlyWhenItsSignatureHolds) {
  const std::string list = test::ReadFileBytes(FixturePath(L"trusted_list.json"));
  const std::string signature3 = test::ReadFileBytes(FixturePath(L"trusted_list.key3.sig"));
  const std::string signature0 = test::ReadFileBytes(FixturePath(L"trusted_list.key0.sig"));
  const std::string signature9 = test::ReadFileBytes(FixturePath(L"trusted_list.key9.sig"));
  ASSERT_FALSE(list.empty());
  std::string changed = list;
  // Replaces the first character of the first "Ag==" in the list with 'B', leaving a list of the
  // same length that no longer matches its signature.
  changed[changed.find("Ag==")] = 'B';
  // The valid cases differ only in the key index, so each of keys 0, 3 and 9 must verify. Indexes
  // 10 and 256 are refused before any verification, and a two-byte signature holds nothing but the
  // index.
  const struct Case {
    const char* name;
    std::optional<std::string> signature;
    std::optional<std::string> trusted_list;
    bool valid;
    const char* warning;
  } cases[] = {
      {"key 3", IndexBytes(3) + signature3, list, true, nullptr},
      {"key 0", IndexBytes(0) + signature0, list, true, nullptr},
      {"key 9", IndexBytes(9) + signature9, list, true, nullptr},
      {"one byte of the list changed", IndexBytes(3) + signature3, changed, false, "Verify error"},
      {"newline added to the list", IndexBytes(3) + signature3, list + "\n", false, "Verify error"},
      {"index of another key", IndexBytes(4) + signature3, list, false, "Verify error"},
      {"index 10", IndexBytes(10) + signature3, list, false, "Cannot find key"},
      {"index 256", IndexBytes(256) + signature0, list, false, "Cannot find key"},
      {"signature of two bytes", IndexBytes(0), list, false, "Cannot find resource SIGNATURE_DAT"},
      {"no signature", std::nullopt, list, false, "Cannot find resource SIGNATURE_DAT"},
      {"no list", IndexBytes(3) + signature3, std::nullopt, false, "Cannot find resource TRUSTED_JSON"},
  };
  test::ScopedTempDir dir;
  int number = 0;
  for (const Case& c : cases) {
    const std::wstring path =
        MakeModule(dir, (L"module" + std::to_wstring(number++) + L".exe").c_str(), c.signature, c.trusted_list);
    test::ScopedLogCapture log;
    const std::string text = KorvelTrustVerifier::GetTrustJsonFromModule(path);
    if (c.valid) {
      EXPECT_EQ(text, list) << c.name;
      EXPECT_TRUE(log.messages().empty()) << c.name;
    } else {
      EXPECT_EQ(text, "") << c.name;
      // A signature that does not verify is also reported by the signature check itself.
      const bool verified = std::string(c.warning) == "Verify error";
      // Any log line beyond the expected warnings fails the case.
      ASSERT_EQ(log.lines().size(), verified ? 2u : 1u) << c.name;
      if (verified) {
        EXPECT_EQ(log.messages()[0].rfind("Failed to verify signature, error: ", 0), 0u) << c.name;
      }
      EXPECT_EQ(log.lines().back().message, c.warning) << c.name;
      EXPECT_EQ(log.lines().back().severity, base::LOG_WARNING);
      // The logged function name carries the "static" qualifier, so the warning must come from the
      // static member itself.
      EXPECT_EQ(log.lines().back().function, "static install_util::KorvelTrustVerifier::GetTrustJsonFromModule");
    }
  }
}

// An absent path and a file that is not a program each give an empty result and exactly one
// message of their own.
TEST(GetTrustJsonFromModule, PathsThatHoldNoModule) {
  test::ScopedTempDir dir;
  const std::wstring missing = dir.path() + L"missing.exe";
  const std::wstring text_file = dir.path() + L"text.exe";
  test::WriteFileBytes(text_file, "not a program");
  {
    test::ScopedLogCapture log;
    EXPECT_EQ(KorvelTrustVerifier::GetTrustJsonFromModule(missing), "");
    EXPECT_EQ(log.messages(), std::vector<std::string>{"Attempting to GetTrustJsonFromModule at an invalid path: " +
                                                       base::WideToUtf8(missing)});
  }
  {
    test::ScopedLogCapture log;
    EXPECT_EQ(KorvelTrustVerifier::GetTrustJsonFromModule(text_file), "");
    EXPECT_EQ(log.messages(), std::vector<std::string>{"Failed to load module for GetTrustJsonFromModule: " +
                                                       base::WideToUtf8(text_file)});
  }
  // The module is released: the file can be replaced at once.
  const std::wstring module = MakeModule(dir, L"released.exe", std::nullopt, std::nullopt);
  EXPECT_EQ(KorvelTrustVerifier::GetTrustJsonFromModule(module), "");
  // Deletion succeeds only if the module loaded from this file was released, even though no
  // resources were found in it.
  EXPECT_TRUE(::DeleteFileW(module.c_str()));
}

// The prefix trusts the test PKI's root (scripts/prepare_wine_prefix.sh), so the provider builds a
// chain of two certificates for the test-signed files.
class VerifyModuleTest : public testing::Test {
 protected:
  void SetUp() override {
    signed_ = test::SelfDirectory() + L"lite_installer_signed.exe";
    signed_utf8_ = base::WideToUtf8(signed_);
    // The fixture holds the hex of the signing certificate's key digest.
    key_hex_ = Upper(test::ReadFileBytes(FixturePath(L"codesign_sha256.key_sha256")));
    // 64 hex characters; a missing or malformed fixture stops the test before any comparison.
    ASSERT_EQ(key_hex_.size(), 64u);
  }

  // A trusted list naming serial 2 (the SHA-256 code-signing certificate) with |pub_key|, and serial 1.
  static std::string List(const std::string& pub_key) {
    return R"({"trusted_info": {"certificates": [{"id": "AQ=="}, {"id": "Ag==", "pub_key": ")" + pub_key + R"("}]}})";
  }

  std::wstring signed_;
  std::string signed_utf8_;
  std::string key_hex_;
  // Windows 10 unless a test says otherwise: no extended check.
  base::ScopedOsVersionOverride windows_{{10, 0, 19045, 0}};
};

TEST_F(VerifyModuleTest, ListedCertificateWithItsKeyIsTrusted) {
  // An entry with the certificate's key and an entry with an empty key must both trust the file,
  // with the same four log lines.
  for (const std::string& pub_key : {key_hex_, std::string("")}) {
    KorvelTrustVerifier verifier(List(pub_key));
    test::ScopedLogCapture log;
    EXPECT_TRUE(verifier.VerifyModule(signed_, false)) << pub_key;
    EXPECT_EQ(log.messages(), (std::vector<std::string>{
                                  "Verifying " + signed_utf8_,
                                  "Certificate's serial number: 02",
                                  "Certificate's public key: " + key_hex_,
                                  "File successfully verified with sha256. " + signed_utf8_,
                              }));
    ASSERT_EQ(log.lines().size(), 4u);
    EXPECT_EQ(log.lines()[0].function, "install_util::KorvelTrustVerifier::VerifyModule");
    // The first line comes from VerifyModule and the success line from VerifyModuleImpl, so the
    // check itself runs in the inner function.
    EXPECT_EQ(log.lines()[3].function, "install_util::KorvelTrustVerifier::VerifyModuleImpl");
  }
  KorvelTrustVerifier without_network(List(key_hex_));
  // With the second argument set to true, the same list still trusts the signed file.
  EXPECT_TRUE(without_network.VerifyModule(signed_, true));
}

TEST_F(VerifyModuleTest, OtherKeyOfTheListedSerialIsNotTrusted) {
  std::string other_key = key_hex_;
  // Changes only the first hex digit, 'A' to 'B' and anything else to 'A', giving a key of the
  // same length that differs from the real one.
  other_key[0] = other_key[0] == 'A' ? 'B' : 'A';
  KorvelTrustVerifier verifier(List(other_key));
  test::ScopedLogCapture log;
  EXPECT_FALSE(verifier.VerifyModule(signed_, false));
  const std::vector<std::string> messages = log.messages();
  // Only membership is checked here, so extra lines or a different order do not fail this test.
  EXPECT_TRUE(Contains(messages, "Public key is not match. " + signed_utf8_));
  EXPECT_TRUE(Contains(messages, "SHA256 verification failed. " + signed_utf8_));
  EXPECT_TRUE(Contains(messages, "KNOWN_ERROR_untrusted_certificate"));
  EXPECT_TRUE(Contains(messages, "Trusted JSON public key: " + other_key));
}

TEST_F(VerifyModuleTest, UnlistedSerialIsNotTrustedAndTheListIsShown) {
  // Lists the real key under another serial, plus an entry without a key, so no entry names the
  // file's certificate.
  KorvelTrustVerifier verifier(R"({"trusted_info": {"certificates": [{"id": "Aw==", "pub_key": ")" + key_hex_ +
                               R"("}, {"id": "AQ=="}]}})");
  test::ScopedLogCapture log;
  EXPECT_FALSE(verifier.VerifyModule(signed_, false));
  // After the failure the whole list is logged, each entry's serial followed by its key, which is
  // empty for an entry without one.
  EXPECT_EQ(log.messages(), (std::vector<std::string>{
                                "Verifying " + signed_utf8_,
                                "Certificate's serial number: 02",
                                "Certificate's public key: " + key_hex_,
                                "Can not find sertificate in trusted list. " + signed_utf8_,
                                "SHA256 verification failed. " + signed_utf8_,
                                "KNOWN_ERROR_untrusted_certificate",
                                "Can not find any trusted certificates. " + signed_utf8_,
                                "Trusted JSON serial number: 01",
                                "Trusted JSON public key: ",
                                "Trusted JSON serial number: 03",
                                "Trusted JSON public key: " + key_hex_,
                            }));
}

TEST_F(VerifyModuleTest, UnsignedOrChangedModulesAreNotTrusted) {
  test::ScopedTempDir dir;
  const std::wstring changed = dir.path() + L"changed.exe";
  std::string bytes = test::ReadFileBytes(signed_);
  // Flips the lowest bit of the middle byte, so the copy no longer matches its signature.
  bytes[bytes.size() / 2] ^= 0x01;
  test::WriteFileBytes(changed, bytes);
  for (const std::wstring& path : {test::SelfDirectory() + L"lite_installer.exe", changed}) {
    KorvelTrustVerifier verifier(List(key_hex_));
    test::ScopedLogCapture log;
    EXPECT_FALSE(verifier.VerifyModule(path, false));
    const std::vector<std::string> messages = log.messages();
    // No serial is logged: the failure comes before the certificate is read.
    EXPECT_FALSE(Contains(messages, "Certificate's serial number: 02"));
    EXPECT_TRUE(Contains(messages, "KNOWN_ERROR_untrusted_certificate"));
    EXPECT_TRUE(Contains(messages, "Can not find any trusted certificates. " + base::WideToUtf8(path)));
    // The list is still logged after the failure, naming the serial it holds.
    EXPECT_TRUE(Contains(messages, "Trusted JSON serial number: 02"));
  }
}

TEST_F(VerifyModuleTest, EmptyListTrustsNothingAndSaysNoMore) {
  // An empty string, an empty object and an empty certificate array all yield no trusted entries.
  for (const char* json : {"", "{}", R"({"trusted_info": {"certificates": []}})"}) {
    KorvelTrustVerifier verifier(json);
    EXPECT_TRUE(verifier.trusted_files().empty());
    test::ScopedLogCapture log;
    EXPECT_FALSE(verifier.VerifyModule(signed_, false)) << json;
    // With nothing on the list, the verifier logs only its opening line and reports no further
    // reason.
    EXPECT_EQ(log.messages(), std::vector<std::string>{"Verifying " + signed_utf8_}) << json;
  }
}

// Windows 7 checks a failed signature once more on its image hash only for a failure that a system
// without SHA-2 gives, and only for a signer on the list with its key. Under Wine a changed file
// fails with TRUST_E_BAD_DIGEST (its signer still readable), an unsigned one with
// TRUST_E_NOSIGNATURE.
TEST_F(VerifyModuleTest, Windows7ChecksOnTheHashOnlyListedSignersOfSha2Failures) {
  // Replaces the fixture's Windows 10 version for this test.
  base::ScopedOsVersionOverride windows7({6, 1, 7601, 0});
  test::ScopedTempDir dir;
  const std::wstring changed = dir.path() + L"changed.exe";
  std::string bytes = test::ReadFileBytes(signed_);
  bytes[bytes.size() / 2] ^= 0x01;
  test::WriteFileBytes(changed, bytes);
  const std::wstring unsigned_module = test::SelfDirectory() + L"lite_installer.exe";
  std::string other_key = key_hex_;
  other_key[0] = other_key[0] == 'A' ? 'B' : 'A';
  const std::string bad_digest = " Error code: -2146869232";
  // Each error code as the log prints it, in signed decimal. Every message in a case ends with
  // that case's code after the path.
  const std::string no_signature = " Error code: -2146762496";
  const struct Case {
    const char* name;
    std::wstring path;
    std::string list;
    // True when the check on the hash alone starts; when it does, it still fails here, so no case
    // is trusted.
    bool rechecked;
    std::string error;
  } cases[] = {
      {"changed, signer listed with its key", changed, List(key_hex_), true, bad_digest},
      {"changed, signer listed without key", changed, List(""), false, bad_digest},
      {"changed, signer listed with another key", changed, List(other_key), false, bad_digest},
      {"changed, signer not listed", changed, R"({"trusted_info": {"certificates": [{"id": "Aw=="}]}})", false,
       bad_digest},
      {"unsigned", unsigned_module, List(key_hex_), false, no_signature},
  };
  for (const Case& c : cases) {
    const std::string path = base::WideToUtf8(c.path);
    KorvelTrustVerifier verifier(c.list);
    test::ScopedLogCapture log;
    EXPECT_FALSE(verifier.VerifyModule(c.path, false)) << c.name;
    const std::vector<std::string> messages = log.messages();
    EXPECT_EQ(Contains(messages, "Start additional sha256 verification. " + path + c.error), c.rechecked) << c.name;
    EXPECT_EQ(Contains(messages, "Extended verification failed. " + path + c.error), c.rechecked) << c.name;
    // The start and the failure of the second check appear together, and the "No additional" line
    // appears exactly when they do not.
    EXPECT_EQ(Contains(messages, "No additional sha256 verification. " + path + c.error), !c.rechecked) << c.name;
    EXPECT_TRUE(Contains(messages, "KNOWN_ERROR_untrusted_certificate")) << c.name;
  }

  // A signature the system accepts needs no second look.
  KorvelTrustVerifier verifier(List(key_hex_));
  test::ScopedLogCapture log;
  EXPECT_TRUE(verifier.VerifyModule(signed_, false));
  for (const std::string& message : log.messages()) {
    // No message mentions "additional" at all, not even the line that says no second check was
    // made.
    EXPECT_EQ(message.find("additional"), std::string::npos) << message;
  }
}

// A revoked or expired signer on the list is refused on Windows 7 as elsewhere: its failure gets no
// check on the hash alone. Wine's trust provider reports neither (it accepts both signatures), so
// there the test has nothing to look at.
TEST_F(VerifyModuleTest, Windows7GivesRevokedAndExpiredSignersNoSecondLook) {
  base::ScopedOsVersionOverride windows7({6, 1, 7601, 0});
  const struct Case {
    const wchar_t* stem;
    const char* id;
  } cases[] = {{L"signed_revoked", "BQ=="}, {L"signed_expired", "Bg=="}};
  // Counts the cases the trust provider refused. A provider that refuses neither leaves nothing to
  // assert, so the test is then skipped.
  int refused_by_system = 0;
  for (const Case& c : cases) {
    const std::wstring path = FixturePath((std::wstring(c.stem) + L".exe").c_str());
    // Each fixture's key is read and upper-cased, as for the main signed file.
    const std::string key = Upper(test::ReadFileBytes(FixturePath((std::wstring(c.stem) + L".key_sha256").c_str())));
    ASSERT_EQ(key.size(), 64u);
    KorvelTrustVerifier verifier(std::string(R"({"trusted_info": {"certificates": [{"id": ")") + c.id +
                                 R"(", "pub_key": ")" + key + R"("}]}})");
    test::ScopedLogCapture log;
    const bool trusted = verifier.VerifyModule(path, false);
    const std::vector<std::string> messages = log.messages();
    // An accepted file with the success line means the provider took the signature itself, so
    // there is no refusal to examine.
    if (trusted && Contains(messages, "File successfully verified with sha256. " + base::WideToUtf8(path))) {
      continue;  // the system did not refuse the signature
    }
    ++refused_by_system;
    EXPECT_FALSE(trusted) << base::WideToUtf8(c.stem);
    for (const std::string& message : messages) {
      EXPECT_EQ(message.find("Start additional"), std::string::npos) << message;
    }
  }
  // The skip comes after the loop, so any case that was refused has already been checked.
  if (refused_by_system == 0) GTEST_SKIP() << "this trust provider accepts revoked and expired signers";
}

// A certificate whose key bit string declares unused bits has no key digest to compare: a listed
// key cannot match it, an entry without a key still does.
TEST_F(VerifyModuleTest, KeyWithUnusedBitsMatchesOnlyAnEntryWithoutKey) {
  const std::wstring path = FixturePath(L"signed_unused_bit.exe");
  const std::string path_utf8 = base::WideToUtf8(path);
  // The fixture's key digest, listed to show that even the right digest cannot match.
  const std::string key = Upper(test::ReadFileBytes(FixturePath(L"signed_unused_bit.key_sha256")));
  ASSERT_EQ(key.size(), 64u);
  const std::string head = R"({"trusted_info": {"certificates": [{"id": "Bw==")";
  {
    KorvelTrustVerifier verifier(head + R"(, "pub_key": ")" + key + R"("}]}})");
    test::ScopedLogCapture log;
    EXPECT_FALSE(verifier.VerifyModule(path, false));
    const std::vector<std::string> messages = log.messages();
    // Only the first six lines are pinned; the lines after them are not compared.
    ASSERT_GE(messages.size(), 6u);
    EXPECT_EQ(std::vector<std::string>(messages.begin(), messages.begin() + 6),
              (std::vector<std::string>{
                  "Verifying " + path_utf8,
                  "Unsupported case: cUnusedBit=1",
                  "Certificate's serial number: 07",
                  "Certificate's public key: ",
                  "Public key is not match. " + path_utf8,
                  "SHA256 verification failed. " + path_utf8,
              }));
  }
  // The same serial with no key trusts the file, because an entry without a key matches on the
  // serial alone.
  KorvelTrustVerifier without_key(head + "}]}}");
  EXPECT_TRUE(without_key.VerifyModule(path, false));
}

TEST_F(VerifyModuleTest, Windows7ChecksTheSignerWhenAsked) {
  base::ScopedOsVersionOverride windows7({6, 1, 7601, 0});
  // The Win7 update feature is process-wide, so it is saved here and put back at the end. The
  // checks before the restore are EXPECTs, so it runs even when one fails.
  const Win7UpdateFeature saved = GetWin7UpdateFeature();
  Win7UpdateFeature feature;
  feature.verify_signer = true;
  SetWin7UpdateFeature(feature);
  KorvelTrustVerifier verifier(List(key_hex_));
  test::ScopedLogCapture log;
  const bool trusted = verifier.VerifyModule(signed_, false);
  const std::vector<std::string> messages = log.messages();
  EXPECT_TRUE(Contains(messages, "Trying to verify the signer of file " + signed_utf8_));
  // The "Signer verified" line appears exactly when the module is trusted.
  EXPECT_EQ(trusted, Contains(messages, "Signer verified"));
  EXPECT_TRUE(trusted);
  SetWin7UpdateFeature(saved);
}

// The stand-in setup program and its faulty variants (tools/standin_setup/README.md), through the
// installer's calling protocol: the list out of the module, a verifier from it, the module's check.
TEST(TrustVerifierStandIn, AcceptsTheGoodModuleAndRejectsEveryFault) {
  // Windows 10 here, so no case gets the Windows 7 check on the hash.
  base::ScopedOsVersionOverride windows({10, 0, 19045, 0});
  const struct Case {
    const wchar_t* file;
    bool list_valid;
    const char* list_warning;  // when the list is refused
    bool trusted;
    const char* line;  // a line the verification must log
  } cases[] = {
      {L"standin_setup.exe", true, nullptr, true, "File successfully verified with sha256. "},
      {L"standin_setup_untrusted_cert.exe", true, nullptr, false, "Can not find sertificate in trusted list. "},
      {L"standin_setup_pub_key_mismatch.exe", true, nullptr, false, "Public key is not match. "},
      {L"standin_setup_tampered.exe", true, nullptr, false, "Can not find any trusted certificates. "},
      {L"standin_setup_unsigned.exe", true, nullptr, false, "Can not find any trusted certificates. "},
      {L"standin_setup_unknown_list_key.exe", false, "Verify error", false, nullptr},
      {L"standin_setup_key_index_10.exe", false, "Cannot find key", false, nullptr},
      {L"standin_setup_short_signature.exe", false, "Cannot find resource SIGNATURE_DAT", false, nullptr},
  };
  for (const Case& c : cases) {
    const std::wstring path = test::SelfDirectory() + L"standin\\" + c.file;
    const std::string name = base::WideToUtf8(c.file);
    ASSERT_TRUE(test::FileExists(path)) << name;
    test::ScopedLogCapture log;
    // An empty result means the list was refused, and the last warning names the reason.
    const std::string list = KorvelTrustVerifier::GetTrustJsonFromModule(path);
    EXPECT_EQ(!list.empty(), c.list_valid) << name;
    if (!c.list_valid) {
      ASSERT_FALSE(log.lines().empty()) << name;
      EXPECT_EQ(log.lines().back().message, c.list_warning) << name;
    }
    // A verifier is built even from an empty list, and must then hold no trusted entries.
    const KorvelTrustVerifier verifier(list);
    EXPECT_EQ(verifier.trusted_files().empty(), !c.list_valid) << name;
    // Clears the list's messages so that the checks below see only those of VerifyModule.
    log.Clear();
    EXPECT_EQ(verifier.VerifyModule(path, false), c.trusted) << name;
    const std::vector<std::string> messages = log.messages();
    if (c.line) {
      EXPECT_TRUE(Contains(messages, c.line + base::WideToUtf8(path))) << name;
    }
    // KNOWN_ERROR_untrusted_certificate appears only when a valid list fails to trust the file.
    // With an empty list, the verifier logs only its opening line.
    EXPECT_EQ(Contains(messages, "KNOWN_ERROR_untrusted_certificate"), c.list_valid && !c.trusted) << name;
  }
}

// VerifyFileSigner returns 1 for a missing file, 2 for an empty one, 3 for an unsigned module and
// 0 for the signed one.
TEST(VerifyFileSigner, ReportsWhyAFileFails) {
  test::ScopedTempDir dir;
  const std::wstring empty = dir.path() + L"empty.exe";
  test::WriteFileBytes(empty, "");
  EXPECT_EQ(VerifyFileSigner(dir.path() + L"missing.exe"), 1);
  EXPECT_EQ(VerifyFileSigner(empty), 2);
  test::ScopedLogCapture log;
  const std::wstring unsigned_module = test::SelfDirectory() + L"lite_installer.exe";
  EXPECT_EQ(VerifyFileSigner(unsigned_module), 3);
  // The capture starts after the first two calls, so exactly one line, from the unsigned module,
  // is expected at this point.
  ASSERT_EQ(log.messages().size(), 1u);
  // Only the prefix and the path suffix are compared; the error number between them is not.
  EXPECT_EQ(log.messages()[0].rfind("Failed to CryptQueryObject, gle=", 0), 0u) << log.messages()[0];
  const std::string tail = " filepath=" + base::WideToUtf8(unsigned_module);
  EXPECT_EQ(log.messages()[0].substr(log.messages()[0].size() - tail.size()), tail);
  EXPECT_EQ(VerifyFileSigner(test::SelfDirectory() + L"lite_installer_signed.exe"), 0);
}

TEST(TrustVersions, WindowsAndCrypt32) {
  {
    // The reported version must equal what ParseDottedVersion makes of the same four parts.
    base::ScopedOsVersionOverride windows({10, 0, 19045, 4651});
    uint64_t expected = 0;
    ASSERT_TRUE(installer::ParseDottedVersion(L"10.0.19045.4651", &expected));
    EXPECT_EQ(GetWindowsVersion(), expected);
  }
  {
    // With this build number, GetWindowsVersion gives no value and logs a single line.
    base::ScopedOsVersionOverride windows({10, 0, 70000, 0});
    test::ScopedLogCapture log;
    EXPECT_EQ(GetWindowsVersion(), std::nullopt);
    EXPECT_EQ(log.messages(), std::vector<std::string>{"Failed to get Windows version"});
  }
  // The installed crypt32.dll is read with no override, so only its presence and a nonzero value
  // are checked.
  const std::optional<uint64_t> crypt32 = GetCrypt32DllVersion();
  ASSERT_TRUE(crypt32.has_value());
  EXPECT_GT(*crypt32, 0u);
}

}  // namespace
}  // namespace install_util
