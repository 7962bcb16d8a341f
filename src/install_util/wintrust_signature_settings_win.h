// The parts of the trust provider's request that Windows 8 added and mingw-w64's headers lack:
// the signature settings that select one of a file's several Authenticode signatures, and the
// request structure that points to them. Older systems read the request only up to the size it
// announces and ignore what follows.
#ifndef INSTALL_UTIL_WINTRUST_SIGNATURE_SETTINGS_WIN_H_
#define INSTALL_UTIL_WINTRUST_SIGNATURE_SETTINGS_WIN_H_

#include <windows.h>

#include <wintrust.h>

#include <cstddef>

namespace install_util {

// Flags of WintrustSignatureSettings::flags.
inline constexpr DWORD kWssVerifySpecific = 0x00000001;        // check the signature at |index|
inline constexpr DWORD kWssGetSecondarySigCount = 0x00000002;  // report |secondary_signature_count|

struct WintrustSignatureSettings {
  DWORD size;
  DWORD index;
  DWORD flags;
  DWORD secondary_signature_count;  // out
  DWORD verified_signature_index;   // out
  void* crypto_policy;              // strong-signature parameters; none here
};

// WINTRUST_DATA with the signature settings at its end.
struct WintrustDataWithSettings {
  DWORD cbStruct;
  LPVOID pPolicyCallbackData;
  LPVOID pSIPClientData;
  DWORD dwUIChoice;
  DWORD fdwRevocationChecks;
  DWORD dwUnionChoice;
  WINTRUST_FILE_INFO* pFile;  // the union of WINTRUST_DATA; only files are checked here
  DWORD dwStateAction;
  HANDLE hWVTStateData;
  WCHAR* pwszURLReference;
  DWORD dwProvFlags;
  DWORD dwUIContext;
  WintrustSignatureSettings* pSignatureSettings;
};

static_assert(offsetof(WintrustDataWithSettings, pFile) == offsetof(WINTRUST_DATA, pFile),
              "the request keeps the layout of WINTRUST_DATA");
static_assert(offsetof(WintrustDataWithSettings, hWVTStateData) == offsetof(WINTRUST_DATA, hWVTStateData),
              "the request keeps the layout of WINTRUST_DATA");
static_assert(offsetof(WintrustDataWithSettings, dwUIContext) == offsetof(WINTRUST_DATA, dwUIContext),
              "the request keeps the layout of WINTRUST_DATA");
static_assert(offsetof(WintrustDataWithSettings, pSignatureSettings) == sizeof(WINTRUST_DATA),
              "the signature settings follow the members of WINTRUST_DATA");

}  // namespace install_util

#endif  // INSTALL_UTIL_WINTRUST_SIGNATURE_SETTINGS_WIN_H_
