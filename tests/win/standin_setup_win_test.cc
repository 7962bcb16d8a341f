// The stand-in setup program: a run honours its behaviour file, and each fixture in bin/standin/
// carries the resources, list signature and Authenticode state its name promises.
#include <windows.h>

#include <softpub.h>
#include <wincrypt.h>
#include <wintrust.h>

// The low-level digest calls, as the installer uses them; OpenSSL 3 marks them deprecated.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/sha.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/json_reader.h"
#include "base/utf_string.h"
#include "installer/util/file_version_win.h"
#include "test_support_win.h"

namespace {

// Each entry is a base64 DER public key, as ListSignatureVerifies decodes it; the good lists must
// verify with index 0 and with no other index.
const char* const kListSigningKeys[] = {
#include "install_util/list_signing_keys.inc"
};

using Bytes = std::vector<BYTE>;

// The joined path is right only when SelfDirectory ends with a separator, since nothing is
// inserted between them.
std::wstring FixturePath(const wchar_t* name) { return test::SelfDirectory() + L"standin\\" + name; }

// Two-pass CryptoAPI call: the first, with a null buffer, only reports the needed size, the second
// fills the buffer, and the resize trims to what was written; any failure yields an empty vector.
Bytes DecodeBase64(const std::string& text) {
  DWORD size = 0;
  if (!::CryptStringToBinaryA(text.c_str(), static_cast<DWORD>(text.size()), CRYPT_STRING_BASE64, nullptr, &size,
                              nullptr, nullptr))
    return {};
  Bytes bytes(size);
  if (!::CryptStringToBinaryA(text.c_str(), static_cast<DWORD>(text.size()), CRYPT_STRING_BASE64, bytes.data(), &size,
                              nullptr, nullptr))
    return {};
  bytes.resize(size);
  return bytes;
}

// Two digits per byte, high nibble first, so 0x3A becomes "3A"; a 32-byte SHA-256 digest gives the
// 64 characters the kWrongKey case checks.
std::string UpperHex(const BYTE* data, size_t size) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string hex;
  for (size_t i = 0; i < size; ++i) {
    hex += kDigits[data[i] >> 4];
    hex += kDigits[data[i] & 15];
  }
  return hex;
}

// A resource of the module found by name, then type, as the installer looks for it.
struct Resource {
  bool found = false;
  std::string bytes;
};

// Each step runs only if the previous one succeeded; a miss anywhere leaves found false and bytes
// empty. The bytes are copied out because the caller frees the module right after reading.
Resource ReadResource(HMODULE module, const wchar_t* name, const wchar_t* type) {
  Resource resource;
  HRSRC info = ::FindResourceW(module, name, type);
  HGLOBAL loaded = info ? ::LoadResource(module, info) : nullptr;
  const void* data = loaded ? ::LockResource(loaded) : nullptr;
  if (!data) return resource;
  resource.found = true;
  resource.bytes.assign(static_cast<const char*>(data), ::SizeofResource(module, info));
  return resource;
}

// RSA PKCS#1 v1.5 SHA-1 through CryptoAPI, which takes the signature least significant byte first.
bool ListSignatureVerifies(const std::string& key_base64, const std::string& data, std::string signature) {
  // An empty or undecodable key returns false before any provider is acquired; info comes from
  // CryptDecodeObjectEx's own allocation and is released with LocalFree below.
  const Bytes der = DecodeBase64(key_base64);
  CERT_PUBLIC_KEY_INFO* info = nullptr;
  DWORD info_size = 0;
  if (der.empty() ||
      !::CryptDecodeObjectEx(X509_ASN_ENCODING | PKCS_7_ASN_ENCODING, X509_PUBLIC_KEY_INFO, der.data(),
                             static_cast<DWORD>(der.size()), CRYPT_DECODE_ALLOC_FLAG, nullptr, &info, &info_size))
    return false;
  HCRYPTPROV provider = 0;
  HCRYPTKEY key = 0;
  HCRYPTHASH hash = 0;
  // The signature was taken by value, so reversing it leaves the caller's bytes untouched; for a
  // 130-byte resource these are the 128 bytes after the index.
  std::reverse(signature.begin(), signature.end());
  // The && chain stops at the first failing call; a list signed with another key fails in
  // CryptVerifySignatureW, and the short fixture's 2-byte resource leaves an empty signature that
  // cannot verify.
  const bool verified =
      ::CryptAcquireContextW(&provider, nullptr, nullptr, PROV_RSA_FULL, CRYPT_VERIFYCONTEXT) &&
      ::CryptImportPublicKeyInfo(provider, X509_ASN_ENCODING | PKCS_7_ASN_ENCODING, info, &key) &&
      ::CryptCreateHash(provider, CALG_SHA1, 0, 0, &hash) &&
      ::CryptHashData(hash, reinterpret_cast<const BYTE*>(data.data()), static_cast<DWORD>(data.size()), 0) &&
      ::CryptVerifySignatureW(hash, reinterpret_cast<const BYTE*>(signature.data()),
                              static_cast<DWORD>(signature.size()), key, nullptr, 0);
  // Handles stay zero when their step was never reached, so only those acquired are released, in
  // reverse order of creation.
  if (hash) ::CryptDestroyHash(hash);
  if (key) ::CryptDestroyKey(key);
  if (provider) ::CryptReleaseContext(provider, 0);
  ::LocalFree(info);
  return verified;
}

