/*
 * Answers both questions through Win32 calls: the process token's group list is searched for the
 * built-in Administrators SID, and a policy value is read from the machine registry. Each failure
 * along the way is logged and yields false rather than an error.
 */
#include "lite_installer/elevation/uac_util_win.h"

#include <memory>
#include <string>

#include "base/log_statement.h"
#include "base/scoped_handle_win.h"
#include "base/scoped_hkey_win.h"

namespace lite_installer {

namespace {

constexpr wchar_t kPoliciesSystemKey[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Policies\\System";
constexpr wchar_t kConsentPromptBehaviorAdmin[] = L"ConsentPromptBehaviorAdmin";
// Big enough for any well-known SID.
constexpr DWORD kSidBufferSize = 68;

base::ScopedHandle GetProcessToken(HANDLE process) {
  HANDLE token = nullptr;
  // TOKEN_QUERY is all the group lookup needs.
  if (!::OpenProcessToken(process, TOKEN_QUERY, &token)) {
    LOG_ERROR_WITH_CODE(::GetLastError()) << "OpenProcessToken fail";
    return base::ScopedHandle();
  }
  return base::ScopedHandle(token);
}

// The token's group list in a buffer of its own size; null on failure.
std::unique_ptr<char[]> GetTokenInfo(HANDLE token) {
  DWORD size = 0;
  ::GetTokenInformation(token, TokenGroups, nullptr, 0, &size);
  if (size == 0) {
    LOG_ERROR_WITH_CODE(::GetLastError()) << "GetTokenInformation failed";
    return nullptr;
  }
  auto buffer = std::make_unique<char[]>(size);
  // The buffer holds the TOKEN_GROUPS header followed by the SID data its entries point into, so
  // it must outlive every use of the group array.
  if (!::GetTokenInformation(token, TokenGroups, buffer.get(), size, &size)) {
    LOG_ERROR_WITH_CODE(::GetLastError()) << "GetTokenInformation failed";
    return nullptr;
  }
  return buffer;
}

}  // namespace

// static
bool InstallUACUtil::IsUserAnAdminGroup(HANDLE process) {
  const base::ScopedHandle token = GetProcessToken(process);
  if (!token.IsValid()) return false;

  alignas(void*) BYTE admin_sid[kSidBufferSize];
  DWORD sid_size = sizeof(admin_sid);
  // sid_size goes in as the buffer's capacity and comes back as the SID's actual length.
  if (!::CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, admin_sid, &sid_size)) {
    LOG_ERROR_WITH_CODE(::GetLastError()) << "CreateWellKnownSid failed";
    return false;
  }

  const std::unique_ptr<char[]> buffer = GetTokenInfo(token.Get());
  if (!buffer) return false;
  const TOKEN_GROUPS* groups = reinterpret_cast<const TOKEN_GROUPS*>(buffer.get());
  for (DWORD i = 0; i < groups->GroupCount; ++i) {
    // Any matching entry counts, whatever its attributes, so a deny-only Administrators group in a
    // filtered token also gives true.
    if (::EqualSid(groups->Groups[i].Sid, admin_sid)) return true;
  }
  return false;
}

// static
bool InstallUACUtil::AreUACNotificationsEnabled() {
  DWORD value = 0;
  base::ScopedHKey key;
  // A key that cannot be opened, a type other than REG_DWORD or an unexpected size all leave value
  // at 0, so prompting reads as off.
  if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, kPoliciesSystemKey, 0, KEY_READ, key.Receive()) == ERROR_SUCCESS) {
    DWORD type = 0;
    DWORD read = 0;
    DWORD size = sizeof(read);
    if (::RegQueryValueExW(key.Get(), kConsentPromptBehaviorAdmin, nullptr, &type, reinterpret_cast<BYTE*>(&read),
                           &size) == ERROR_SUCCESS &&
        type == REG_DWORD && size == sizeof(read)) {
      value = read;
    }
  }
  // Logged even when the read failed, showing 0 in that case.
  LOG(INFO) << "Read HKEY_LOCAL_MACHINE\\" << kPoliciesSystemKey << "\\" << kConsentPromptBehaviorAdmin
            << " which is \"" << value << "\"";
  return value != 0;
}

}  // namespace lite_installer
