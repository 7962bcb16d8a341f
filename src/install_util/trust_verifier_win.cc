/*
 * Checks on Windows whether a module is signed by a certificate in its trusted list, and reads
 * that list from the module's resources after checking the list's own signature.
 * GetTrustJsonFromModule maps the module for resources only and reads the two resources. It passes
 * them to the portable check together with a CryptoAPI verifier. VerifyModuleImpl runs one
 * WinVerifyTrust request over the file's signatures: TrustRequest holds the provider state,
 * ProviderSignature exposes checks and certificate details from it, and an acceptance object
 * collects each result. Provider state is closed before each new check and when the request ends.
 */
#include "install_util/trust_verifier_win.h"

#include <windows.h>

#include <softpub.h>
#include <wincrypt.h>
#include <wintrust.h>

#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "base/decimal_text.h"
#include "base/log_statement.h"
#include "base/scoped_crypt_handles_win.h"
#include "base/scoped_handle_win.h"
#include "base/scoped_module_win.h"
#include "base/seh_guard_win.h"
#include "base/system_path_win.h"
#include "base/windows_version.h"
#include "install_util/signature_acceptance.h"
#include "install_util/signature_verifier_win.h"
#include "install_util/win7_update_feature.h"
#include "install_util/wintrust_signature_settings_win.h"
#include "installer/util/dotted_version.h"
#include "installer/util/file_version_win.h"

namespace install_util {

namespace {

// Not in the headers of the oldest system we build for; Windows XP refuses it.
constexpr DWORD kLoadLibraryAsImageResource = 0x00000020;

// Any value other than the failure marker counts, so a directory also passes.
bool FileExists(const std::wstring& path) { return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// Maps the module for its resources only; none of its code runs.
HMODULE LoadForResources(const std::wstring& path) {
  // The image-resource flag is tried first, combined with the data-file flag.
  HMODULE module = ::LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | kLoadLibraryAsImageResource);
  // The retry happens only for that error code on systems older than Vista; any other failure
  // returns null.
  if (!module && ::GetLastError() == ERROR_INVALID_PARAMETER && base::GetWindowsVersion() < base::VERSION_VISTA) {
    // XP and Server 2003 know only the data-file mapping, which reads resources as well.
    module = ::LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  }
  return module;
}

// The bytes of a resource; empty when it is missing.
std::string ReadResource(HMODULE module, const wchar_t* name, const wchar_t* type) {
  HRSRC resource = ::FindResourceW(module, name, type);
  if (!resource) return std::string();
  const DWORD size = ::SizeofResource(module, resource);
  HGLOBAL loaded = ::LoadResource(module, resource);
  const void* bytes = loaded ? ::LockResource(loaded) : nullptr;
  // A zero-size resource counts as missing, so the empty-string tests downstream cover both cases.
  if (!bytes || size == 0) return std::string();
  return std::string(static_cast<const char*>(bytes), size);
}

bool VerifyTrustedList(std::string_view signature, std::string_view public_key, std::string_view data) {
  SignatureVerifier verifier;
  // The views are reinterpreted as byte pointers without being copied; they are only read during
  // this call.
  const bool verified =
      verifier.VerifySignedData(reinterpret_cast<const uint8_t*>(signature.data()), signature.size(),
                                reinterpret_cast<const uint8_t*>(public_key.data()), public_key.size(),
                                reinterpret_cast<const uint8_t*>(data.data()), data.size());
  // The destructor also runs Cleanup; calling it here releases the handles before returning, and
  // the second call finds nothing held.
  verifier.Cleanup();
  return verified;
}

// One trust-provider request for a file, signature by signature. The state the provider keeps
// between a check and its close is closed before the next check and when the object goes.
class TrustRequest {
 public:
  TrustRequest(const std::wstring& path, bool is_prevents_net_usage) {
    // Each WinTrust structure carries its own size, which tells the provider which layout it was
    // given.
    file_.cbStruct = sizeof(file_);
    // file_ points into the buffer of path, so path must outlive the request.
    file_.pcwszFilePath = path.c_str();
    settings_.size = sizeof(settings_);
    // The settings pick one signature by index and ask for the number of secondary signatures,
    // which the loop in VerifyModuleImpl reads.
    settings_.flags = kWssVerifySpecific | kWssGetSecondarySigCount;
    data_.cbStruct = sizeof(data_);
    data_.dwUIChoice = WTD_UI_NONE;
    // When network use is forbidden, revocation checks are off and URL retrieval is limited to the
    // cache; otherwise the whole chain is checked for revocation.
    data_.fdwRevocationChecks = is_prevents_net_usage ? WTD_REVOKE_NONE : WTD_REVOKE_WHOLECHAIN;
    data_.dwUnionChoice = WTD_CHOICE_FILE;
    data_.pFile = &file_;
    data_.dwProvFlags = is_prevents_net_usage ? WTD_CACHE_ONLY_URL_RETRIEVAL : WTD_REVOCATION_CHECK_CHAIN;
    data_.dwUIContext = WTD_UICONTEXT_INSTALL;
    data_.pSignatureSettings = &settings_;
  }
  ~TrustRequest() { Close(); }
  TrustRequest(const TrustRequest&) = delete;
  TrustRequest& operator=(const TrustRequest&) = delete;