// What the trust provider says about the file's first signature, and its signing certificate.
struct Authenticode {
  // Stays -1 only if WinVerifyTrust never runs; afterwards 0 means the file is trusted, any other
  // value is the error it returned.
  LONG result = -1;
  // Filled only when the check passed and the signer has a leaf certificate.
  DWORD chain_length = 0;
  std::string serial_base64;  // most significant byte first
  std::string pub_key;        // SHA-256 of the public key bits, upper-case hex
};

// Same two-pass pattern as DecodeBase64; NOCRLF keeps the text on one line, and the second call's
// count excludes the terminating null, so the resize drops it.
std::string EncodeBase64(const Bytes& bytes) {
  DWORD size = 0;
  const DWORD flags = CRYPT_STRING_BASE64 | CRYPT_STRING_NOCRLF;
  if (!::CryptBinaryToStringA(bytes.data(), static_cast<DWORD>(bytes.size()), flags, nullptr, &size)) return "";
  std::string text(size, '\0');
  if (!::CryptBinaryToStringA(bytes.data(), static_cast<DWORD>(bytes.size()), flags, &text[0], &size)) return "";
  text.resize(size);
  return text;
}

// VERIFY keeps provider state in hWVTStateData, so signer details can be read before the CLOSE
// call at the end frees it, whatever the result was.
Authenticode CheckAuthenticode(const std::wstring& path) {
  Authenticode out;
  WINTRUST_FILE_INFO file = {};
  file.cbStruct = sizeof(file);
  file.pcwszFilePath = path.c_str();
  WINTRUST_DATA data = {};
  data.cbStruct = sizeof(data);
  data.dwUIChoice = WTD_UI_NONE;
  // No revocation checks, so the result does not depend on reaching revocation servers.
  data.fdwRevocationChecks = WTD_REVOKE_NONE;
  data.dwUnionChoice = WTD_CHOICE_FILE;
  data.pFile = &file;
  data.dwStateAction = WTD_STATEACTION_VERIFY;
  GUID action = WINTRUST_ACTION_GENERIC_VERIFY_V2;
  // INVALID_HANDLE_VALUE as the window tells WinVerifyTrust there is no one to show UI to.
  out.result = ::WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);
  CRYPT_PROVIDER_DATA* provider = data.hWVTStateData ? ::WTHelperProvDataFromStateData(data.hWVTStateData) : nullptr;
  // Details are read only on success, from signer 0 of the chain, without counter-signers.
  CRYPT_PROVIDER_SGNR* signer =
      out.result == 0 && provider ? ::WTHelperGetProvSignerFromChain(provider, 0, FALSE, 0) : nullptr;
  // pasCertChain[0] is the signing certificate; the count is the whole chain up to the root.
  if (signer && signer->csCertChain > 0 && signer->pasCertChain[0].pCert) {
    out.chain_length = signer->csCertChain;
    const CERT_INFO* info = signer->pasCertChain[0].pCert->pCertInfo;
    // CERT_INFO holds the serial least significant byte first; reversed, it matches the byte order
    // of the list's ids before base64 encoding.
    Bytes serial(info->SerialNumber.pbData, info->SerialNumber.pbData + info->SerialNumber.cbData);
    std::reverse(serial.begin(), serial.end());
    out.serial_base64 = EncodeBase64(serial);
    // Only the subjectPublicKey bit-string contents are hashed, not the whole
    // SubjectPublicKeyInfo, to compare with the list's pub_key.
    const CRYPT_BIT_BLOB& bits = info->SubjectPublicKeyInfo.PublicKey;
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256_CTX context;
    SHA256_Init(&context);
    SHA256_Update(&context, bits.pbData, bits.cbData);
    SHA256_Final(digest, &context);
    out.pub_key = UpperHex(digest, sizeof(digest));
  }
  data.dwStateAction = WTD_STATEACTION_CLOSE;
  ::WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);
  return out;
}

