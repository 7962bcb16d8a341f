// Security for named kernel objects that every process of the current user shares, elevated or not.
//
// An object created with default security by an elevated process takes the elevated token's default
// DACL, which names the Administrators group and SYSTEM but not the user: the user's unelevated
// processes, in which Administrators is a deny-only group, cannot open it. These attributes grant the
// user's own SID (the same in the elevated and the unelevated token) the access given and, from
// Vista on, carry a low mandatory label with no-write-up, so that the creator's integrity level does
// not shut out a process of a lower one.
#ifndef BASE_USER_OBJECT_SECURITY_WIN_H_
#define BASE_USER_OBJECT_SECURITY_WIN_H_

#include <windows.h>

#include <string>

namespace base {

class UserObjectSecurity {
 public:
  enum class Integrity {
    // Any process of the user, whatever its integrity level (the low label described above).
    kAnyLevel,
    // Only processes of the user at the creator's integrity level or above (no label: the system's
    // default no-write-up at medium keeps sandboxed processes out).
    kCreatorsOrHigher,
  };

  // |access| is what the user's processes are granted, e.g. MUTEX_ALL_ACCESS. Note that opening an
  // existing object through CreateMutexW/CreateEventW asks for the object's full access.
  explicit UserObjectSecurity(DWORD access, Integrity integrity = Integrity::kAnyLevel);
  ~UserObjectSecurity();
  UserObjectSecurity(const UserObjectSecurity&) = delete;
  UserObjectSecurity& operator=(const UserObjectSecurity&) = delete;

  // Null when the descriptor could not be built (the token unreadable, say); the caller then
  // creates its object with default security, which still serves processes of the same elevation.
  SECURITY_ATTRIBUTES* attributes() { return descriptor_ ? &attributes_ : nullptr; }

 private:
  PSECURITY_DESCRIPTOR descriptor_ = nullptr;  // LocalAlloc'ed by the SDDL conversion
  SECURITY_ATTRIBUTES attributes_ = {};
};

// The current process token's user SID as text ("S-1-5-21-..."); empty when it can't be read.
std::wstring CurrentUserSidString();

}  // namespace base

#endif  // BASE_USER_OBJECT_SECURITY_WIN_H_