  // The index takes effect at the next Check; index 0 is the first signature.
  void SelectSignature(DWORD index) { settings_.index = index; }
  DWORD secondary_signature_count() const { return settings_.secondary_signature_count; }
  HANDLE state() const { return data_.hWVTStateData; }

  // Asks the provider about the selected signature, on its image hash alone when |hash_only|. The
  // hash-only flag is set for this one check, so no later check skips what the chain says. False
  // when the provider raised a structured exception instead of answering (its code in
  // |exception_code|).
  bool Check(bool hash_only, LONG* result, uint32_t* exception_code) {
    // Each verify call opens new provider state, so the state of the previous signature's check is
    // closed first.
    Close();
    data_.dwStateAction = WTD_STATEACTION_VERIFY;
    if (hash_only) {
      data_.dwProvFlags |= WTD_HASH_ONLY_FLAG;
    } else {
      data_.dwProvFlags &= ~static_cast<DWORD>(WTD_HASH_ONLY_FLAG);
    }
    base::GuardedException caught;
    // exception_code is filled only when the guard caught an exception.
    if (!Call(result, &caught)) {
      *exception_code = caught.code;
      return false;
    }
    return true;
  }

  void Close() {
    // Without state there is nothing to close, which also makes a repeated Close harmless.
    if (!data_.hWVTStateData) return;
    data_.dwStateAction = WTD_STATEACTION_CLOSE;
    LONG ignored = 0;
    // No exception record is requested, and the answer of the close is discarded.
    Call(&ignored, nullptr);
    // The handle is cleared, so Close and the next Check never close the same state twice.
    data_.hWVTStateData = nullptr;
  }

 private:
  bool Call(LONG* result, base::GuardedException* caught) {
    // A local copy is needed because WinVerifyTrust takes a non-const GUID pointer.
    GUID action = WINTRUST_ACTION_GENERIC_VERIFY_V2;
    return base::RunWithExceptionGuard(
        [this, &action, result] {
          *result = ::WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data_);
        },
        caught);
  }