// The list's entries: id -> pub_key ("" without one).
std::vector<std::pair<std::string, std::string>> ListEntries(const std::string& json) {
  std::vector<std::pair<std::string, std::string>> entries;
  base::JsonValue root;
  std::string error;
  // Unparseable JSON or a missing trusted_info.certificates path gives an empty list, so every
  // later lookup misses.
  if (!base::ParseJson(json, &root, &error)) return entries;
  const base::JsonValue* certificates = root.FindPath("trusted_info.certificates");
  if (!certificates) return entries;
  for (const base::JsonValue& element : certificates->GetArray()) {
    const base::JsonValue* pub_key = element.FindPath("pub_key");
    // A missing id or pub_key becomes an empty string, so the entries keep the array's count and
    // order.
    entries.emplace_back(element.FindPath("id") ? element.FindPath("id")->GetString() : "",
                         pub_key ? pub_key->GetString() : "");
  }
  return entries;
}

// How the Authenticode signer relates to the fixture's own list: serial listed with the matching
// key, serial absent, or serial listed with a different key.
enum class Signer { kListed, kNotListed, kWrongKey };

struct FixtureCase {
  const wchar_t* name;
  // The little-endian 16-bit number in the first two bytes of SIGNATURE.DAT.
  uint16_t key_index;
  // Whole resource size: the two index bytes plus the signature.
  size_t signature_size;
  bool list_verifies_with_key_0;
  // Expected WinVerifyTrust result; the signer checks run only when it is 0.
  LONG authenticode;
  Signer signer;  // when the Authenticode check passes
};

