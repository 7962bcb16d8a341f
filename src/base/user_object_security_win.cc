/*
 * Builds a security descriptor from SDDL text that grants the current user's SID the given access,
 * optionally with a low mandatory label, and exposes it through SECURITY_ATTRIBUTES. The user's
 * SID is read from the process token.
 */
#include "base/user_object_security_win.h"

#include <sddl.h>

#include <vector>

#include "base/hex.h"
#include "base/scoped_handle_win.h"
#include "base/windows_version.h"

namespace base {

namespace {

// Mandatory labels exist from Vista on; older systems refuse the label's SDDL.
constexpr wchar_t kLowLabelNoWriteUp[] = L"S:(ML;;NW;;;LW)";

std::wstring AccessHex(DWORD access) {
  // The access mask as hexadecimal text, which SDDL accepts in place of access letters.
  const std::string text = "0x" + HexNumberUpper(access, 8);
  return std::wstring(text.begin(), text.end());
}

PSECURITY_DESCRIPTOR DescriptorFromSddl(const std::wstring& sddl) {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  // On success the conversion allocates the descriptor with LocalAlloc and the caller owns it. On
  // failure the result is null, as when an older system refuses the label.
  if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, &descriptor, nullptr)) {
    return nullptr;
  }
  return descriptor;
}

}  // namespace

std::wstring CurrentUserSidString() {
  HANDLE token_handle = nullptr;
  if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token_handle)) return std::wstring();
  const ScopedHandle token(token_handle);
  DWORD size = 0;
  ::GetTokenInformation(token.Get(), TokenUser, nullptr, 0, &size);
  // The first call only reports the size it needs in |size|; zero means even that failed.
  if (size == 0) return std::wstring();
  // TOKEN_USER holds a pointer into the same buffer: keep it aligned for one.
  std::vector<void*> buffer((size + sizeof(void*) - 1) / sizeof(void*));
  if (!::GetTokenInformation(token.Get(), TokenUser, buffer.data(), size, &size)) return std::wstring();
  wchar_t* sid_text = nullptr;
  // The SID text is allocated by the conversion and freed once it has been copied into the result.
  if (!::ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid, &sid_text)) {
    return std::wstring();
  }
  std::wstring result(sid_text);
  ::LocalFree(sid_text);
  return result;
}

UserObjectSecurity::UserObjectSecurity(DWORD access, Integrity integrity) {
  const std::wstring sid = CurrentUserSidString();
  if (sid.empty()) return;
  // One allow entry, e.g. D:(A;;0x...;;;S-1-5-21-...), grants the mask to this SID alone.
  const std::wstring dacl = L"D:(A;;" + AccessHex(access) + L";;;" + sid + L")";
  if (integrity == Integrity::kAnyLevel && GetWindowsVersion() >= VERSION_VISTA) {
    descriptor_ = DescriptorFromSddl(dacl + kLowLabelNoWriteUp);
  }
  // Without the label the user's processes of the creator's integrity level still share the object.
  if (!descriptor_) descriptor_ = DescriptorFromSddl(dacl);
  // On failure attributes_ stays zeroed and attributes() returns null.
  if (!descriptor_) return;
  attributes_.nLength = sizeof(attributes_);
  attributes_.lpSecurityDescriptor = descriptor_;
  attributes_.bInheritHandle = FALSE;
}

UserObjectSecurity::~UserObjectSecurity() {
  // Frees the descriptor that the SDDL conversion allocated. attributes_ points into it, so
  // attributes_ is no longer usable after this.
  if (descriptor_) ::LocalFree(descriptor_);
}

}  // namespace base