  WINTRUST_FILE_INFO file_ = {};
  WintrustSignatureSettings settings_ = {};
  WintrustDataWithSettings data_ = {};
};

// The signing certificate of a checked signature: the one signer's first chain element, when the
// chain reaches past it. Owned by the provider's state.
PCCERT_CONTEXT ExtractCertParams(HANDLE state) {
  CRYPT_PROVIDER_DATA* data = ::WTHelperProvDataFromStateData(state);
  // Only a signature with exactly one signer is described, and a chain holding nothing but the
  // signer's own certificate is refused just below.
  if (!data || data->csSigners != 1) return nullptr;
  CRYPT_PROVIDER_SGNR* signer = ::WTHelperGetProvSignerFromChain(data, 0, FALSE, 0);
  if (!signer || signer->csCertChain < 2) return nullptr;
  // Index 0 is the signing certificate itself; its issuers follow it.
  CRYPT_PROVIDER_CERT* certificate = ::WTHelperGetProvCertFromChain(signer, 0);
  return certificate ? certificate->pCert : nullptr;
}

SignatureCheckResult DescribeCertificate(PCCERT_CONTEXT certificate) {
  const CERT_INFO* info = certificate->pCertInfo;
  SignatureCheckResult result;
  // CryptoAPI keeps integers least significant byte first.
  if (info->SerialNumber.pbData) {
    const auto* serial = reinterpret_cast<const char*>(info->SerialNumber.pbData);
    // Stored bytes 34 12, for example, become the serial 12 34, the byte order that TrustedFiles
    // keys use.
    result.serial.assign(std::make_reverse_iterator(serial + info->SerialNumber.cbData),
                         std::make_reverse_iterator(serial));
  }
  const char* algorithm = info->SignatureAlgorithm.pszObjId;
  // A missing algorithm id counts as not SHA-256.
  result.sha256 = algorithm && std::strcmp(algorithm, kSha256RsaSignatureOid) == 0;
  const CRYPT_BIT_BLOB& key = info->SubjectPublicKeyInfo.PublicKey;
  // A null key buffer is read as empty, and the count of unused bits is passed along with the key
  // bits.
  result.public_key_digest = GetPublicKeySha256(
      std::string_view(reinterpret_cast<const char*>(key.pbData), key.pbData ? key.cbData : 0), key.cUnusedBits);
  return result;
}

// The certificate the signature's signer information names (issuer and serial), looked up among
// the certificates the signature carries. The provider keeps the signature's message even when it
// refuses the signature, before or without building a chain.
std::optional<SignatureCheckResult> DescribeNamedSigner(HANDLE state) {
  CRYPT_PROVIDER_DATA* data = state ? ::WTHelperProvDataFromStateData(state) : nullptr;
  if (!data || !data->hMsg) return std::nullopt;
  DWORD size = 0;
  // The first call only asks for the size, and a size of zero counts as absent.
  if (!::CryptMsgGetParam(data->hMsg, CMSG_SIGNER_CERT_INFO_PARAM, 0, nullptr, &size) || size == 0) {
    return std::nullopt;
  }
  // CERT_INFO holds pointers: keep the buffer aligned for them.
  std::vector<uint64_t> buffer((size + sizeof(uint64_t) - 1) / sizeof(uint64_t));
  // The second call writes the signer's issuer and serial into the buffer and sets size to the
  // written length.
  if (!::CryptMsgGetParam(data->hMsg, CMSG_SIGNER_CERT_INFO_PARAM, 0, buffer.data(), &size)) return std::nullopt;
  constexpr DWORD kEncoding = X509_ASN_ENCODING | PKCS_7_ASN_ENCODING;
  // The store is built over the message's own certificates, so the lookup searches only what the
  // signature carries.
  base::ScopedCertStore store(::CertOpenStore(CERT_STORE_PROV_MSG, kEncoding, 0, 0, data->hMsg));
  if (!store.Get()) return std::nullopt;
  base::ScopedCertificate certificate(
      ::CertGetSubjectCertificateFromStore(store.Get(), kEncoding, reinterpret_cast<CERT_INFO*>(buffer.data())));
  if (!certificate.Get()) return std::nullopt;
  // DescribeCertificate copies everything it needs into the result before the certificate and the
  // store are released on return.
  return DescribeCertificate(certificate.Get());
}

// One signature of the module as the trust request sees it.
class ProviderSignature : public SignatureTrustProvider {
 public:
  // Only a pointer and a reference are kept, so the request and the path must outlive this object,
  // as they do in VerifyModuleImpl.
  ProviderSignature(TrustRequest* request, const std::wstring& path, bool is_prevents_net_usage,
                    const char* log_function)
      : request_(request), path_(path), is_prevents_net_usage_(is_prevents_net_usage), log_function_(log_function) {}

  bool Check(bool hash_only, int32_t* result) override {
    LONG answer = 0;
    uint32_t exception_code = 0;
    // Any answer from the provider, whatever its value, is passed on; only an exception is logged.
    if (request_->Check(hash_only, &answer, &exception_code)) {
      *result = answer;
      return true;
    }
    base::LogStatement(base::LOG_WARNING, log_function_, __LINE__)
        << "An attempt to verify " << path_ << " generated an exception " << exception_code
        << ", is_prevents_net_usage = " << (is_prevents_net_usage_ ? 1 : 0);
    *result = -1;
    return false;
  }