TEST(StandinFixturesTest, EachVariantBreaksWhatItsNameSays) {
  constexpr LONG kNoSignature = static_cast<LONG>(0x800B0100);  // TRUST_E_NOSIGNATURE
  constexpr LONG kBadDigest = static_cast<LONG>(0x80096010);    // TRUST_E_BAD_DIGEST
  const FixtureCase cases[] = {
      {L"standin_setup.exe", 0, 130, true, 0, Signer::kListed},
      {L"standin_setup_untrusted_cert.exe", 0, 130, true, 0, Signer::kNotListed},
      {L"standin_setup_tampered.exe", 0, 130, true, kBadDigest, Signer::kListed},
      {L"standin_setup_unsigned.exe", 0, 130, true, kNoSignature, Signer::kListed},
      {L"standin_setup_unknown_list_key.exe", 0, 130, false, 0, Signer::kListed},
      {L"standin_setup_key_index_10.exe", 10, 130, true, 0, Signer::kListed},
      {L"standin_setup_short_signature.exe", 0, 2, false, 0, Signer::kListed},
      {L"standin_setup_pub_key_mismatch.exe", 0, 130, true, 0, Signer::kWrongKey},
  };
  // The first fully good list seen; every later fully good fixture must carry the same bytes.
  std::string good_list;
  // Serial of the first passing fixture whose signer is not kNotListed, so the untrusted-cert case
  // can show its certificate differs; this needs such a case earlier in cases.
  std::string good_signer_serial;
  for (const FixtureCase& c : cases) {
    SCOPED_TRACE(base::WideToUtf8(c.name));
    const std::wstring path = FixturePath(c.name);
    // Every variant keeps the same file version, so only what its name says differs.
    EXPECT_EQ(L"25.2.5.956", installer::GetFileVersionString(path));

    // Loaded as a data file so none of its code runs; the handle is used only to read resources.
    HMODULE module = ::LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | 0x20);
    ASSERT_NE(nullptr, module) << ::GetLastError();
    const Resource signature = ReadResource(module, L"SIGNATURE.DAT", L"SIGNATURE_DAT");
    const Resource list = ReadResource(module, L"TRUSTED.JSON", L"TRUSTED_JSON");
    ::FreeLibrary(module);
    ASSERT_TRUE(signature.found);
    ASSERT_TRUE(list.found);
    // An ASSERT failure ends the whole test, not just this fixture, and keeps the index read below
    // off a missing or mis-sized resource.
    ASSERT_EQ(c.signature_size, signature.bytes.size());
    // Little-endian: bytes 0x0A 0x00 give 10, the key_index_10 fixture's value.
    const uint16_t index =
        static_cast<uint16_t>(static_cast<BYTE>(signature.bytes[0]) | static_cast<BYTE>(signature.bytes[1]) << 8);
    EXPECT_EQ(c.key_index, index);
    // substr(2) drops the index bytes; for the short fixture it leaves an empty signature, which
    // must fail.
    EXPECT_EQ(c.list_verifies_with_key_0,
              ListSignatureVerifies(kListSigningKeys[0], list.bytes, signature.bytes.substr(2)));
    // The same list must not verify with any other key the installer has.
    for (size_t key = 1; key < ARRAYSIZE(kListSigningKeys); ++key)
      EXPECT_FALSE(ListSignatureVerifies(kListSigningKeys[key], list.bytes, signature.bytes.substr(2))) << key;

    const Authenticode authenticode = CheckAuthenticode(path);
    EXPECT_EQ(c.authenticode, authenticode.result);
    // Unsigned and tampered files stop here; their lists and signers are not examined.
    if (c.authenticode != 0) continue;
    // The test root is in the prefix's Root store (scripts/prepare_wine_prefix.sh): a whole chain.
    EXPECT_EQ(2u, authenticode.chain_length);
    if (c.signer != Signer::kNotListed && good_signer_serial.empty()) good_signer_serial = authenticode.serial_base64;
    const auto entries = ListEntries(list.bytes);
    // Lookup by serial: the list's ids are compared with the base64 serial of the signing
    // certificate.
    const auto entry = std::find_if(entries.begin(), entries.end(),
                                    [&](const auto& e) { return e.first == authenticode.serial_base64; });
    switch (c.signer) {
      case Signer::kListed:
        ASSERT_NE(entries.end(), entry);
        EXPECT_EQ(authenticode.pub_key, entry->second);
        break;
      case Signer::kNotListed:
        EXPECT_EQ(entries.end(), entry);
        EXPECT_NE(good_signer_serial, authenticode.serial_base64);
        break;
      case Signer::kWrongKey:
        ASSERT_NE(entries.end(), entry);
        // The listed key is a well-formed 64-character digest, so the mismatch is in its value,
        // not its format.
        EXPECT_EQ(64u, entry->second.size());
        EXPECT_NE(authenticode.pub_key, entry->second);
        break;
    }
    // Only fully good fixtures reach here: a listed signer, key 0 and a verifying list.
    if (c.signer == Signer::kListed && c.list_verifies_with_key_0 && c.key_index == 0) {
      // The good list: both test code-signing certificates.
      EXPECT_EQ(2u, entries.size());
      if (good_list.empty()) good_list = list.bytes;
      EXPECT_EQ(good_list, list.bytes);
    }
  }
}

// Receives the registered messages the stand-in sends to its "installer window".
struct MessageLog {
  // Registered id whose (wparam, lparam) pairs are logged; 0 until registered, and the window
  // procedure ignores 0 so ordinary messages never match.
  UINT message = 0;
  std::vector<std::pair<WPARAM, LPARAM>> received;
  // Registered import-progress id; only wparam is kept for it.
  UINT import_message = 0;
  std::vector<WPARAM> imported;
};
// Global because the window procedure has no other way to reach the test; the test resets it
// before use.
MessageLog g_message_log;

LRESULT CALLBACK RecordingWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message != 0 && message == g_message_log.message) {
    g_message_log.received.emplace_back(wparam, lparam);
    // An answer the stand-in records: 1 for odd values, 0 for even ones.
    return static_cast<LRESULT>(wparam & 1);
  }
  if (message != 0 && message == g_message_log.import_message) {
    g_message_log.imported.push_back(wparam);
    return 0;
  }
  return ::DefWindowProcW(window, message, wparam, lparam);
}

// Pumps messages until the process ends; its exit code, or STILL_ACTIVE after a minute.
DWORD WaitPumping(HANDLE process) {
  const DWORD deadline = ::GetTickCount() + 60000;
  // Wakes every 100 ms or on input. Messages sent to the window are handled only while this thread
  // pumps, so without the pump the process would wait until the deadline.
  while (::MsgWaitForMultipleObjects(1, &process, FALSE, 100, QS_ALLINPUT) != WAIT_OBJECT_0) {
    MSG message;
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageW(&message);
    if (::GetTickCount() > deadline) return STILL_ACTIVE;
  }
  // The process has ended here, so this only reads its exit code.
  return test::WaitForExitCode(process);
}

// One line per run, from the marker file the standin leaves in the directory.
std::vector<std::string> MarkerLines(const std::wstring& directory) {
  return test::SplitLines(test::ReadFileBytes(directory + L"korvel_standin_ran.txt"));
}

TEST(StandinSetupTest, RunsItsBehaviourFileInOrder) {
  test::ScopedTempDir dir;
  // A unique name keeps concurrent runs apart; the import-progress name is fixed because the
  // standin sends it under that name.
  const std::wstring message_name = test::UniqueName(L"korvel.test.standin");
  g_message_log = MessageLog();
  g_message_log.message = ::RegisterWindowMessageW(message_name.c_str());
  g_message_log.import_message = ::RegisterWindowMessageW(L"korvel.lite.set_import_progress");
  WNDCLASSW window_class = {};
  window_class.lpfnWndProc = &RecordingWindowProc;
  window_class.hInstance = ::GetModuleHandleW(nullptr);
  window_class.lpszClassName = L"KorvelStandinTestWindow";
  ::RegisterClassW(&window_class);
  // A message-only window: never shown, yet its handle can go on the command line and receive the
  // sent messages.
  HWND window = ::CreateWindowExW(0, window_class.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                  window_class.hInstance, nullptr);
  ASSERT_NE(nullptr, window);

  // The non-ASCII character checks that the UTF-8 path in the behaviour file reaches the standin
  // intact.
  const std::wstring record = dir.path() + L"record \x0436.txt";
  // 18446744073709551615 is the largest 64-bit value and must arrive as WPARAM -1; import=10 is
  // expected as progress 0 to 100 in steps of 10.
  test::WriteFileBytes(dir.path() + L"behaviour.txt",
                       "# stage 5, then the close request\r\n"
                       "record=" +
                           base::WideToUtf8(record) +
                           "\r\n"
                           "send_message=" +
                           base::WideToUtf8(message_name) +
                           " 5 0\r\n"
                           "delay_ms=100\r\n"
                           "send_message=" +
                           base::WideToUtf8(message_name) +
                           " 18446744073709551615 42\r\n"
                           "import=10\r\n"
                           "answers=" +
                           base::WideToUtf8(dir.path()) +
                           "answers.txt\r\n"
                           "exit_code=701\r\n");
  // The handle travels as a decimal number; the quoted installerdata argument, with a space and a
  // non-ASCII character, checks that the command line is recorded verbatim.
  const std::wstring arguments = L"--source=lite --progress-window=" +
                                 std::to_wstring(reinterpret_cast<uintptr_t>(window)) +
                                 L" \"--installerdata=C:\\a b\\\x0436.json\"";
  base::ScopedHandle process = test::StartProcess(FixturePath(L"standin_setup.exe"), arguments,
                                                  {L"KORVEL_STANDIN_BEHAVIOUR=" + dir.path() + L"behaviour.txt"});
  ASSERT_TRUE(process.IsValid());
  // 701 is the exit_code the behaviour file asks for.
  EXPECT_EQ(701u, WaitPumping(process.Get()));
  ::DestroyWindow(window);

  // The record holds the whole command line as UTF-8: the quoted executable path, a space, then
  // the arguments.
  EXPECT_EQ(base::WideToUtf8(L"\"" + FixturePath(L"standin_setup.exe") + L"\" " + arguments),
            test::ReadFileBytes(record));
  EXPECT_EQ((std::vector<std::pair<WPARAM, LPARAM>>{{5, 0}, {static_cast<WPARAM>(-1), 42}}), g_message_log.received);
  EXPECT_EQ((std::vector<WPARAM>{0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100}), g_message_log.imported);
  // The window's answer to every message, in order.
  const std::string name = base::WideToUtf8(message_name);
  // Odd wparams are answered 1: both 5 and the all-ones -1 give 1, while every import message gets
  // 0.
  std::string expected_answers = name + " 1\n" + name + " 1\n";
  for (int i = 0; i <= 10; ++i) expected_answers += "korvel.lite.set_import_progress 0\n";
  EXPECT_EQ(expected_answers, test::ReadFileBytes(dir.path() + L"answers.txt"));
  EXPECT_EQ(std::vector<std::string>{"pid=" + std::to_string(::GetProcessId(process.Get()))}, MarkerLines(dir.path()));
  // Nothing but the behaviour file, the answers, the record and the marker: no temporary left behind.
  WIN32_FIND_DATAW found;
  // Listed after the process ended, so any temporary it failed to delete would show up; names
  // starting with a dot (. and ..) are skipped.
  HANDLE search = ::FindFirstFileW((dir.path() + L"*").c_str(), &found);
  ASSERT_NE(INVALID_HANDLE_VALUE, search);
  std::vector<std::wstring> names;
  do {
    if (found.cFileName[0] != L'.') names.push_back(found.cFileName);
  } while (::FindNextFileW(search, &found));
  ::FindClose(search);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(
      (std::vector<std::wstring>{L"answers.txt", L"behaviour.txt", L"korvel_standin_ran.txt", L"record \x0436.txt"}),
      names);
}