  // This works even for a refused signature, because it reads the message, not the chain.
  std::optional<SignatureCheckResult> NamedSigner() override { return DescribeNamedSigner(request_->state()); }

  std::optional<SignatureCheckResult> SigningCertificate() override {
    PCCERT_CONTEXT certificate = ExtractCertParams(request_->state());
    // Null means zero or several signers, or a chain holding only the signing certificate; either
    // case is logged as an error.
    if (!certificate) {
      base::LogStatement(base::LOG_ERROR, log_function_, __LINE__) << "ExtractCertParams failed. " << path_;
      return std::nullopt;
    }
    return DescribeCertificate(certificate);
  }

  // The namespace qualifier makes this call the free function below, not this override.
  int VerifyFileSigner() override { return install_util::VerifyFileSigner(path_); }

 private:
  TrustRequest* request_;
  const std::wstring& path_;
  const bool is_prevents_net_usage_;
  const char* log_function_;
};

bool ExtendedCheckApplies() {
  // The testable overload receives the live OS version, the update feature and the two version
  // readers defined below.
  return ExtendedCheckApplies(base::GetWindowsVersion(), GetWin7UpdateFeature(), &GetWindowsVersion,
                              &GetCrypt32DllVersion);
}

}  // namespace

KorvelTrustVerifier::KorvelTrustVerifier(std::string_view trusted_json) {
  // A malformed list is logged by GetTrustedFiles and leaves trusted_files_ empty, so
  // VerifyModuleImpl then rejects every module.
  GetTrustedFiles(trusted_json, &trusted_files_);
}

std::string KorvelTrustVerifier::GetTrustJsonFromModule(const std::wstring& module_path) {
  // Tested first, so a missing file gets a clearer message than a failed load would give.
  if (!FileExists(module_path)) {
    LOG(WARNING) << "Attempting to GetTrustJsonFromModule at an invalid path: " << module_path;
    return std::string();
  }
  base::ScopedModule module(LoadForResources(module_path));
  if (!module.Get()) {
    LOG(WARNING) << "Failed to load module for GetTrustJsonFromModule: " << module_path;
    return std::string();
  }
  // ReadResource copies the resource bytes into strings, so they do not depend on the module
  // staying loaded.
  const std::string signature = ReadResource(module.Get(), kSignatureResourceName, kSignatureResourceType);
  std::string trusted_list = ReadResource(module.Get(), kTrustedListResourceName, kTrustedListResourceType);
  // The list is returned only when its signature verified; every other status logs a warning and
  // returns empty.
  switch (CheckTrustedListResources(signature, trusted_list, &VerifyTrustedList)) {
    case TrustedListStatus::kValid:
      return trusted_list;
    case TrustedListStatus::kMissingSignature:
      LOG(WARNING) << "Cannot find resource "
                   << "SIGNATURE_DAT";
      break;
    case TrustedListStatus::kMissingTrustedList:
      LOG(WARNING) << "Cannot find resource "
                   << "TRUSTED_JSON";
      break;
    case TrustedListStatus::kMissingKey:
      LOG(WARNING) << "Cannot find key";
      break;
    case TrustedListStatus::kBadSignature:
      LOG(WARNING) << "Verify error";
      break;
  }
  return std::string();
}

bool KorvelTrustVerifier::VerifyModule(const std::wstring& module_path, bool is_prevents_net_usage) const {
  LOG(INFO) << "Verifying " << module_path;
  return VerifyModuleImpl(module_path, is_prevents_net_usage);
}

bool KorvelTrustVerifier::VerifyModuleImpl(const std::wstring& module_path, bool is_prevents_net_usage) const {
  // With no trusted entries nothing could match, so the provider is never asked.
  if (trusted_files_.empty()) return false;
  TrustRequest request(module_path, is_prevents_net_usage);
  ProviderSignature signature(&request, module_path, is_prevents_net_usage, __PRETTY_FUNCTION__);
  ExtendedCheck extended;
  // Passed as a callable, so the version lookups happen only when it is invoked.
  extended.applies = [] { return ExtendedCheckApplies(); };
  extended.verify_signer = GetWin7UpdateFeature().verify_signer;
  SignatureAcceptance acceptance(&trusted_files_, module_path, __PRETTY_FUNCTION__);
  // Index 0 is checked first, then each further index up to the reported secondary count, stopping
  // as soon as Add returns true.
  for (DWORD index = 0;; ++index) {
    request.SelectSignature(index);
    if (acceptance.Add(CheckSignature(&signature, trusted_files_, extended, module_path, __PRETTY_FUNCTION__))) break;
    // The provider reports how many signatures follow the first.
    if (index >= request.secondary_signature_count()) break;
  }
  return acceptance.Finish();
}

int VerifyFileSigner(const std::wstring& path) {
  // Returns 1 for a missing file, 2 when one byte cannot be read, 3 when no embedded PKCS #7
  // signature is found, 4 when the signer does not verify, and 0 otherwise.
  if (!FileExists(path)) return 1;
  {
    // Reading one byte in its own scope shows the file is readable, with sharing that tolerates
    // other writers, and closes the handle before CryptQueryObject opens the file again.
    base::ScopedHandle file(::CreateFileW(path.c_str(), GENERIC_READ,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    BYTE first = 0;
    DWORD read = 0;
    if (!file.IsValid() || !::ReadFile(file.Get(), &first, 1, &read, nullptr) || read != 1) return 2;
  }
  base::ScopedCertStore store;
  base::ScopedCryptMessage message;
  // Only an embedded PKCS #7 signature in binary form is accepted; the store and the message are
  // kept, while the encoding and content type are not asked for.
  if (!::CryptQueryObject(CERT_QUERY_OBJECT_FILE, path.c_str(), CERT_QUERY_CONTENT_FLAG_PKCS7_SIGNED_EMBED,
                          CERT_QUERY_FORMAT_FLAG_BINARY, 0, nullptr, nullptr, nullptr, store.Receive(),
                          message.Receive(), nullptr)) {
    const DWORD error = ::GetLastError();
    LOG(WARNING) << "Failed to CryptQueryObject, gle=" << error << " filepath=" << path;
    return 3;
  }
  HCERTSTORE signer_stores[] = {store.Get()};
  // The signer is looked up in the message's own certificate store, and only the message signature
  // is checked against it; this call builds no chain.
  if (!::CryptMsgGetAndVerifySigner(message.Get(), 1, signer_stores, CMSG_TRUSTED_SIGNER_FLAG, nullptr, nullptr)) {
    LOG(WARNING) << "Failed to CryptMsgGetAndVerifySigner, gle=" << ::GetLastError() << " filepath=" << path;
    return 4;
  }
  return 0;
}

std::optional<uint64_t> GetWindowsVersion() {
  const base::OsVersionNumbers numbers = base::GetOsVersionNumbers();
  // The four numbers are joined as major.minor.build.revision, such as 6.1.7601.0, and then parsed
  // as one dotted version.
  const std::wstring text = base::DecimalWide(numbers.major) + L"." + base::DecimalWide(numbers.minor) + L"." +
                            base::DecimalWide(numbers.build) + L"." + base::DecimalWide(numbers.revision);
  uint64_t version = 0;
  if (!installer::ParseDottedVersion(text, &version)) {
    LOG(WARNING) << "Failed to get Windows version";
    return std::nullopt;
  }
  return version;
}

std::optional<uint64_t> GetCrypt32DllVersion() {
  static constexpr wchar_t kCrypt32[] = L"crypt32.dll";
  const std::wstring path = base::SystemFilePath(kCrypt32);
  uint64_t version = 0;
  // An empty path counts as a failure, the same as an unreadable version.
  if (path.empty() || !installer::GetFileVersion(path, &version)) {
    LOG(WARNING) << kCrypt32 << " CreateFileVersionInfo error";
    return std::nullopt;
  }
  return version;
}

}  // namespace install_util