TEST(StandinSetupTest, MarksEveryRunAndRefusesAFaultyBehaviourFileBeforeActing) {
  test::ScopedTempDir dir;
  const std::wstring record = dir.path() + L"record.txt";
  // Without a behaviour file: exit 0, marker in the temporary directory.
  base::ScopedHandle plain =
      test::StartProcess(FixturePath(L"standin_setup.exe"), L"--silent",
                         {L"KORVEL_STANDIN_BEHAVIOUR=", L"TMP=" + dir.path(), L"TEMP=" + dir.path()});
  ASSERT_TRUE(plain.IsValid());
  EXPECT_EQ(0u, test::WaitForExitCode(plain.Get()));
  const std::string plain_line = "pid=" + std::to_string(::GetProcessId(plain.Get()));

  // A faulty file: nothing it names happens, the run still leaves its marker.
  test::WriteFileBytes(dir.path() + L"behaviour.txt",
                       "record=" + base::WideToUtf8(record) + "\nexit_code=3\nexitcode=4\n");
  base::ScopedHandle faulty = test::StartProcess(FixturePath(L"standin_setup.exe"), L"--silent",
                                                 {L"KORVEL_STANDIN_BEHAVIOUR=" + dir.path() + L"behaviour.txt"});
  ASSERT_TRUE(faulty.IsValid());
  // 250 is the exit code for a refused behaviour file, whether it is faulty or missing.
  EXPECT_EQ(250u, test::WaitForExitCode(faulty.Get()));
  EXPECT_FALSE(test::FileExists(record));

  // A missing file likewise.
  base::ScopedHandle missing = test::StartProcess(FixturePath(L"standin_setup.exe"), L"--silent",
                                                  {L"KORVEL_STANDIN_BEHAVIOUR=" + dir.path() + L"absent.txt"});
  ASSERT_TRUE(missing.IsValid());
  EXPECT_EQ(250u, test::WaitForExitCode(missing.Get()));

  // All three runs, the refused ones included, add one line to the marker file in dir, in run
  // order.
  EXPECT_EQ((std::vector<std::string>{plain_line, "pid=" + std::to_string(::GetProcessId(faulty.Get())),
                                      "pid=" + std::to_string(::GetProcessId(missing.Get()))}),
            MarkerLines(dir.path()));
}

}  // namespace
